# ROLETA_SANITIZE builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and no
# recovery: the first fault ends the program, so a test that meets one fails. ROLETA_FUZZ adds
# the libFuzzer targets under fuzz/ to such a build (clang only); the code they reach is built
# with the coverage libFuzzer steers by, and only the targets link its driver.
option(ROLETA_SANITIZE "Build with ASan and UBSan, stopping at the first fault" OFF)
option(ROLETA_FUZZ "Build the fuzz targets (clang, with ROLETA_SANITIZE)" OFF)

if(ROLETA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ROLETA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT ROLETA_SANITIZE)
    message(FATAL_ERROR "ROLETA_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++-14) and ROLETA_SANITIZE=ON")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
