// The settings file reader on POSIX systems: what GetPrivateProfileStringA answers on Windows.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/internal.h"

namespace platform {

namespace {

bool ReadWholeFile(const char* path, std::string& text) {
  // Plain reads: the file is read again for every value, and setting up a stream costs more than
  // reading a small settings file.
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(file, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(file);
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool NamesMatch(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

}  // namespace

bool posix::FindIniValue(const std::string& text, const char* section, const char* key,
                         std::string& value) {
  size_t pos = 0;
  // A UTF-8 byte-order mark is not part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  bool inSection = false;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      const std::string name = Trim(line.substr(1, close == std::string::npos ? close : close - 1));
      inSection = NamesMatch(name, section);
      continue;
    }
    if (!inSection) continue;
    // A line without "=" is a key without a value, as the Windows reader has it: it still counts
    // as the first match of its name.
    const size_t equals = line.find('=');
    if (!NamesMatch(Trim(line.substr(0, equals)), key)) continue;
    value = equals == std::string::npos ? std::string() : Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
      value = value.substr(1, value.size() - 2);
    }
    // The value is C text from here on: a zero byte ends it.
    value.resize(std::strlen(value.c_str()));
    return true;
  }
  return false;
}

unsigned long ReadProfileString(const char* file, const char* section, const char* key,
                                char* buffer, unsigned long size) {
  if (size == 0) return 0;
  std::string text;
  std::string value;
  if (!ReadWholeFile(file, text) || !posix::FindIniValue(text, section, key, value)) value.clear();
  const unsigned long copied = value.size() < size ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), copied);
  buffer[copied] = '\0';
  return copied;
}

}  // namespace platform
