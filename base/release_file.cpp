// The `release` file that every runtime since Java 8 has in its home: its JAVA_VERSION.
#include "base/release_file.h"

namespace {

std::string StripQuotes(std::string value) {
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::string ReadReleaseVersion(const std::string& text) {
  // Line by line without a stream: this runs once for every runtime a search lists.
  static const char kKey[] = "JAVA_VERSION=";
  const size_t keyLength = sizeof kKey - 1;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start >= keyLength && text.compare(start, keyLength, kKey) == 0) {
      return StripQuotes(text.substr(start + keyLength, end - start - keyLength));
    }
    start = end + 1;
  }
  return std::string();
}
