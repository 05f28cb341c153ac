# Set-up of the browser build (emscripten). emcmake's sysroot hides the build
# machine's CMake packages, and pointing the compiler at /usr/include would let
# glibc's headers in; so the header-only libraries are reached through a
# folder of links that holds nothing else.
set(CLEARLOT_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${CLEARLOT_HOST_INCLUDE})
foreach(dir nlohmann glm rapidjson)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install nlohmann-json3-dev, libglm-dev and rapidjson-dev (scripts/deps.sh)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${CLEARLOT_HOST_INCLUDE}/${dir} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CLEARLOT_HOST_INCLUDE})
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CLEARLOT_HOST_INCLUDE})
# stb's folder holds only stb's headers.
find_path(CLEARLOT_STB_DIR stb_truetype.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)

# The scene and preference loaders catch parse errors: without exceptions a
# bad file would abort instead of ending with one line and status 2.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

# -O2 rather than the release default -O3: measured here, the page's link
# (wasm-opt) takes half the time at -O2 and the wasm comes out a little
# smaller gzipped, so the browser build and its tests start sooner.
foreach(flags CMAKE_C_FLAGS_RELEASE CMAKE_CXX_FLAGS_RELEASE)
  string(REPLACE "-O3" "-O2" ${flags} "${${flags}}")
endforeach()
