// The `release` file of an installed runtime: only a line starting with JAVA_VERSION= counts, the
// first one wins, and line ends of either kind give the same version.
#include <string>

#include "check.h"
#include "base/release_file.h"

namespace {

bool HasVersionLine(const std::string& text) {
  const std::string key = "JAVA_VERSION=";
  for (size_t start = 0; start < text.size();) {
    if (text.compare(start, key.size(), key) == 0) return true;
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string version = ReadReleaseVersion(text);
  const bool hasLine = HasVersionLine(text);

  FUZZ_CHECK(version.find('\n') == std::string::npos);
  FUZZ_CHECK(hasLine || version.empty());
  FUZZ_CHECK(text.find(version) != std::string::npos);

  FUZZ_CHECK(ReadReleaseVersion("IMPLEMENTOR=\"x\"\n" + text) == version);
  FUZZ_CHECK(ReadReleaseVersion(ReplaceAll(text, "\n", "\r\n")) == version);
  const std::string appended = ReadReleaseVersion(text + "\nJAVA_VERSION=\"appended\"\n");
  FUZZ_CHECK(appended == (hasLine ? version : "appended"));
  return 0;
}
