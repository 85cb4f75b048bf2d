# Instrumented variants of the native build, injected right after project() through
#   -DCMAKE_PROJECT_jlaunch_INCLUDE=<this file>
# so the ordinary build files stay untouched. Needs clang. Every target is then built with
# AddressSanitizer and UndefinedBehaviorSanitizer; JLAUNCH_FUZZ=ON adds libFuzzer's coverage
# hooks and the targets of tests/fuzz.
option(JLAUNCH_FUZZ "Build the libFuzzer targets" OFF)

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The sanitizer and fuzzer builds need clang (CMAKE_CXX_COMPILER=clang++)")
endif()

# Any undefined behaviour stops the program, so that a test sees it as a failure.
set(_jlaunch_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(${_jlaunch_sanitizers} -fno-omit-frame-pointer -g)
add_link_options(${_jlaunch_sanitizers})
set(JLAUNCH_OWN_CXX_RUNTIME OFF CACHE BOOL "" FORCE)

if(JLAUNCH_FUZZ)
  # The library code gets coverage hooks only; the targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # The targets need the core library, which the top-level file defines after this point.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
    CALL include ${CMAKE_SOURCE_DIR}/tests/fuzz/targets.cmake)
endif()
