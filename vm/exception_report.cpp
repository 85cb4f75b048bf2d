// The message shown when main throws: the exception's description, its first frames and its
// innermost cause, got from the VM with every step allowed to fail.
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_log.h"
#include "splash/splash_window.h"

namespace {

const char kMainExceptionUnknown[] = "The application ended with an exception.\n";

// As many stack frames as a message can show and still be read.
constexpr int kMaxFrames = 10;
// Causes are followed this far at most: a chain may loop.
constexpr int kMaxCauses = 64;
// Room for the frames, the causes walked and the few objects around them.
constexpr jint kLocalFrameSize = 2 * kMaxFrames + 2 * kMaxCauses + 16;

// Clears a pending exception; true when there was one (the step failed).
bool Failed(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

}  // namespace

// The bytes of `text` in the native encoding the launcher decodes with (modified UTF-8, which is
// ASCII for the usual names, when that encoding is not to be had).
bool CJavaLauncher::NativeText(jstring text, CString& native) {
  JNIEnv* env = jniEnv;
  if (!text) return false;
  if (ResolveStringDecoding() && nativeCharset_) {
    jclass stringClass = stringClass_;
    jmethodID getBytes =
        env->GetMethodID(stringClass, "getBytes", "(Ljava/nio/charset/Charset;)[B");
    if (!Failed(env) && getBytes) {
      jbyteArray bytes =
          static_cast<jbyteArray>(env->CallObjectMethod(text, getBytes, nativeCharset_));
      if (!Failed(env) && bytes) {
        const jsize length = env->GetArrayLength(bytes);
        char* buffer = native.GetBuffer(length);
        env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(buffer));
        native.ReleaseBuffer(length);
        env->DeleteLocalRef(bytes);
        return !Failed(env);
      }
    }
  }
  Failed(env);
  const char* utf = env->GetStringUTFChars(text, nullptr);
  if (Failed(env) || !utf) return false;
  native = utf;
  env->ReleaseStringUTFChars(text, utf);
  return true;
}

// `object.toString()` as native text; false when it throws or gives null.
bool CJavaLauncher::DescribeObject(jobject object, jmethodID toString, CString& text) {
  JNIEnv* env = jniEnv;
  jstring description = static_cast<jstring>(env->CallObjectMethod(object, toString));
  if (Failed(env) || !description) return false;
  return NativeText(description, text);
}

bool CJavaLauncher::DescribeMainException(jthrowable thrown, CString& text) {
  JNIEnv* env = jniEnv;
  jclass throwableClass = env->FindClass("java/lang/Throwable");
  if (Failed(env) || !throwableClass) return false;
  jmethodID toString = env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;");
  if (Failed(env) || !toString) return false;

  CString first;
  if (!DescribeObject(thrown, toString, first)) {
    // The description itself failed (a toString that throws, no memory left): the class name.
    jclass thrownClass = env->GetObjectClass(thrown);
    jclass classClass = env->FindClass("java/lang/Class");
    if (Failed(env) || !thrownClass || !classClass) return false;
    jmethodID getName = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    if (Failed(env) || !getName || !DescribeObject(thrownClass, getName, first)) return false;
    text = first + "\n";
    return true;
  }
  text = first + "\n";

  jmethodID getStackTrace =
      env->GetMethodID(throwableClass, "getStackTrace", "()[Ljava/lang/StackTraceElement;");
  jclass frameClass = Failed(env) ? nullptr : env->FindClass("java/lang/StackTraceElement");
  jmethodID frameToString = nullptr;
  if (!Failed(env) && frameClass) {
    frameToString = env->GetMethodID(frameClass, "toString", "()Ljava/lang/String;");
  }
  if (!Failed(env) && getStackTrace && frameToString) {
    jobjectArray frames = static_cast<jobjectArray>(env->CallObjectMethod(thrown, getStackTrace));
    if (!Failed(env) && frames) {
      const jsize count = env->GetArrayLength(frames);
      for (jsize i = 0; i < count && i < kMaxFrames; ++i) {
        jobject frame = env->GetObjectArrayElement(frames, i);
        CString line;
        if (Failed(env) || !frame || !DescribeObject(frame, frameToString, line)) break;
        text += "\tat " + line + "\n";
      }
      if (count > kMaxFrames) text += "\t...\n";
    }
  }

  jmethodID getCause = env->GetMethodID(throwableClass, "getCause", "()Ljava/lang/Throwable;");
  if (Failed(env) || !getCause) return true;
  jobject innermost = nullptr;
  jobject current = thrown;
  for (int i = 0; i < kMaxCauses; ++i) {
    jobject cause = env->CallObjectMethod(current, getCause);
    if (Failed(env) || !cause) break;
    innermost = cause;
    current = cause;
  }
  CString causeText;
  if (innermost && DescribeObject(innermost, toString, causeText)) {
    text += "Caused by: " + causeText + "\n";
  }
  return true;
}

void CJavaLauncher::ReportMainException(jthrowable thrown) {
  const bool show = showExceptions && platform::ErrorBoxesShown();
  if (!show && !LaunchLogOpen()) return;
  JNIEnv* env = jniEnv;
  CString text;
  // A frame of its own: the references made here go with it, whatever step fails.
  if (env->PushLocalFrame(kLocalFrameSize) != 0) {
    Failed(env);
    return;
  }
  if (!DescribeMainException(thrown, text) || text.IsEmpty()) {
    // Not even the class name could be had: the application still does not vanish unexplained.
    text = kMainExceptionUnknown;
  }
  env->PopLocalFrame(nullptr);
  LogMainThrew(text);
  if (!show) return;
  // A splash on a thread of its own may close at any moment: it goes first, and the box stands
  // alone. A splash of this thread stays until the box is answered and owns it.
  if (splash && splash->HasThread()) {
    DestroySplash();
    messageOwner = nullptr;
  }
  ReportError(messageOwner, text);
}
