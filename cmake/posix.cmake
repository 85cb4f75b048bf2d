# The native (POSIX) executables and their tests.
target_link_libraries(jlaunch_platform PUBLIC ${CMAKE_DL_LIBS})

add_executable(jlaunch platform/posix/entry.cpp)
target_link_libraries(jlaunch PRIVATE jlaunch_core)

# Loading and relocating libstdc++.so costs more than all of the launcher's own work before the
# VM, on every JVM whose library does not load it anyway: the launcher is built without exceptions
# and type information, and linking with the C driver keeps the compiled C++ library out.
if(JLAUNCH_OWN_CXX_RUNTIME)
  set(_jlaunch_lean -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections)
  foreach(_target jlaunch_core jlaunch_platform jlaunch)
    target_compile_options(${_target} PRIVATE ${_jlaunch_lean})
  endforeach()
  target_sources(jlaunch PRIVATE base/cxx_runtime.cpp)
  set_target_properties(jlaunch PROPERTIES LINKER_LANGUAGE C)
  target_link_options(jlaunch PRIVATE -Wl,--gc-sections -Wl,--as-needed)
endif()

# The diagnostic tool: the launcher's core stages with a watcher, and a reader of binary headers.

if(JLAUNCH_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
