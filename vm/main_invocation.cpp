// Calling the main class's main: the class found, the arguments as Java strings, the detach.
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/single_instance.h"
#include "launcher/launch_log.h"

namespace {

const char kStringClass[] = "java/lang/String";

// Clears a pending exception that the caller answers with a fallback of its own.
bool ClearedException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

}  // namespace

// Native text is in the encoding the VM itself uses for native strings (sun.jnu.encoding), which
// since Java 18 is no longer the default charset. Where that encoding cannot be had, the bytes are
// decoded with the default charset, as String(byte[]) does.
bool CJavaLauncher::ResolveStringDecoding() {
  if (stringDecodingResolved_) return stringClass_ && stringFromBytes_;
  stringDecodingResolved_ = true;
  JNIEnv* env = jniEnv;
  stringClass_ = env->FindClass(kStringClass);
  if (!stringClass_) return false;
  stringFromBytes_ = env->GetMethodID(stringClass_, "<init>", "([B)V");
  if (!stringFromBytes_) return false;

  // Every step may fail on a VM without the property or the charset; each failure only means the
  // fallback, so its exception is cleared before the next call.
  jclass systemClass = env->FindClass("java/lang/System");
  if (ClearedException(env) || !systemClass) return true;
  jclass charsetClass = env->FindClass("java/nio/charset/Charset");
  if (ClearedException(env) || !charsetClass) return true;
  jmethodID getProperty =
      env->GetStaticMethodID(systemClass, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
  if (ClearedException(env) || !getProperty) return true;
  jmethodID forName = env->GetStaticMethodID(charsetClass, "forName",
                                             "(Ljava/lang/String;)Ljava/nio/charset/Charset;");
  if (ClearedException(env) || !forName) return true;
  jmethodID withCharset =
      env->GetMethodID(stringClass_, "<init>", "([BLjava/nio/charset/Charset;)V");
  if (ClearedException(env) || !withCharset) return true;
  jstring key = env->NewStringUTF("sun.jnu.encoding");
  if (ClearedException(env) || !key) return true;
  jobject name = env->CallStaticObjectMethod(systemClass, getProperty, key);
  env->DeleteLocalRef(key);
  if (ClearedException(env) || !name) return true;
  jobject charset = env->CallStaticObjectMethod(charsetClass, forName, name);
  env->DeleteLocalRef(name);
  if (ClearedException(env) || !charset) return true;
  nativeCharset_ = charset;
  stringFromBytesAndCharset_ = withCharset;
  return true;
}

jstring CJavaLauncher::NewJavaString(const CString& text) {
  if (!ResolveStringDecoding()) return nullptr;
  JNIEnv* env = jniEnv;
  const jsize length = text.GetLength();
  jbyteArray bytes = env->NewByteArray(length);
  if (!bytes) return nullptr;
  env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text.GetString()));
  jstring result = nullptr;
  if (!env->ExceptionOccurred()) {
    result = static_cast<jstring>(
        nativeCharset_
            ? env->NewObject(stringClass_, stringFromBytesAndCharset_, bytes, nativeCharset_)
            : env->NewObject(stringClass_, stringFromBytes_, bytes));
  }
  env->DeleteLocalRef(bytes);
  return result;
}

jobjectArray CJavaLauncher::NewJavaStringArray(const CStringArray& list) {
  JNIEnv* env = jniEnv;
  jclass stringClass = env->FindClass(kStringClass);
  if (!stringClass) return nullptr;
  jobjectArray array = env->NewObjectArray(list.GetSize(), stringClass, nullptr);
  if (!array) return nullptr;
  for (int i = 0; i < list.GetSize(); ++i) {
    jstring element = NewJavaString(list[i]);
    if (!element) return nullptr;
    env->SetObjectArrayElement(array, i, element);
    env->DeleteLocalRef(element);
  }
  return array;
}

bool CJavaLauncher::InvokeMain() {
  JNIEnv* env = jniEnv;
  jstring className = NewJavaString(mainClass);
  if (!className) {
    ReportErrorFormat(messageOwner, "Failed to load Main Class: %s.\n", mainClass.GetString());
    return false;
  }
  const char* classNameUtf = env->GetStringUTFChars(className, nullptr);
  if (!classNameUtf) {
    env->ExceptionDescribe();
    return false;
  }
  jclass mainClassRef = env->FindClass(classNameUtf);
  if (!mainClassRef) {
    env->ExceptionDescribe();
    ReportErrorFormat(messageOwner, "Could not find the main class %s.\n", classNameUtf);
    env->ReleaseStringUTFChars(className, classNameUtf);
    return false;
  }
  env->ReleaseStringUTFChars(className, classNameUtf);

  jmethodID mainMethod = env->GetStaticMethodID(mainClassRef, "main", "([Ljava/lang/String;)V");
  if (!mainMethod) {
    if (env->ExceptionOccurred()) {
      env->ExceptionDescribe();
    } else {
      ReportError(messageOwner, "No main method found in specified class.\n");
    }
    return false;
  }
  jobjectArray mainArguments = NewJavaStringArray(arguments);
  if (!mainArguments) {
    env->ExceptionDescribe();
    return false;
  }
  LogMainCalled(mainClass);
  OnMainCalled();
  if (instanceReceiver) instanceReceiver->MainCalled(javaVM, env, mainClass);
  env->CallStaticVoidMethod(mainClassRef, mainMethod, mainArguments);
  OnMainReturned(env->ExceptionCheck() == JNI_TRUE);
  if (instanceReceiver) instanceReceiver->MainReturned();

  // An exception thrown out of main is described by the VM and makes the launch a failure: a
  // crashed application must not be reported as a success.
  bool mainThrew = false;
  if (jthrowable thrown = env->ExceptionOccurred()) {
    env->ExceptionDescribe();
    ReportMainException(thrown);
    mainThrew = true;
  }
  const bool detached = javaVM->DetachCurrentThread() == 0;
  return detached && !mainThrew;
}
