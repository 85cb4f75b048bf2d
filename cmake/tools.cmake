# The tools, console programs on every target: jlaunch-check (what a launcher would do, explained,
# nothing started) links the launcher's own libraries; jlaunch-brand (a branded copy of a Windows
# executable) only the byte-level library.
add_executable(jlaunch-check tools/check.cpp platform/${_side}/check.cpp)
target_link_libraries(jlaunch-check PRIVATE jlaunch_core jlaunch_binary)

add_executable(jlaunch-brand tools/brand.cpp)
target_link_libraries(jlaunch-brand PRIVATE jlaunch_binary)

if(WIN32)
  # They run from any folder alone: the runtimes linked in. The brand tool reads its arguments as
  # UTF-16 (shell32's CommandLineToArgvW).
  foreach(_tool jlaunch-check jlaunch-brand)
    target_link_options(${_tool} PRIVATE -static -static-libgcc -static-libstdc++
      $<$<CONFIG:Release,MinSizeRel>:-s>)
  endforeach()
  target_link_libraries(jlaunch-brand PRIVATE shell32)
endif()
