# The native build: the launcher, its unit tests and its end-to-end tests on real JVMs.
set(JLAUNCH_PLATFORM_SOURCES
  platform/posix/text_and_process.cpp
  platform/posix/files.cpp
  platform/posix/runtimes.cpp
  platform/posix/error_box.cpp
  platform/posix/window_x11.cpp
  splash/bmp_reader.cpp)

add_library(jlaunch_core STATIC
  ${JLAUNCH_BASE_SOURCES} ${JLAUNCH_PLATFORM_SOURCES} ${JLAUNCH_CORE_SOURCES})
target_include_directories(jlaunch_core PUBLIC
  ${CMAKE_SOURCE_DIR} ${JLAUNCH_JDK_INCLUDE} ${JLAUNCH_JDK_INCLUDE}/linux)
target_link_libraries(jlaunch_core PUBLIC ${CMAKE_DL_LIBS})

add_executable(jlaunch launcher/entry_posix.cpp)
target_link_libraries(jlaunch PRIVATE jlaunch_core)

# The launcher throws nothing and needs no type information, so it can do without libstdc++.so:
# loading and relocating that library costs more than all of the launcher's own work before the
# VM, on every JVM whose library does not load it anyway. The few parts of the C++ runtime that
# are used come from base/cxx_runtime.cpp; linking with the C driver keeps libstdc++ out. The
# instrumented builds keep the full runtime, whose allocator the sanitizers replace.
option(JLAUNCH_OWN_CXX_RUNTIME "Link the launcher without libstdc++" ON)
if(JLAUNCH_OWN_CXX_RUNTIME)
  set(_jlaunch_lean -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections)
  target_compile_options(jlaunch_core PRIVATE ${_jlaunch_lean})
  target_compile_options(jlaunch PRIVATE ${_jlaunch_lean})
  target_sources(jlaunch PRIVATE base/cxx_runtime.cpp)
  set_target_properties(jlaunch PROPERTIES LINKER_LANGUAGE C)
  target_link_options(jlaunch PRIVATE -Wl,--gc-sections -Wl,--as-needed)
endif()

if(JLAUNCH_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
include(cmake/brand.cmake)
