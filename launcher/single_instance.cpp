// One running instance per application name: claiming the name, handing a later launch's folder
// and arguments to the first, and delivering them there to the application's handler.
#include "launcher/single_instance.h"

#include <cstdio>
#include <cstring>

#include "launcher/java_launcher.h"
#include "launcher/launch_log.h"
#include "platform/window.h"

namespace {

// The owner greets each later launch with these four bytes and its process id (32-bit,
// little-endian), so that the later launch can let it take the foreground before it sends.
const char kGreeting[4] = {'J', 'L', 'I', '1'};
// The owner answers a whole message with this byte; the later launch may end once it has it.
const unsigned char kReceived = 1;
// Larger messages are refused: nothing a command line carries comes near.
const size_t kMaximumMessage = 64u << 20;

void PutWord(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

uint32_t GetWord(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutText(std::string& out, const std::string& text) {
  PutWord(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// Takes one 32-bit word at `position`; false when the bytes run out.
bool TakeWord(const std::string& bytes, size_t& position, uint32_t& value) {
  if (bytes.size() - position < 4) return false;
  value = GetWord(reinterpret_cast<const unsigned char*>(bytes.data() + position));
  position += 4;
  return true;
}

bool TakeText(const std::string& bytes, size_t& position, std::string& text) {
  uint32_t length = 0;
  if (!TakeWord(bytes, position, length) || bytes.size() - position < length) return false;
  text.assign(bytes, position, length);
  position += length;
  return true;
}

long TimeLeft(long deadline) {
  const long left = deadline - platform::MonotonicMilliseconds();
  return left > 0 ? left : 0;
}

// The later launch's side of one connection: greeting, message, answer. False when any step
// fails or the deadline passes.
bool HandOver(platform::InstanceChannel* channel, const std::string& message, long deadline) {
  unsigned char greeting[8];
  if (!platform::ReadChannel(channel, greeting, sizeof greeting, TimeLeft(deadline)) ||
      std::memcmp(greeting, kGreeting, sizeof kGreeting) != 0) {
    return false;
  }
  platform::AllowForegroundTo(GetWord(greeting + 4));
  std::string frame;
  PutWord(frame, static_cast<uint32_t>(message.size()));
  frame += message;
  unsigned char answer = 0;
  return platform::WriteChannel(channel, frame.data(), frame.size(), TimeLeft(deadline)) &&
         platform::ReadChannel(channel, &answer, 1, TimeLeft(deadline)) && answer == kReceived;
}

}  // namespace

std::string EncodeHandover(const InstanceHandover& handover) {
  std::string out;
  PutWord(out, static_cast<uint32_t>(handover.arguments.size() + 1));
  PutText(out, handover.folder);
  for (const std::string& argument : handover.arguments) PutText(out, argument);
  return out;
}

bool DecodeHandover(const std::string& bytes, InstanceHandover& handover) {
  size_t position = 0;
  uint32_t count = 0;
  // Each text takes at least its length word: a count beyond that is a lie, not a reason to
  // reserve memory.
  if (!TakeWord(bytes, position, count) || count == 0 || count > bytes.size() / 4) return false;
  handover.arguments.clear();
  if (!TakeText(bytes, position, handover.folder)) return false;
  for (uint32_t i = 1; i < count; ++i) {
    std::string argument;
    if (!TakeText(bytes, position, argument)) return false;
    handover.arguments.push_back(argument);
  }
  return position == bytes.size();
}

CInstanceReceiver::CInstanceReceiver(platform::InstanceChannel* listener, const CString& handler)
    : listener_(listener), handler_(handler) {}

CInstanceReceiver* CInstanceReceiver::Start(platform::InstanceChannel* listener,
                                            const CString& handler) {
  // Never deleted: the threads keep using it until the process ends.
  CInstanceReceiver* receiver = new CInstanceReceiver(listener, handler);
  if (!platform::StartDetachedThread(Deliver, receiver)) {
    platform::ReleaseInstanceName(listener);
    return nullptr;
  }
  if (!platform::StartDetachedThread(Listen, receiver)) {
    platform::ReleaseInstanceName(listener);
    return nullptr;
  }
  return receiver;
}

void CInstanceReceiver::MainCalled(JavaVM* vm, JNIEnv* env, const CString& mainClass) {
  // The thread object, so that the delivery thread can see main's frame: the call below returns
  // only when main does, and until main's first statement has run the application may not be
  // ready for a handler. Any failure only means delivery without that wait.
  jclass threadClass = env->FindClass("java/lang/Thread");
  jmethodID current =
      threadClass ? env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;")
                  : nullptr;
  jobject thread = current ? env->CallStaticObjectMethod(threadClass, current) : nullptr;
  if (env->ExceptionCheck()) env->ExceptionClear();
  if (thread) {
    mainThread_ = env->NewGlobalRef(thread);
    env->DeleteLocalRef(thread);
  }
  if (threadClass) env->DeleteLocalRef(threadClass);
  mainClass_ = mainClass;
  mainClass_.Replace('/', '.');
  monitor_.Enter();
  vm_ = vm;
  monitor_.Notify();
  monitor_.Leave();
}

void CInstanceReceiver::MainReturned() { mainReturned_ = true; }

bool CInstanceReceiver::MainOnStack(JNIEnv* env, jmethodID getStackTrace, jmethodID getClassName,
                                    jmethodID getMethodName) {
  jobjectArray frames =
      static_cast<jobjectArray>(env->CallObjectMethod(mainThread_, getStackTrace));
  if (!frames || env->ExceptionCheck()) {
    env->ExceptionClear();
    return true;  // cannot tell: do not hold the handler forever
  }
  bool found = false;
  const jsize count = env->GetArrayLength(frames);
  for (jsize i = 0; i < count && !found; ++i) {
    jobject frame = env->GetObjectArrayElement(frames, i);
    jstring method =
        frame ? static_cast<jstring>(env->CallObjectMethod(frame, getMethodName)) : nullptr;
    jstring owner =
        method ? static_cast<jstring>(env->CallObjectMethod(frame, getClassName)) : nullptr;
    if (owner) {
      const char* methodText = env->GetStringUTFChars(method, nullptr);
      const char* ownerText = env->GetStringUTFChars(owner, nullptr);
      found = methodText && ownerText && std::strcmp(methodText, "main") == 0 &&
              std::strcmp(ownerText, mainClass_.GetString()) == 0;
      if (methodText) env->ReleaseStringUTFChars(method, methodText);
      if (ownerText) env->ReleaseStringUTFChars(owner, ownerText);
    }
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      found = true;
    }
    for (jobject made : {static_cast<jobject>(owner), static_cast<jobject>(method), frame}) {
      if (made) env->DeleteLocalRef(made);
    }
  }
  env->DeleteLocalRef(frames);
  return found;
}

void CInstanceReceiver::WaitForMainEntered(JNIEnv* env) {
  if (!mainThread_) return;
  jclass threadClass = env->FindClass("java/lang/Thread");
  jclass frameClass = threadClass ? env->FindClass("java/lang/StackTraceElement") : nullptr;
  jmethodID getStackTrace = frameClass ? env->GetMethodID(threadClass, "getStackTrace",
                                                          "()[Ljava/lang/StackTraceElement;")
                                       : nullptr;
  jmethodID getClassName =
      getStackTrace ? env->GetMethodID(frameClass, "getClassName", "()Ljava/lang/String;")
                    : nullptr;
  jmethodID getMethodName =
      getClassName ? env->GetMethodID(frameClass, "getMethodName", "()Ljava/lang/String;")
                   : nullptr;
  if (env->ExceptionCheck()) env->ExceptionClear();
  // Until main's frame shows on its thread, or main has returned already.
  while (getMethodName && !mainReturned_ &&
         !MainOnStack(env, getStackTrace, getClassName, getMethodName)) {
    platform::SleepMilliseconds(5);
  }
  if (frameClass) env->DeleteLocalRef(frameClass);
  if (threadClass) env->DeleteLocalRef(threadClass);
}

void CInstanceReceiver::Release() { platform::ReleaseInstanceName(listener_); }

void CInstanceReceiver::Listen(void* self) {
  CInstanceReceiver* receiver = static_cast<CInstanceReceiver*>(self);
  // Ends when the name is released (a restart) or the listener fails.
  while (platform::InstanceChannel* channel =
             platform::AcceptInstanceConnection(receiver->listener_)) {
    receiver->Receive(channel);
    platform::CloseChannel(channel);
  }
}

void CInstanceReceiver::Receive(platform::InstanceChannel* channel) {
  // A later launch that stalls is given up after the same time it gives the owner.
  const long deadline = platform::MonotonicMilliseconds() + kInstanceTimeoutMs;
  std::string greeting(kGreeting, sizeof kGreeting);
  PutWord(greeting, static_cast<uint32_t>(platform::CurrentProcessId()));
  unsigned char size[4];
  if (!platform::WriteChannel(channel, greeting.data(), greeting.size(), TimeLeft(deadline)) ||
      !platform::ReadChannel(channel, size, sizeof size, TimeLeft(deadline))) {
    return;
  }
  const uint32_t length = GetWord(size);
  if (length > kMaximumMessage) return;
  std::string message(length, '\0');
  InstanceHandover item;
  if (!platform::ReadChannel(channel, &message[0], length, TimeLeft(deadline)) ||
      !DecodeHandover(message, item)) {
    return;
  }
  // Queued before the answer: a later launch that has its answer may rely on its place in line.
  monitor_.Enter();
  queue_.push_back(item);
  monitor_.Notify();
  monitor_.Leave();
  platform::WriteChannel(channel, &kReceived, 1, TimeLeft(deadline));
}

void CInstanceReceiver::Deliver(void* self) {
  CInstanceReceiver* receiver = static_cast<CInstanceReceiver*>(self);
  receiver->monitor_.Enter();
  while (!receiver->vm_) receiver->monitor_.Wait();
  JavaVM* vm = receiver->vm_;
  receiver->monitor_.Leave();

  // A daemon thread: the VM's end never waits for it.
  JNIEnv* env = nullptr;
  if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != 0) return;
  receiver->WaitForMainEntered(env);
  jclass handlerClass = nullptr;
  jmethodID handler = nullptr;
  const int dot = receiver->handler_.ReverseFind('.');
  if (dot > 0) {
    CString className = receiver->handler_.Left(dot);
    className.Replace('.', '/');
    // Found through the system class loader, which loaded the main class.
    handlerClass = env->FindClass(className.GetString());
    if (handlerClass) {
      handler = env->GetStaticMethodID(handlerClass, receiver->handler_.Mid(dot + 1).GetString(),
                                       "(Ljava/lang/String;[Ljava/lang/String;)V");
    }
    if (env->ExceptionCheck()) env->ExceptionClear();
  }
  if (!handler) {
    LogApplicationNote(receiver->handler_.IsEmpty()
                           ? CString("no Instance Handler: later launches' arguments are dropped")
                           : "Instance Handler " + receiver->handler_ +
                                 " not found: later launches' arguments are dropped");
  }
  for (;;) {
    receiver->monitor_.Enter();
    while (receiver->queue_.empty()) receiver->monitor_.Wait();
    const InstanceHandover item = receiver->queue_.front();
    receiver->queue_.erase(receiver->queue_.begin());
    receiver->monitor_.Leave();
    if (handler) {
      receiver->Hand(env, handlerClass, handler, item);
    } else {
      // Nothing to give the arguments to: the running window is what the user asked for.
      platform::BringApplicationWindowToFront();
    }
  }
}

namespace {

// A Java string from UTF-8 bytes, by the String constructor with the UTF-8 charset: the VM's own
// UTF-8 functions take its modified form, which differs for zero bytes and characters beyond the
// 16-bit range. Null (an exception may be pending) when it cannot be made.
jstring NewUtf8String(JNIEnv* env, jclass stringClass, jmethodID fromBytes, jobject utf8,
                      const std::string& text) {
  const jsize length = static_cast<jsize>(text.size());
  jbyteArray bytes = env->NewByteArray(length);
  if (!bytes) return nullptr;
  env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text.data()));
  jstring result = nullptr;
  if (!env->ExceptionCheck()) {
    result = static_cast<jstring>(env->NewObject(stringClass, fromBytes, bytes, utf8));
  }
  env->DeleteLocalRef(bytes);
  return result;
}

// The UTF-8 charset object; null (an exception may be pending) when it cannot be had.
jobject Utf8Charset(JNIEnv* env) {
  jclass charsetClass = env->FindClass("java/nio/charset/Charset");
  if (!charsetClass) return nullptr;
  jmethodID forName = env->GetStaticMethodID(charsetClass, "forName",
                                             "(Ljava/lang/String;)Ljava/nio/charset/Charset;");
  jstring name = forName ? env->NewStringUTF("UTF-8") : nullptr;
  jobject charset = name ? env->CallStaticObjectMethod(charsetClass, forName, name) : nullptr;
  if (name) env->DeleteLocalRef(name);
  env->DeleteLocalRef(charsetClass);
  return charset;
}

}  // namespace

