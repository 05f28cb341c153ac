# `cmake --install BUILD [--prefix DIR]` and `cpack -G DEB`: the programs in
# bin/, the window program and its module (which only `clearlot` starts) in
# lib/clearlot/, and everything they read in share/clearlot/, where the
# installed programs look for it from their own folder
# (src/frontends/common/DataPaths.h). Plus what a desktop shows: the
# desktop entry, icons drawn at build time, AppStream metadata.
set(CLEARLOT_APP_ID org.clearlot.clearlot)

# The icon, drawn by our own tool at each size a desktop asks for.
add_executable(clearlot_icon tools/icon/main.cpp tools/levels/Png.cpp)
target_include_directories(clearlot_icon PRIVATE src tools)
set(CLEARLOT_ICON_SIZES 48 64 128 256)
set(CLEARLOT_ICON_FILES)
foreach(size ${CLEARLOT_ICON_SIZES})
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${CLEARLOT_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND clearlot_icon ${size} ${icon}
    DEPENDS clearlot_icon
    COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND CLEARLOT_ICON_FILES ${icon})
endforeach()
add_custom_target(clearlot_icons ALL DEPENDS ${CLEARLOT_ICON_FILES})

include(GNUInstallDirs)
set(CLEARLOT_SHARE ${CMAKE_INSTALL_DATADIR}/clearlot)
# By that name, whatever the platform's libdir: DataPaths looks for lib/clearlot/.
set(CLEARLOT_PRIVATE_BIN lib/clearlot)

install(TARGETS clearlot clearlot-levels RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(CLEARLOT_STATIC_PROGRAM)
  install(TARGETS ${CLEARLOT_WINDOW_PROGRAM} RUNTIME DESTINATION ${CLEARLOT_PRIVATE_BIN})
endif()
install(TARGETS clearlot_window LIBRARY DESTINATION ${CLEARLOT_PRIVATE_BIN})
install(DIRECTORY assets/ DESTINATION ${CLEARLOT_SHARE}/assets)
install(FILES ${CLEARLOT_CLIP_FILES} DESTINATION ${CLEARLOT_SHARE}/sounds)
install(FILES ${CMAKE_BINARY_DIR}/fonts/atlas.bin DESTINATION ${CLEARLOT_SHARE}/fonts)
install(DIRECTORY ${CMAKE_BINARY_DIR}/scene-images/ DESTINATION ${CLEARLOT_SHARE}/scene-images)
install(FILES packaging/${CLEARLOT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${CLEARLOT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${CLEARLOT_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${CLEARLOT_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The Debian package: the same tree under /usr.
set(CPACK_PACKAGE_NAME clearlot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "clearlot developers <clearlot@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle game: tap vehicles out of a jammed parking lot")
set(CPACK_PACKAGE_DESCRIPTION "Tap vehicles out of a jammed parking lot into parking slots, let the passengers of
their colour board them, and clear every vehicle to win. Includes clearlot-levels, the level tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# `clearlot` itself is a static program; the window's module needs SDL2, and
# SDL2 draws through the system's GL and EGL. libcurl is loaded only when an
# analytics collector is given.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36), libstdc++6 (>= 12), libgcc-s1, libsdl2-2.0-0 (>= 2.26), libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4")
include(CPack)

# Everything the install takes, built by `ninja clearlot_installable`
# (scripts/play.sh builds it): the programs, their data and the icons, but
# not the tests or the benchmarks.
add_custom_target(clearlot_installable)
add_dependencies(clearlot_installable clearlot clearlot-levels ${CLEARLOT_WINDOW_PROGRAM} clearlot_window
  clearlot_sounds clearlot_font_atlas clearlot_scene_images clearlot_icons)
