# The Windows build: jlaunch.exe (a GUI executable that imports system DLLs only), its resources,
# and the fixtures that the Wine tests run it with.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The release's version, stamped into the executables and named in the release archive.
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION _jlaunch_version LIMIT_COUNT 1)
set(JLAUNCH_VERSION "${_jlaunch_version}" CACHE STRING "Version stamped into the executable, four numbers")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(JLAUNCH_MANIFEST_ARCH amd64)
else()
  set(JLAUNCH_MANIFEST_ARCH x86)
endif()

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

# ANSI calls throughout: the launcher's text is 8-bit in the ANSI code page.
target_compile_definitions(jlaunch_platform PUBLIC
  WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0502 WINVER=0x0502 _WIN32_IE=0x0600)
target_link_libraries(jlaunch_platform PUBLIC comctl32 ole32 advapi32 user32 gdi32 kernel32)

# Size: each function and datum in a section of its own, so the linker drops what nothing uses;
# no exception tables, as nothing throws (base/cxx_runtime.cpp).
set(_jlaunch_lean -ffunction-sections -fdata-sections -fno-exceptions -fno-asynchronous-unwind-tables)

add_executable(jlaunch WIN32
  platform/win32/entry.cpp
  base/cxx_runtime.cpp
  $<TARGET_OBJECTS:jlaunch_resources>)
target_link_libraries(jlaunch PRIVATE jlaunch_core)
foreach(_target jlaunch_core jlaunch_platform jlaunch)
  target_compile_options(${_target} PRIVATE ${_jlaunch_lean})
endforeach()
# The C and C++ runtimes are linked in, so the exe runs from any folder alone.
target_link_options(jlaunch PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections
  $<$<CONFIG:Release,MinSizeRel>:-s>)

# The diagnostic tool, a console program: the launcher's core stages with a watcher, and a reader
# of binary headers.
add_executable(jlaunch-check tools/check.cpp tools/check_win32.cpp check/binary_headers.cpp)
target_link_libraries(jlaunch-check PRIVATE jlaunch_core)
target_link_options(jlaunch-check PRIVATE -static -static-libgcc -static-libstdc++
  $<$<CONFIG:Release,MinSizeRel>:-s>)

option(JLAUNCH_BUILD_FIXTURES "Build the fixtures of the Wine tests" ON)
if(JLAUNCH_BUILD_FIXTURES)
  add_subdirectory(tests/fixtures/fakejvm)
  add_subdirectory(tests/fixtures/msgbox)
  add_subdirectory(tests/fixtures/fakeole32)
  add_subdirectory(tests/fixtures/splashprobe)
  add_subdirectory(tests/fixtures/iniprobe)
endif()