// The thread stays attached for the rest of the process and never returns to Java, so each local
// reference made here is deleted here.
void CInstanceReceiver::Hand(JNIEnv* env, jclass handlerClass, jmethodID handler,
                             const InstanceHandover& item) {
  jclass stringClass = env->FindClass("java/lang/String");
  jmethodID fromBytes =
      stringClass ? env->GetMethodID(stringClass, "<init>", "([BLjava/nio/charset/Charset;)V")
                  : nullptr;
  jobject utf8 = fromBytes ? Utf8Charset(env) : nullptr;
  jstring folder = utf8 ? NewUtf8String(env, stringClass, fromBytes, utf8, item.folder) : nullptr;
  jobjectArray arguments =
      folder ? env->NewObjectArray(static_cast<jsize>(item.arguments.size()), stringClass, nullptr)
             : nullptr;
  bool complete = arguments != nullptr;
  for (size_t i = 0; complete && i < item.arguments.size(); ++i) {
    jstring argument = NewUtf8String(env, stringClass, fromBytes, utf8, item.arguments[i]);
    complete = argument != nullptr;
    if (complete) {
      env->SetObjectArrayElement(arguments, static_cast<jsize>(i), argument);
      env->DeleteLocalRef(argument);
    }
  }
  if (complete) env->CallStaticVoidMethod(handlerClass, handler, folder, arguments);
  // The handler's failure is the application's to see, and ends nothing here.
  if (env->ExceptionCheck()) env->ExceptionDescribe();
  for (jobject made : {static_cast<jobject>(arguments), static_cast<jobject>(folder), utf8,
                       static_cast<jobject>(stringClass)}) {
    if (made) env->DeleteLocalRef(made);
  }
}

