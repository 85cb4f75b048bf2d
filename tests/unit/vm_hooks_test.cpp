// The VM hooks: what is kept while the VM is created, the exit listeners, and the VM's words in a
// message.
#include "vm/vm_hooks.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using PrintHook = jint(JNICALL*)(FILE*, const char*, va_list);
using ExitHook = void(JNICALL*)(jint);

// The hook the launcher gives the VM under `name`.
void* Hook(const char* name) {
  // The options are built fresh on each call and searched by optionString; the hook is the pointer
  // carried in extraInfo.
  std::vector<JavaVMOption> options;
  AppendVmHookOptions(options);
  for (const JavaVMOption& option : options) {
    if (std::string(option.optionString) == name) return option.extraInfo;
  }
  return nullptr;
}

// Prints through the hook as the VM does.
void VmPrint(FILE* stream, const char* format, ...) {
  // Passes the variable arguments on as a va_list, as the VM does when it calls a vfprintf hook.
  va_list args;
  va_start(args, format);
  reinterpret_cast<PrintHook>(Hook("vfprintf"))(stream, format, args);
  va_end(args);
}

std::string StreamText(FILE* stream) {
  // Flushes and rewinds the stream so that everything written so far is read back from the start.
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(VmHooks, AreTheThreeOptionsInOrder) {
  std::vector<JavaVMOption> options;
  AppendVmHookOptions(options);
  ASSERT_EQ(options.size(), 3u);
  EXPECT_STREQ(options[0].optionString, "vfprintf");
  EXPECT_STREQ(options[1].optionString, "exit");
  EXPECT_STREQ(options[2].optionString, "abort");
  // Each of the three options must carry a function for the VM to call.
  for (const JavaVMOption& option : options) EXPECT_NE(option.extraInfo, nullptr);
}

TEST(VmHooks, KeepWhatIsPrintedDuringCreationOnlyAndPassItOn) {
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  VmPrint(stream, "before %d\n", 1);
  // Only text printed between BeginVmCreation and EndVmCreation is kept, while every print still
  // reaches the stream, before and after included.
  BeginVmCreation(nullptr, nullptr);
  VmPrint(stream, "Unrecognized VM option '%s'\n", "Foo");
  VmPrint(stream, "%s", "second");
  CString kept;
  EndVmCreation(kept);
  VmPrint(stream, "after\n");
  EXPECT_STREQ(kept.GetString(), "Unrecognized VM option 'Foo'\nsecond");
  EXPECT_EQ(StreamText(stream),
            "before 1\nUnrecognized VM option 'Foo'\nsecond"
            "after\n");
  std::fclose(stream);

  // A new creation starts from nothing.
  BeginVmCreation(nullptr, nullptr);
  // The earlier text must not carry over into this creation.
  EndVmCreation(kept);
  EXPECT_TRUE(kept.IsEmpty());
}

TEST(VmHooks, KeepNoMoreThanTheLimitButPassEverythingOn) {
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  const std::string line(1000, 'x');
  BeginVmCreation(nullptr, nullptr);
  for (int i = 0; i < 10; ++i) VmPrint(stream, "%s\n", line.c_str());
  CString kept;
  EndVmCreation(kept);
  // Ten lines of 1001 bytes each make 10010 bytes, and all of them reach the stream; only the
  // first kVmSaidLimit bytes are kept, in the same order.
  EXPECT_EQ(kept.GetLength(), kVmSaidLimit);
  EXPECT_EQ(std::string(kept.GetString()), std::string(StreamText(stream), 0, kVmSaidLimit));
  EXPECT_EQ(StreamText(stream).size(), 10 * 1001u);
  std::fclose(stream);
}

// Each entry is the listener's context text followed by the exit code it heard.
std::vector<std::string> g_heard;
void Listener(int code, void* context) {
  g_heard.push_back(static_cast<const char*>(context) + std::to_string(code));
}

TEST(VmHooks, ExitListenersHearTheCodeInRegistrationOrder) {
  AddVmExitListener(&Listener, const_cast<char*>("first "));
  AddVmExitListener(&Listener, const_cast<char*>("second "));
  // Calling the exit hook with 7 runs both listeners in the order they were added.
  reinterpret_cast<ExitHook>(Hook("exit"))(7);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"first 7", "second 7"}));
}

// Blank-only output leaves the message alone; otherwise the output, trimmed at both ends, follows
// a blank line, the message gains a missing line feed, and more than twenty lines are cut to the
// first twenty and "...".
TEST(AppendVmWords, FollowsTheMessageTrimmedAndCut) {
  std::string many;
  for (int i = 1; i <= 25; ++i) many += "line " + std::to_string(i) + "\n";
  std::string first20;
  for (int i = 1; i <= 20; ++i) first20 += "line " + std::to_string(i) + "\n";
  const struct {
    const char* message;
    std::string vmSaid;
    std::string expected;
    const char* why;
  } cases[] = {
      {"Failed.\n", "", "Failed.\n", "nothing said: the message alone"},
      {"Failed.\n", " \r\n\t\n", "Failed.\n", "only blanks: the message alone"},
      {"Failed.\n", "\n  Unrecognized VM option 'Foo'\r\nDid you mean?\n\n",
       "Failed.\n\nUnrecognized VM option 'Foo'\r\nDid you mean?\n", "trimmed at both ends"},
      {"Failed.", "why", "Failed.\n\nwhy\n", "a message without its line feed gets one"},
      {"Failed.\n", many, "Failed.\n\n" + first20 + "...\n", "long: its first lines"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(AppendVmWords(c.message, c.vmSaid.c_str()).GetString()), c.expected)
        << c.why;
  }
}

}  // namespace
