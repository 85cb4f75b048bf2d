// The INI reader of the Linux build. Besides not crashing, its answer must not change under edits
// that keep the meaning of the file: other line ends, a byte-order mark, a leading comment, other
// letter case in the names asked for, and a later duplicate of the key.
#include <algorithm>
#include <cstring>
#include <string>

#include "check.h"
#include "platform/posix/internal.h"

namespace {

struct Answer {
  bool found;
  std::string value;
  bool operator==(const Answer& other) const {
    return found == other.found && value == other.value;
  }
};

Answer Ask(const std::string& text, const std::string& section, const std::string& key) {
  Answer answer{false, "unchanged"};
  answer.found = platform::posix::FindIniValue(text, section.c_str(), key.c_str(), answer.value);
  if (!answer.found) FUZZ_CHECK(answer.value == "unchanged");
  return answer;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A name as a settings file can spell it: no line end, no zero byte, no blank at either end, and
// nothing that would end a section header or a key early.
std::string CleanName(std::string name, const char* forbidden) {
  name.erase(std::remove_if(name.begin(), name.end(),
                            [&](char c) { return c == '\0' || std::strchr(forbidden, c); }),
             name.end());
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return name;
}

std::string SwapCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

const char kBom[] = "\xEF\xBB\xBF";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // First line: the section; second line: the key; the rest is the file, zero bytes included.
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  fuzz::SplitInput(input, 3, parts);
  const std::string section = CleanName(parts[0], "\r\n]");
  std::string key = CleanName(parts[1], "\r\n=");
  // A key line must not read as a comment or a section header.
  while (!key.empty() && (key[0] == ';' || key[0] == '[' || key[0] == ' ' || key[0] == '\t')) {
    key.erase(0, 1);
  }
  const std::string& text = parts[2];

  const Answer answer = Ask(text, section, key);
  if (answer.found) {
    FUZZ_CHECK(answer.value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    FUZZ_CHECK(text.find(answer.value) != std::string::npos);
  }

  // Any mixture of CR, LF and CRLF ends lines alike; the empty lines that the change may add or
  // remove are skipped anyway.
  const std::string lf = ReplaceAll(text, "\r", "\n");
  FUZZ_CHECK(Ask(lf, section, key) == answer);
  FUZZ_CHECK(Ask(ReplaceAll(lf, "\n", "\r"), section, key) == answer);
  FUZZ_CHECK(Ask(ReplaceAll(lf, "\n", "\r\n"), section, key) == answer);

  FUZZ_CHECK(Ask(text, SwapCase(section), SwapCase(key)) == answer);

  const bool hasBom = text.compare(0, 3, kBom) == 0;
  const std::string body = hasBom ? text.substr(3) : text;
  if (!hasBom) FUZZ_CHECK(Ask(kBom + text, section, key) == answer);
  FUZZ_CHECK(Ask(std::string(hasBom ? kBom : "") + "; comment\n" + body, section, key) == answer);

  // The first matching key wins, across repeated sections of the same name.
  const Answer withDuplicate =
      Ask(text + "\n[" + section + "]\n" + key + "=appended value", section, key);
  FUZZ_CHECK(withDuplicate == (answer.found ? answer : Answer{true, "appended value"}));
  return 0;
}
