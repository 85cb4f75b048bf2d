// jlaunch-check: runs a launcher's own stages up to the JVM library, with a recorder as their
// observer and the error reports captured, and prints the records: what was read, probed and
// chosen and how the launch would end.
#include "tools/check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/format.h"
#include "binary/binary_headers.h"
#include "jre/registered_jre.h"
#include "launcher/arguments.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_record.h"
#include "platform/platform.h"
#include "vm/startup_cache.h"

namespace check {

namespace {

const char kUsage[] =
    "usage: jlaunch-check [--json] LAUNCHER [ARGUMENTS...]\n"
    "Tells how the launcher LAUNCHER, started with ARGUMENTS, would read its settings and choose\n"
    "its Java runtime, and how the launch would end, without starting anything.\n"
    "Exit code: 0 the launch would reach the VM, 1 it would stop with a message, 2 usage error.\n";

void Capture(const CString& text, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(
      std::string(text.GetString(), text.GetLength()));
}

std::string MismatchSentence(const BinaryHeaders& launcher, const BinaryHeaders& library) {
  if (launcher.bits != library.bits && launcher.bits && library.bits) {
    return "this " + std::to_string(launcher.bits) + "-bit launcher cannot load a " +
           std::to_string(library.bits) + "-bit JVM library";
  }
  return "this launcher (" + DescribeBinary(launcher) + ") cannot load a JVM library built for " +
         DescribeBinary(library);
}

bool KnownFormat(const BinaryHeaders& headers) {
  return headers.format == BinaryHeaders::Format::kElf ||
         headers.format == BinaryHeaders::Format::kPe;
}

// The launcher's stages in its order (Prepare's), watched by `recorder`; then the sources the
// launcher did not get to, listed for reference, and the keys it did not read.
void RunStages(CJavaLauncher& launcher, CLaunchRecorder& recorder, int launcherBits,
               std::vector<std::string>& messages) {
  launcher.observer = &recorder;
  CaptureErrorReports(Capture, &messages);
  CString bitmapPath;
  bool shadow = false;
  long waitMs = 0;
  const bool prepared =
      launcher.ReadApplicationSettings() &&
      (launcher.IsSplashSuppressed() || launcher.ReadSplashSettings(bitmapPath, shadow, waitMs)) &&
      launcher.ReadSettings();
  if (prepared) {
    platform::SetRuntimeListingBits(launcherBits);
    // Then the options as the VM would get them: what the chosen runtime, the user and the
    // start-up cache add; the cache as a launch would find it, touching nothing.
    launcher.startupCacheActs = false;
    if (launcher.LocateJre()) launcher.CompleteVmOptions();
    const DecisionRecord& decision = recorder.record.decision;
    int firstUnread = 0;
    if (!decision.explicitPath && !decision.PrivateRuntimeFound()) {
      firstUnread = decision.chosenSource >= 0 ? decision.chosenSource + 1
                                               : platform::RegisteredRuntimeList::SourceCount();
    }
    recorder.consulting = false;
    for (int source = firstUnread; source < platform::RegisteredRuntimeList::SourceCount();
         ++source) {
      const platform::RegisteredRuntimeList list(source);
      CJreEntryArray ignored;
      launcher.ListJreCandidates(list, source, ignored);
    }
  }
  CaptureErrorReports(nullptr, nullptr);
  launcher.observer = nullptr;
  recorder.AddUnreadSettings();
}

// The JVM library's headers against the launcher's, and the outcome.
void JudgeLibrary(const BinaryHeaders& launcherHeaders, const std::vector<std::string>& messages,
                  LaunchRecord& record) {
  OutcomeRecord& outcome = record.outcome;
  if (!messages.empty()) {
    outcome.kind = OutcomeRecord::Kind::kMessage;
    outcome.message = messages.front();
    return;
  }
  const std::string& path = record.decision.jvmLibrary;
  if (path.empty()) {
    // Only a settings path that cannot be formed stops the launcher without a word.
    outcome.kind = OutcomeRecord::Kind::kSilentStop;
    return;
  }
  const BinaryHeaders headers = ReadBinaryHeaders(path);
  LibraryRecord& library = record.library;
  library.machine = DescribeBinary(headers);
  if (KnownFormat(launcherHeaders) && KnownFormat(headers)) {
    library.match = SameMachine(launcherHeaders, headers) ? 1 : 0;
    if (!library.match) library.mismatch = MismatchSentence(launcherHeaders, headers);
  }
  long error = 0;
  std::string reason;
  if (PredictLoadFailure(path, launcherHeaders, headers, library.missingImports, error, reason)) {
    outcome.kind = OutcomeRecord::Kind::kMessage;
    outcome.message =
        FormatMessageText(kJvmLoadFailedFormat, path.c_str(), static_cast<int>(error)).GetString();
    if (!reason.empty()) outcome.message += reason + "\n";
    return;
  }
  outcome.kind = OutcomeRecord::Kind::kReachesVm;
}

}  // namespace

int RunCheck(const std::vector<std::string>& words) {
  bool json = false;
  size_t next = 0;
  for (; next < words.size(); ++next) {
    const std::string& option = words[next];
    if (option == "--json") {
      json = true;
    } else if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (option.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "jlaunch-check: unknown option %s\n%s", option.c_str(), kUsage);
      return 2;
    } else {
      break;
    }
  }
  if (next == words.size()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  CLaunchRecorder recorder;
  CommandRecord& command = recorder.record.command;
  if (!FullLauncherPath(words[next], command.launcher)) {
    std::fprintf(stderr, "jlaunch-check: no launcher at %s\n%s", words[next].c_str(), kUsage);
    return 2;
  }
  const BinaryHeaders launcherHeaders = ReadBinaryHeaders(command.launcher);
  command.machine = DescribeBinary(launcherHeaders);
  command.arguments.assign(words.begin() + static_cast<long>(next) + 1, words.end());

  CJavaLauncher launcher;
  launcher.SetModulePath(command.launcher.c_str());
  for (const std::string& argument : command.arguments) launcher.arguments.Add(argument.c_str());
  command.splashSuppressed = launcher.IsSplashSuppressed();
  std::vector<std::string> messages;
  RunStages(launcher, recorder, launcherHeaders.bits, messages);
  JudgeLibrary(launcherHeaders, messages, recorder.record);

  const std::string out =
      json ? FormatLaunchJson(recorder.record) : FormatLaunchText(recorder.record);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return recorder.record.outcome.kind == OutcomeRecord::Kind::kReachesVm ? 0 : 1;
}

int RunCheck() {
  CStringArray arguments;
  ReadProcessArguments(arguments);
  std::vector<std::string> words;
  for (int i = 0; i < arguments.GetSize(); ++i) {
    words.emplace_back(arguments[i].GetString(), arguments[i].GetLength());
  }
  return RunCheck(words);
}

}  // namespace check
