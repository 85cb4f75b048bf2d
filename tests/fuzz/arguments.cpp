// Command lines and VM parameters: the pieces must be exactly what the splitting rule cuts, and the
// command-line split must equal tokenizing the trimmed line without its first piece.
#include <clocale>
#include <string>
#include <vector>

#include "check.h"
#include "launcher/arguments.h"

namespace {

struct Piece {
  std::string text;
  bool quoted;
};

// The splitting rule written out on plain bytes. Under UTF-8 the blank and the double quote never
// occur inside a multi-byte character, so stepping by bytes finds the same positions.
std::vector<Piece> ExpectedPieces(const std::string& text) {
  std::vector<Piece> pieces;
  size_t p = 0;
  if (text.empty()) return pieces;
  for (;;) {
    if (text[p] == '"') {
      const size_t close = text.find('"', p + 1);
      if (close == std::string::npos) {
        pieces.push_back({text.substr(p + 1), true});
        return pieces;
      }
      pieces.push_back({text.substr(p + 1, close - p - 1), true});
      p = close + 1;
    } else {
      const size_t blank = text.find(' ', p);
      pieces.push_back(
          {text.substr(p, blank == std::string::npos ? std::string::npos : blank - p), false});
      if (blank == std::string::npos) return pieces;
      p = blank;
    }
    while (p < text.size() && text[p] == ' ') ++p;
    if (p == text.size()) return pieces;
  }
}

bool IsTrimmedSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char kSentinel[] = "already there";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The launcher follows the system locale; UTF-8 makes the character stepping matter.
  std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::CText(data, size);

  CStringArray pieces;
  pieces.Add(kSentinel);
  TokenizeArguments(CString(text.c_str(), static_cast<int>(text.size())), pieces);
  const std::vector<Piece> expected = ExpectedPieces(text);
  FUZZ_CHECK(pieces.GetSize() == static_cast<int>(expected.size()) + 1);
  FUZZ_CHECK(pieces[0] == kSentinel);
  for (size_t i = 0; i < expected.size(); ++i) {
    const CString& piece = pieces[static_cast<int>(i) + 1];
    FUZZ_CHECK(std::string(piece.GetString(), static_cast<size_t>(piece.GetLength())) ==
               expected[i].text);
    // A blank survives only inside quotes; an unquoted piece is empty only for a leading blank.
    FUZZ_CHECK(expected[i].quoted || piece.FindChar(' ') < 0);
    FUZZ_CHECK(expected[i].quoted || !piece.IsEmpty() || (i == 0 && text[0] == ' '));
  }

  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsTrimmedSpace(text[begin])) ++begin;
  while (end > begin && IsTrimmedSpace(text[end - 1])) --end;
  std::vector<Piece> expectedArguments = ExpectedPieces(text.substr(begin, end - begin));
  if (!expectedArguments.empty()) expectedArguments.erase(expectedArguments.begin());

  CStringArray arguments;
  arguments.Add(kSentinel);
  SplitCommandLine(CString(text.c_str(), static_cast<int>(text.size())), arguments);
  FUZZ_CHECK(arguments.GetSize() == static_cast<int>(expectedArguments.size()) + 1);
  FUZZ_CHECK(arguments[0] == kSentinel);
  for (size_t i = 0; i < expectedArguments.size(); ++i) {
    FUZZ_CHECK(arguments[static_cast<int>(i) + 1] == expectedArguments[i].text.c_str());
  }
  return 0;
}
