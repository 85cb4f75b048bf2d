/* A JVM library that ends the process the moment the launcher calls JNI_CreateJavaVM. Running the
 * launcher against it under valgrind measures exactly what the launcher has done before any VM
 * exists: the instructions executed and the heap in use, with nothing of a VM mixed in. */
#define _JNI_IMPLEMENTATION_ /* the entry points are exported, not imported */
#include <jni.h>
#include <unistd.h>

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
  (void)args;
  return JNI_OK;
}

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* args) {
  (void)vm;
  (void)env;
  (void)args;
  _exit(0);
}
