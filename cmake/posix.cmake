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

if(JLAUNCH_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
