# The Windows build: jlaunch.exe (a GUI executable that imports system DLLs only), its console and
# UTF-8 flavours, their resources, and the fixtures that the Wine tests run them with.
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

# Resources. The icon is drawn at build time; the manifest names the build's architecture. Two
# manifests from the one template: the plain one, and one that makes UTF-8 the process's ANSI
# code page (Windows 10 1903 and later; older systems ignore the entry).
set(_res_out ${CMAKE_BINARY_DIR}/res)
file(MAKE_DIRECTORY ${_res_out})
add_custom_command(
  OUTPUT ${_res_out}/jlaunch.ico
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/res/make_icon.py ${_res_out}/jlaunch.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/res/make_icon.py
  COMMENT "Drawing jlaunch.ico")
string(REPLACE "." "," JLAUNCH_VERSION_COMMAS "${JLAUNCH_VERSION}")
file(CONFIGURE OUTPUT ${_res_out}/jlaunch_version.h CONTENT
  "#define JLAUNCH_VERSION_COMMAS @JLAUNCH_VERSION_COMMAS@\n#define JLAUNCH_VERSION_TEXT \"@JLAUNCH_VERSION@\"\n"
  @ONLY)
set(_code_page_plain "")
set(_code_page_utf8 [[      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>]])
foreach(_manifest plain utf8)
  set(JLAUNCH_ACTIVE_CODE_PAGE "${_code_page_${_manifest}}")
  configure_file(res/jlaunch.manifest.in ${_res_out}/${_manifest}/jlaunch.manifest @ONLY)
  # A target of its own: the warning flags of the C++ build mean nothing to the resource compiler.
  # Each includes its manifest's folder, where the resource script finds it by name.
  add_library(jlaunch_resources_${_manifest} OBJECT res/jlaunch.rc)
  set_property(TARGET jlaunch_resources_${_manifest} PROPERTY COMPILE_OPTIONS "")
  target_include_directories(jlaunch_resources_${_manifest} PRIVATE ${_res_out}/${_manifest}
                             ${_res_out})
endforeach()
set_source_files_properties(res/jlaunch.rc PROPERTIES OBJECT_DEPENDS
  "${_res_out}/jlaunch.ico;${_res_out}/plain/jlaunch.manifest;${_res_out}/utf8/jlaunch.manifest;${_res_out}/jlaunch_version.h")

# ANSI calls throughout: the launcher's text is 8-bit in the ANSI code page.
target_compile_definitions(jlaunch_platform PUBLIC
  WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0502 WINVER=0x0502 _WIN32_IE=0x0600)
target_link_libraries(jlaunch_platform PUBLIC comctl32 ole32 advapi32 user32 gdi32 kernel32)

# Size: each function and datum in a section of its own, so the linker drops what nothing uses;
# no exception tables, as nothing throws (base/cxx_runtime.cpp).
set(_jlaunch_lean -ffunction-sections -fdata-sections -fno-exceptions -fno-asynchronous-unwind-tables)

foreach(_target jlaunch_core jlaunch_platform)
  target_compile_options(${_target} PRIVATE ${_jlaunch_lean})
endforeach()

# The flavours: one core and one platform library, each executable differing only in its entry
# point (the GUI one, or the console one that reports errors on standard error) and its
# manifest (plain, or UTF-8 as the ANSI code page).
#   jlaunch.exe               GUI, plain          jlaunch-console.exe       console, plain
#   jlaunch-utf8.exe          GUI, UTF-8          jlaunch-console-utf8.exe  console, UTF-8
set(_flavours
  "jlaunch\;gui\;plain"
  "jlaunch-console\;console\;plain"
  "jlaunch-utf8\;gui\;utf8"
  "jlaunch-console-utf8\;console\;utf8")
foreach(_flavour IN LISTS _flavours)
  list(GET _flavour 0 _name)
  list(GET _flavour 1 _subsystem)
  list(GET _flavour 2 _manifest)
  if(_subsystem STREQUAL "gui")
    add_executable(${_name} WIN32 platform/win32/entry.cpp)
  else()
    add_executable(${_name} platform/win32/entry.cpp)
    target_compile_definitions(${_name} PRIVATE JLAUNCH_CONSOLE)
  endif()
  target_sources(${_name} PRIVATE base/cxx_runtime.cpp
                 $<TARGET_OBJECTS:jlaunch_resources_${_manifest}>)
  target_link_libraries(${_name} PRIVATE jlaunch_core)
  target_compile_options(${_name} PRIVATE ${_jlaunch_lean})
  # The C and C++ runtimes are linked in, so the exe runs from any folder alone.
  target_link_options(${_name} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections
    $<$<CONFIG:Release,MinSizeRel>:-s>)
endforeach()

option(JLAUNCH_BUILD_FIXTURES "Build the fixtures of the Wine tests" ON)
if(JLAUNCH_BUILD_FIXTURES)
  add_subdirectory(tests/fixtures/fakejvm)
  add_subdirectory(tests/fixtures/msgbox)
  add_subdirectory(tests/fixtures/fakeole32)
  add_subdirectory(tests/fixtures/splashprobe)
  add_subdirectory(tests/fixtures/iniprobe)
  add_subdirectory(tests/fixtures/verprobe)
endif()
