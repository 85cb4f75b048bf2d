// Splitting at a separator ("Preferred versions" at ";"): joining the pieces with the separator
// gives the text back, and no piece holds a separator that the split should have cut at.
#include <clocale>
#include <string>

#include "check.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first line is the separator (often empty or one byte), the rest the text.
  std::string parts[2];
  fuzz::SplitInput(fuzz::CText(data, size), 2, parts);
  const std::string& separator = parts[0];
  const std::string& text = parts[1];

  CStringArray pieces;
  pieces.Add("left over from before");
  SplitString(pieces, CString(text.c_str()), CString(separator.c_str()));
  FUZZ_CHECK(pieces.GetSize() >= 1);

  std::string joined;
  for (int i = 0; i < pieces.GetSize(); ++i) {
    if (i > 0) joined += separator;
    joined += pieces[i].GetString();
  }
  FUZZ_CHECK(joined == text);

  if (separator.empty()) {
    FUZZ_CHECK(pieces.GetSize() == 1);
    return 0;
  }
  // A separator starting with an ASCII byte always starts at a character boundary, so every
  // occurrence is found: none is left inside a piece.
  if (static_cast<unsigned char>(separator[0]) < 0x80) {
    for (int i = 0; i < pieces.GetSize(); ++i) {
      FUZZ_CHECK(std::string(pieces[i].GetString()).find(separator) == std::string::npos);
    }
  }
  return 0;
}
