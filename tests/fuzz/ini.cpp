// The INI reader of the Linux build. Besides not crashing, its answer must not change under edits
// that keep the meaning of the file: other line ends, a UTF-8 mark on a line of its own, a leading
// comment-like line, trailing blanks, other letter case in the names asked for, the same text in
// UTF-16 of either byte order, and a later duplicate of the key; a section put first is the one
// read.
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

bool IsUtf16(const std::string& text) {
  return text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0;
}

// Each byte as the character of the same number (Latin-1): in UTF-16 with a mark, or in UTF-8.
std::string Widen(const std::string& text, bool bigEndian) {
  std::string wide = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    wide += bigEndian ? '\0' : c;
    wide += bigEndian ? c : '\0';
  }
  return wide;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t j = 1; j < length; ++j) {
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool IsBlankName(const std::string& name) {
  return name.find_first_not_of(std::string(" \t\n\v\f\r\x1a")) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // First line: the section; second line: the key; the rest is the file, zero bytes included.
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  fuzz::SplitInput(input, 3, parts);
  const std::string section = CleanName(parts[0], "\r\n]");
  std::string key = CleanName(parts[1], "\r\n=");
  // A key line must not read as a section header, whatever blanks come before its "[".
  while (!key.empty() && std::strchr("[ \t\v\f\x1a", key[0])) key.erase(0, 1);
  const std::string& text = parts[2];

  const Answer answer = Ask(text, section, key);
  const bool wide = IsUtf16(text);
  if (answer.found) {
    FUZZ_CHECK(answer.value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    // From a UTF-16 file the value is UTF-8; from any other, bytes of the file.
    FUZZ_CHECK(wide ? IsValidUtf8(answer.value) : text.find(answer.value) != std::string::npos);
  }

  FUZZ_CHECK(Ask(text, SwapCase(section), SwapCase(key)) == answer);

  // A section put before everything else is the first of its name, the one read.
  if (!IsBlankName(section)) {
    FUZZ_CHECK(Ask("[" + section + "]\n" + key + "=prepended value\n" + text, section, key) ==
               (Answer{true, "prepended value"}));
  }

  // The byte-level edits below would cut UTF-16 characters apart.
  if (wide) return 0;

  // A repeat of the section at the end can only be read when the file has no such section.
  const Answer withDuplicate =
      Ask(text + "\n[" + section + "]\n" + key + "=appended value", section, key);
  if (answer.found) {
    FUZZ_CHECK(withDuplicate == answer);
  } else {
    FUZZ_CHECK(!withDuplicate.found || withDuplicate.value == "appended value");
  }

  // Any mixture of CR, LF and CRLF ends lines alike; the empty lines that the change may add or
  // remove are skipped anyway.
  const std::string lf = ReplaceAll(text, "\r", "\n");
  FUZZ_CHECK(Ask(lf, section, key) == answer);
  FUZZ_CHECK(Ask(ReplaceAll(lf, "\n", "\r"), section, key) == answer);
  FUZZ_CHECK(Ask(ReplaceAll(lf, "\n", "\r\n"), section, key) == answer);

  // A UTF-8 mark is text of the first line; on a line of its own it is a key line before the
  // first header, which only the empty section name reaches. A comment-like line is such a line.
  if (!IsBlankName(section)) {
    FUZZ_CHECK(Ask(kBom + std::string("\n") + text, section, key) == answer);
    FUZZ_CHECK(Ask("; comment\n" + text, section, key) == answer);
  }

  // Trailing blanks of the last line are trimmed, Ctrl-Z and form feed included.
  FUZZ_CHECK(Ask(text + "\x1a\f\v \t", section, key) == answer);

  // The same text in UTF-16 gives the same answer in UTF-8.
  const Answer inUtf8{answer.found, answer.found ? Latin1ToUtf8(answer.value) : "unchanged"};
  for (bool bigEndian : {false, true}) {
    FUZZ_CHECK(Ask(Widen(text, bigEndian), Latin1ToUtf8(section), Latin1ToUtf8(key)) == inUtf8);
  }
  return 0;
}
