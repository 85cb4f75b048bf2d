# The Windows build: jlaunch.exe (a GUI executable that imports system DLLs only), its resources,
# and the fixtures that the Wine tests run it with.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(JLAUNCH_VERSION "0.1.0.0" CACHE STRING "Version stamped into the executable, four numbers")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(JLAUNCH_MANIFEST_ARCH amd64)
else()
  set(JLAUNCH_MANIFEST_ARCH x86)
endif()

set(JLAUNCH_WIN32_SOURCES
  platform/win32/files_win32.cpp
  platform/win32/library_win32.cpp
  platform/win32/process_win32.cpp
  platform/win32/registry_win32.cpp
  platform/win32/text_win32.cpp
  platform/win32/ui_win32.cpp
  platform/win32/window_win32.cpp
  splash/bmp_reader.cpp
  platform/win32/window_module.cpp)

# Our own jni_md.h comes first; the JDK's OS-specific folder is never on the Windows include path.
set(JLAUNCH_JNI_INCLUDES ${CMAKE_SOURCE_DIR}/platform/win32/include ${JLAUNCH_JDK_INCLUDE})

# Resources. The icon is drawn at build time; the manifest names the build's architecture.
set(_res_out ${CMAKE_BINARY_DIR}/res)
file(MAKE_DIRECTORY ${_res_out})
add_custom_command(
  OUTPUT ${_res_out}/jlaunch.ico
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/res/make_icon.py ${_res_out}/jlaunch.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/res/make_icon.py
  COMMENT "Drawing jlaunch.ico")
configure_file(res/jlaunch.manifest.in ${_res_out}/jlaunch.manifest @ONLY)
string(REPLACE "." "," JLAUNCH_VERSION_COMMAS "${JLAUNCH_VERSION}")
file(CONFIGURE OUTPUT ${_res_out}/jlaunch_version.h CONTENT
  "#define JLAUNCH_VERSION_COMMAS @JLAUNCH_VERSION_COMMAS@\n#define JLAUNCH_VERSION_TEXT \"@JLAUNCH_VERSION@\"\n"
  @ONLY)
set_source_files_properties(res/jlaunch.rc PROPERTIES
  OBJECT_DEPENDS "${_res_out}/jlaunch.ico;${_res_out}/jlaunch.manifest;${_res_out}/jlaunch_version.h")
# A target of its own: the warning flags of the C++ build mean nothing to the resource compiler.
add_library(jlaunch_resources OBJECT res/jlaunch.rc)
set_property(TARGET jlaunch_resources PROPERTY COMPILE_OPTIONS "")
target_include_directories(jlaunch_resources PRIVATE ${_res_out})

add_executable(jlaunch WIN32
  ${JLAUNCH_BASE_SOURCES}
  ${JLAUNCH_CORE_SOURCES}
  ${JLAUNCH_WIN32_SOURCES}
  launcher/entry_win32.cpp
  base/cxx_runtime.cpp
  $<TARGET_OBJECTS:jlaunch_resources>)
target_include_directories(jlaunch PRIVATE ${CMAKE_SOURCE_DIR} ${JLAUNCH_JNI_INCLUDES})
# ANSI calls throughout: the launcher's text is 8-bit in the ANSI code page.
target_compile_definitions(jlaunch PRIVATE WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0502 WINVER=0x0502 _WIN32_IE=0x0600)
# The C and C++ runtimes and winpthread are linked in, so the exe runs from any folder alone.
target_link_options(jlaunch PRIVATE -static -static-libgcc -static-libstdc++
  $<$<CONFIG:Release,MinSizeRel>:-s>)
# Size: each function and datum in a section of its own, so the linker drops what nothing uses;
# no exception tables, as nothing throws (base/cxx_runtime.cpp).
target_compile_options(jlaunch PRIVATE -ffunction-sections -fdata-sections -fno-exceptions
  -fno-asynchronous-unwind-tables)
target_link_options(jlaunch PRIVATE -Wl,--gc-sections)
target_link_libraries(jlaunch PRIVATE comctl32 ole32 advapi32 user32 gdi32 kernel32)

option(JLAUNCH_BUILD_FIXTURES "Build the fixtures of the Wine tests" ON)
if(JLAUNCH_BUILD_FIXTURES)
  add_subdirectory(tests/fixtures/fakejvm)
  add_subdirectory(tests/fixtures/msgbox)
  add_subdirectory(tests/fixtures/fakeole32)
  add_subdirectory(tests/fixtures/splashprobe)
  add_subdirectory(tests/fixtures/verprobe)
endif()
include(cmake/brand.cmake)
