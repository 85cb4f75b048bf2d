// The message formatter: the result equals a plain reading of the format, and the launcher's own
// message formats never give an empty text whatever is inserted.
#include <string>

#include "base/format.h"
#include "check.h"

namespace {

// Reads the format plainly: "%s" inserts the text, "%d" the number's digits (nothing when number
// is null), "%" before any other character gives that character, and a lone "%" at the end is
// dropped. For example, "a%%b%" gives "a%b".
std::string Expected(const std::string& format, const std::string& text, const char* number) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
    } else if (i + 1 < format.size()) {
      const char conversion = format[++i];
      if (conversion == 's') {
        out += text;
      } else if (conversion == 'd') {
        if (number) out += number;
      } else {
        out += conversion;
      }
    }
  }
  return out;
}

// The formats the launcher reports with (its messages and the version-range texts).
const char* const kLauncherFormats[] = {
    "COM error: %s (errno = %d).\n",
    "Windows exception: %s (errno = %d).\n",
    "JNI exception: %s.\n",
    ("Java Runtime Environment (JRE) not found. Please download and install JRE (%s) from: \n"
     "https://www.java.com/download/"),
    "Java Virtual Machine (JVM) not found in JRE directory %s. Please reinstall JRE.",
    "Failed to load Java VM library: %s (errno = %d).\n",
    "Failed to load Main Class: %s.\n",
    "Could not find the main class %s.\n",
    "minimum %s",
    "maximum %s",
    "version %s is required",
    "between %s and ",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Four bytes of number, then the format, a newline, and the inserted text.
  int number = 0;
  // An input shorter than four bytes keeps the number 0 and is all format and text.
  if (size >= 4) {
    // Little-endian: data[0] gives the lowest byte, so the bytes 01 00 00 00 give 1.
    number = static_cast<int>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                              static_cast<uint32_t>(data[2]) << 16 |
                              static_cast<uint32_t>(data[3]) << 24);
    data += 4;
    size -= 4;
  }
  std::string parts[2];
  // CText cuts the input at its first zero byte; the format runs up to the first newline, and the
  // text takes the rest, later newlines included.
  fuzz::SplitInput(fuzz::CText(data, size), 2, parts);
  const std::string& format = parts[0];
  const std::string& text = parts[1];
  const std::string digits = std::to_string(number);

  // Called without a number, the formatter is expected to put nothing where "%d" stands.
  const CString withText = FormatMessageText(format.c_str(), text.c_str());
  FUZZ_CHECK(std::string(withText.GetString(), static_cast<size_t>(withText.GetLength())) ==
             Expected(format, text, nullptr));
  const CString withNumber = FormatMessageText(format.c_str(), text.c_str(), number);
  FUZZ_CHECK(std::string(withNumber.GetString(), static_cast<size_t>(withNumber.GetLength())) ==
             Expected(format, text, digits.c_str()));
  // A null text is expected to insert nothing, as an empty one would.
  const CString withoutText = FormatMessageText(format.c_str(), nullptr, number);
  FUZZ_CHECK(std::string(withoutText.GetString()) == Expected(format, "", digits.c_str()));

  // Each launcher format holds literal words and one "%s", so the message can never be empty and
  // must contain the inserted text.
  for (const char* launcherFormat : kLauncherFormats) {
    const CString message = FormatMessageText(launcherFormat, text.c_str(), number);
    FUZZ_CHECK(!message.IsEmpty());
    FUZZ_CHECK(message.Find(CString(text.c_str())) >= 0);
  }
  return 0;
}
