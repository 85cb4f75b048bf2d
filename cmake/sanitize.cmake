# The instrumented builds (clang only): JLAUNCH_SANITIZE builds every target with AddressSanitizer
# and UndefinedBehaviorSanitizer; JLAUNCH_FUZZ adds libFuzzer's coverage hooks on top. Both keep
# the full C++ runtime, whose allocator the sanitizers replace.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The sanitizer and fuzzer builds need clang (CMAKE_CXX_COMPILER=clang++)")
endif()

# Any undefined behaviour stops the program, so that a test sees it as a failure.
set(_jlaunch_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(${_jlaunch_sanitizers} -fno-omit-frame-pointer -g)
add_link_options(${_jlaunch_sanitizers})
set(JLAUNCH_OWN_CXX_RUNTIME OFF)

if(JLAUNCH_FUZZ)
  # The library code gets coverage hooks only; the targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
