# jlaunch-brand, the tool that writes a branded copy of a jlaunch executable, and its library of
# PE, icon and version resource code. Plain byte work: no platform layer, the same on every build.
add_library(jlaunch_binary STATIC
  binary/brand.cpp
  binary/icon_file.cpp
  binary/pe_image.cpp
  binary/utf.cpp
  binary/version_resource.cpp)
target_include_directories(jlaunch_binary PUBLIC ${CMAKE_SOURCE_DIR})

add_executable(jlaunch-brand tools/brand.cpp)
target_link_libraries(jlaunch-brand PRIVATE jlaunch_binary)
if(WIN32)
  # A console tool that runs from any folder: the runtimes linked in, UTF-16 arguments read.
  target_link_options(jlaunch-brand PRIVATE -static -static-libgcc -static-libstdc++
    $<$<CONFIG:Release,MinSizeRel>:-s>)
  target_link_libraries(jlaunch-brand PRIVATE shell32)
endif()

# The unit tests and fuzz targets of this code live with the others and link this library.
if(TARGET unit_tests)
  target_link_libraries(unit_tests PRIVATE jlaunch_binary)
  target_compile_definitions(unit_tests PRIVATE JLAUNCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
