/* The floor of the launch-cost comparison: the least a native program must do to run a Java main
 * in its own process. It loads the JVM library named on its command line, creates the VM with the
 * class path, calls main with no arguments and destroys the VM.
 *
 *   jni_floor <path of libjvm.so> <class path> <main class in slashed form> */
#include <dlfcn.h>
#include <jni.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef jint(JNICALL* CreateJavaVM)(JavaVM**, void**, void*);

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: jni_floor <libjvm.so> <class path> <main class>\n");
    return 2;
  }
  /* Lazy binding: the least work the loader can do for a library this size. */
  void* library = dlopen(argv[1], RTLD_LAZY);
  if (!library) {
    fprintf(stderr, "jni_floor: %s\n", dlerror());
    return 1;
  }
  CreateJavaVM create = (CreateJavaVM)dlsym(library, "JNI_CreateJavaVM");
  if (!create) {
    fprintf(stderr, "jni_floor: no JNI_CreateJavaVM\n");
    return 1;
  }

  static const char prefix[] = "-Djava.class.path=";
  char* classPath = malloc(sizeof prefix + strlen(argv[2]));
  if (!classPath) return 1;
  strcpy(classPath, prefix);
  strcat(classPath, argv[2]);
  JavaVMOption option;
  option.optionString = classPath;
  option.extraInfo = NULL;
  JavaVMInitArgs args;
  args.version = JNI_VERSION_1_2;
  args.nOptions = 1;
  args.options = &option;
  args.ignoreUnrecognized = JNI_FALSE;

  JavaVM* vm = NULL;
  JNIEnv* env = NULL;
  if (create(&vm, (void**)&env, &args) != JNI_OK) {
    fprintf(stderr, "jni_floor: the VM was not created\n");
    return 1;
  }
  int status = 1;
  jclass mainClass = (*env)->FindClass(env, argv[3]);
  jmethodID mainMethod =
      mainClass ? (*env)->GetStaticMethodID(env, mainClass, "main", "([Ljava/lang/String;)V")
                : NULL;
  jclass stringClass = mainMethod ? (*env)->FindClass(env, "java/lang/String") : NULL;
  jobjectArray noArguments = stringClass ? (*env)->NewObjectArray(env, 0, stringClass, NULL) : NULL;
  if (noArguments) {
    (*env)->CallStaticVoidMethod(env, mainClass, mainMethod, noArguments);
    status = (*env)->ExceptionCheck(env) ? 1 : 0;
  }
  if ((*env)->ExceptionCheck(env)) (*env)->ExceptionDescribe(env);
  (*vm)->DetachCurrentThread(vm);
  (*vm)->DestroyJavaVM(vm);
  free(classPath);
  return status;
}
