# The same sources give the same bytes wherever and whenever they are built: no build folder in
# the objects (__FILE__, debug information) and no link time in the Windows executables' headers.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
