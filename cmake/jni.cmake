# The JNI headers: jni.h from the installed JDK (nothing of a JDK lives in the repo), with the
# target system's jni_md.h. Sets JLAUNCH_JNI_INCLUDES for every target that compiles against JNI.
if(NOT JLAUNCH_JDK_INCLUDE)
  file(GLOB _jdk_includes /usr/lib/jvm/*/include/jni.h)
  if(NOT _jdk_includes)
    message(FATAL_ERROR "No JDK with include/jni.h under /usr/lib/jvm (install default-jdk-headless)")
  endif()
  list(SORT _jdk_includes)
  list(GET _jdk_includes 0 _jni_h)
  get_filename_component(JLAUNCH_JDK_INCLUDE "${_jni_h}" DIRECTORY)
endif()
message(STATUS "JNI headers from ${JLAUNCH_JDK_INCLUDE}")

if(WIN32)
  # Our own jni_md.h comes first; the JDK's OS-specific folder is never on the Windows path.
  set(JLAUNCH_JNI_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../platform/win32/include ${JLAUNCH_JDK_INCLUDE})
else()
  set(JLAUNCH_JNI_INCLUDES ${JLAUNCH_JDK_INCLUDE} ${JLAUNCH_JDK_INCLUDE}/linux)
endif()
