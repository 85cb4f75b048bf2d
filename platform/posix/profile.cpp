// The settings file reader on POSIX systems: what GetPrivateProfileStringA answers on Windows.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/internal.h"

namespace platform {

namespace {

void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 text (after its byte-order mark) in UTF-8, the Linux locale's charset, as Windows gives
// it in the ANSI code page. Every character that is not ASCII becomes bytes of 0x80 and above, so
// the line structure the reader sees is the same. A half surrogate becomes U+FFFD; an odd last
// byte is no character.
std::string Utf16ToUtf8(const std::string& text, size_t begin, bool bigEndian) {
  std::string out;
  out.reserve(text.size());
  const size_t units = (text.size() - begin) / 2;
  auto unit = [&](size_t i) -> unsigned long {
    const unsigned char a = static_cast<unsigned char>(text[begin + 2 * i]);
    const unsigned char b = static_cast<unsigned char>(text[begin + 2 * i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (size_t i = 0; i < units; ++i) {
    const unsigned long code = unit(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) < 0xE000) {
      AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (code >= 0xD800 && code < 0xE000) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, code);
    }
  }
  return out;
}

// The blanks trimmed around lines, names and values: ASCII white space and Ctrl-Z (the end-of-file
// mark of old editors). A zero byte is no blank: it cuts names and values only after trimming.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

struct Span {
  const char* begin;
  const char* end;
};

Span Trim(Span span) {
  while (span.begin < span.end && IsBlank(*span.begin)) ++span.begin;
  while (span.end > span.begin && IsBlank(span.end[-1])) --span.end;
  return span;
}

// A stored name matches up to its first zero byte; ASCII letters in any case, other bytes exactly.
bool NameMatches(Span name, const std::string& wanted) {
  const char* zero = static_cast<const char*>(std::memchr(name.begin, '\0', name.end - name.begin));
  if (zero) name.end = zero;
  if (static_cast<size_t>(name.end - name.begin) != wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    char a = name.begin[i];
    char b = wanted[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

std::string TrimmedName(const char* name) {
  const Span span = Trim(Span{name, name + std::strlen(name)});
  return std::string(span.begin, span.end);
}

}  // namespace

bool posix::FindIniValue(const std::string& file, const char* section, const char* key,
                         std::string& value) {
  // Only a UTF-16 byte-order mark names an encoding; anything else is 8-bit text, a UTF-8 mark
  // included: its three bytes are text of the first line.
  std::string decoded;
  const std::string* text = &file;
  if (file.compare(0, 2, "\xFF\xFE") == 0 || file.compare(0, 2, "\xFE\xFF") == 0) {
    decoded = Utf16ToUtf8(file, 2, file[0] == '\xFE');
    text = &decoded;
  }
  const std::string wantedSection = TrimmedName(section);
  const std::string wantedKey = TrimmedName(key);

  // The lines before the first header form a section with an empty name. Only the first section
  // of the name asked for is searched.
  bool inSection = wantedSection.empty();
  const char* const textEnd = text->data() + text->size();
  for (const char* p = text->data(); p < textEnd;) {
    const char* lineEnd = p;
    while (lineEnd < textEnd && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
    const Span line = Trim(Span{p, lineEnd});
    p = lineEnd < textEnd ? lineEnd + 1 : lineEnd;
    if (line.begin == line.end) continue;

    if (*line.begin == '[') {
      // A header runs to the line's last "]"; without one the line is a key line.
      const char* close = line.end;
      while (close > line.begin && close[-1] != ']') --close;
      if (close > line.begin) {
        if (inSection) return false;
        inSection = NameMatches(Trim(Span{line.begin + 1, close - 1}), wantedSection);
        continue;
      }
    }
    if (!inSection) continue;
    const char* equals =
        static_cast<const char*>(std::memchr(line.begin, '=', line.end - line.begin));
    if (!NameMatches(Trim(Span{line.begin, equals ? equals : line.end}), wantedKey)) continue;
    // A line without "=" is the key with no value: the first match still, read as empty.
    if (!equals) {
      value.clear();
      return true;
    }
    const Span rest = Trim(Span{equals + 1, line.end});
    value.assign(rest.begin, rest.end);
    // The value is C text from here on: a zero byte ends it, before the quotes are looked at.
    value.resize(std::strlen(value.c_str()));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
      value = value.substr(1, value.size() - 2);
    }
    return true;
  }
  return false;
}

unsigned long ReadProfileString(const char* file, const char* section, const char* key,
                                char* buffer, unsigned long size) {
  if (size == 0) return 0;
  std::string text;
  std::string value;
  if (!ReadFileBytes(file, text) || !posix::FindIniValue(text, section, key, value)) value.clear();
  const unsigned long copied = value.size() < size ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), copied);
  buffer[copied] = '\0';
  return copied;
}

}  // namespace platform
