# clearlot_include_check(TARGET FOLDERS folder... ALLOWED dir...)
# Before TARGET builds, reads the #include "..." lines of every source and
# header in src/game/FOLDER and fails the build on one that names a folder
# outside ALLOWED (folders under src/, e.g. engine or game/board; a folder
# allows what lies beneath it). An include that climbs a layer is then a build
# error naming the file, the line and the header, whether or not the linker
# would ever notice.
set(CLEARLOT_INCLUDE_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake)

function(clearlot_include_check target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;ALLOWED")
  set(files)
  foreach(folder ${arg_FOLDERS})
    file(GLOB folder_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/${folder}/*.h
         ${CMAKE_SOURCE_DIR}/src/game/${folder}/*.cpp)
    list(APPEND files ${folder_files})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/include-check/${target}.stamp)
  string(REPLACE ";" "," allowed "${arg_ALLOWED}")
  string(REPLACE ";" "," file_list "${files}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${file_list}" "-DALLOWED=${allowed}" -DLAYER=${target}
            -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp} -P ${CLEARLOT_INCLUDE_CHECK_SCRIPT}
    DEPENDS ${files} ${CLEARLOT_INCLUDE_CHECK_SCRIPT}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
