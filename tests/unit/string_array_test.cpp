// Tests of CStringArray and SplitString.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/string_array.h"

namespace {

// Empty pieces at either end or between two separators are kept, blanks are never trimmed, and an
// empty text gives one empty piece.
TEST(SplitString, KeepsEveryPiece) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"1.5;1.4", {"1.5", "1.4"}},
      {"1.5;", {"1.5", ""}},
      {";1.5", {"", "1.5"}},
      {"1.5;;1.4", {"1.5", "", "1.4"}},
      {"1.5; 1.4", {"1.5", " 1.4"}},
      {"1.5", {"1.5"}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    CStringArray pieces;
    // The stale entry must be gone afterwards, so SplitString replaces what the array held rather
    // than appending.
    pieces.Add("stale");
    SplitString(pieces, c.text, ";");
    std::vector<std::string> got;
    for (int i = 0; i < pieces.GetSize(); ++i) got.emplace_back(pieces[i].GetString());
    EXPECT_EQ(got, c.pieces) << c.text;
  }
}

}  // namespace
