# libFuzzer targets, one per parser of untrusted text; included only by the instrumented build of
# cmake/hardening.cmake with JLAUNCH_FUZZ=ON. Each target <name>_fuzz has its seeds in corpus/<name>.
file(GLOB JLAUNCH_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp)
foreach(source ${JLAUNCH_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE jlaunch_core jlaunch_binary)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endforeach()
