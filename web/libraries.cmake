# The browser version's libraries, under the target names the desktop build gives them, so the
# core and the drawing link the same way for both. SDL2 and its companions are the WebAssembly
# builds web/build-libs.sh made (ROLETA_WEB_PREFIX is the prefix it printed), linked by their
# full paths: a -l name would make emcc fetch a port of its own, which cannot work offline.
set(ROLETA_WEB_PREFIX "" CACHE PATH "The WebAssembly libraries' prefix, as web/build-libs.sh prints it")
if(NOT EXISTS "${ROLETA_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "ROLETA_WEB_PREFIX is \"${ROLETA_WEB_PREFIX}\": give the prefix web/build-libs.sh prints")
endif()

# Exceptions are the game's way of saying a file is broken; emcc leaves them out unless told.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE
  "${ROLETA_WEB_PREFIX}/include/SDL2" "${ROLETA_WEB_PREFIX}/include")
set(libs "${ROLETA_WEB_PREFIX}/lib")
target_link_libraries(PkgConfig::SDL2 INTERFACE
  "${libs}/libSDL2_ttf.a" "${libs}/libSDL2_image.a"
  "${libs}/libharfbuzz.a" "${libs}/libfreetype.a" "${libs}/libpng16.a" "${libs}/libz.a"
  "${libs}/libSDL2.a")
# SDL's audio calls the JavaScript helpers that file names; emcc's own SDL port adds them, a
# plain library does not. (A file, as a "$" does not survive the build tool's quoting.)
target_link_options(PkgConfig::SDL2 INTERFACE
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/sdl-js-helpers.txt")

# The JSON libraries are header-only: their headers alone are copied from the machine's packages,
# as the machine's include folder has no place on a WebAssembly build's search path.
foreach(header nlohmann/json.hpp rapidjson/document.h)
  get_filename_component(folder "${header}" DIRECTORY)
  find_path(include_${folder} "${header}" PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT include_${folder})
    message(FATAL_ERROR "${header} not found: install nlohmann-json3-dev and rapidjson-dev")
  endif()
  file(COPY "${include_${folder}}/${folder}" DESTINATION "${CMAKE_BINARY_DIR}/web-include")
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${CMAKE_BINARY_DIR}/web-include")
set(RAPIDJSON_INCLUDE_DIRS "${CMAKE_BINARY_DIR}/web-include")