bool CJavaLauncher::ClaimSingleInstance() {
  const CString& name = application.singleInstance;
  if (name.IsEmpty()) return true;
  InstanceHandover handover;
  handover.folder = platform::NativeToUtf8(application.startFolder);
  for (int i = 0; i < arguments.GetSize(); ++i) {
    handover.arguments.push_back(platform::NativeToUtf8(arguments[i]));
  }
  const std::string message = EncodeHandover(handover);
  // The owner may be starting (it has the name but does not listen yet) or ending (it listens no
  // more but still has the name): both pass, so the claim and the connection are tried again in
  // turn until the time is up.
  const long deadline = platform::MonotonicMilliseconds() + kInstanceTimeoutMs;
  for (;;) {
    platform::InstanceChannel* listener = nullptr;
    const platform::InstanceClaim claim = platform::ClaimInstanceName(name.GetString(), listener);
    if (claim == platform::InstanceClaim::kOwner) {
      instanceReceiver = CInstanceReceiver::Start(listener, application.instanceHandler);
      return true;
    }
    if (claim == platform::InstanceClaim::kFailed) return true;
    if (platform::InstanceChannel* channel = platform::ConnectInstance(name.GetString())) {
      const bool handed = HandOver(channel, message, deadline);
      platform::CloseChannel(channel);
      if (handed) {
        LogApplicationNote("handed over to the running instance of " + name);
        application.handedOver = true;
        return true;
      }
    }
    if (TimeLeft(deadline) <= 20) {
      LogApplicationNote("the running instance of " + name +
                         " could not be reached in 10 s: starting on its own");
      return true;
    }
    platform::SleepMilliseconds(20);
  }
}
