// Version texts: parsing takes the digit runs (saturating), formatting survives a round trip, and
// the comparison is an order (reflexive, antisymmetric, transitive).
#include <clocale>
#include <cstring>
#include <string>

#include "check.h"
#include "settings/jre_version.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks `version` against the digit runs of `text` read independently.
void CheckParsed(const std::string& text, int32_t fill, const JreVersion& version) {
  int runs = 0;
  for (size_t p = 0; p < text.size() && runs < 4;) {
    if (!IsDigit(text[p])) {
      ++p;
      continue;
    }
    int64_t value = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
      value = value * 10 + (text[p] - '0');
      if (value > INT32_MAX) value = INT32_MAX;
    }
    FUZZ_CHECK(version.components[runs] == value);
    ++runs;
  }
  FUZZ_CHECK(version.componentCount == runs);
  for (int i = runs; i < 4; ++i) FUZZ_CHECK(version.components[i] == (runs == 0 ? 0 : fill));
}

void CheckFormatted(const JreVersion& version) {
  const CString text = FormatVersion(version);
  FUZZ_CHECK(!text.IsEmpty());
  // Dotted decimal: digits in one to four groups, no empty group, no leading zero.
  int groups = 1;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    const bool groupStart = i == 0 || text[i - 1] == '.';
    if (c == '.') {
      FUZZ_CHECK(!groupStart && i + 1 < text.GetLength());
      ++groups;
    } else {
      FUZZ_CHECK(IsDigit(c));
      FUZZ_CHECK(!(groupStart && c == '0' && i + 1 < text.GetLength() && text[i + 1] != '.'));
    }
  }
  FUZZ_CHECK(groups <= 4);

  // Formatting drops the trailing components that are 0 or 65535; reading the text back with a
  // fill equal to all of them gives the same value, and formatting again the same text.
  int last = 3;
  while (last >= 0 && (version.components[last] == 0 || version.components[last] == kMaximumFill)) {
    --last;
  }
  if (last < 0) FUZZ_CHECK(text == "0.0.0.0");
  for (const int32_t fill : {kMinimumFill, kMaximumFill}) {
    bool droppedAreFill = last >= 0 || fill == 0;
    for (int i = last + 1; i < 4; ++i)
      droppedAreFill = droppedAreFill && version.components[i] == fill;
    const JreVersion reread = ParseVersion(text, fill);
    if (droppedAreFill) FUZZ_CHECK(VersionsEqual(reread, version));
    FUZZ_CHECK(FormatVersion(reread) == text);
  }
}

void CheckOrder(const JreVersion& a, const JreVersion& b, const JreVersion& c) {
  const int ab = CompareVersions(a, b);
  const int bc = CompareVersions(b, c);
  const int ac = CompareVersions(a, c);
  FUZZ_CHECK(ab >= -1 && ab <= 1);
  FUZZ_CHECK(CompareVersions(a, a) == 0);
  FUZZ_CHECK(CompareVersions(b, a) == -ab);
  FUZZ_CHECK(VersionsEqual(a, b) == (ab == 0));
  FUZZ_CHECK(std::memcmp(a.components, b.components, sizeof a.components) == 0 || ab != 0);
  if (ab <= 0 && bc <= 0) FUZZ_CHECK(ac <= 0);
  if (ab < 0 && bc <= 0) FUZZ_CHECK(ac < 0);
  if (ab == 0 && bc == 0) FUZZ_CHECK(ac == 0);
}

void CheckPrefix(const JreVersion& candidate, const JreVersion& pattern) {
  FUZZ_CHECK(MatchesVersionPrefix(candidate, candidate));
  bool samePrefix =
      pattern.componentCount > 0 && pattern.componentCount <= candidate.componentCount;
  for (int i = 0; i < pattern.componentCount; ++i) {
    samePrefix = samePrefix && candidate.components[i] == pattern.components[i];
  }
  FUZZ_CHECK(MatchesVersionPrefix(candidate, pattern) ==
             (samePrefix || VersionsEqual(candidate, pattern)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string texts[3];
  fuzz::SplitInput(fuzz::CText(data, size), 3, texts);
  JreVersion versions[3];
  for (int i = 0; i < 3; ++i) {
    // Minimums, registry names and preferred versions fill with 0, maximums with 65535.
    const int32_t fill = i == 1 ? kMaximumFill : kMinimumFill;
    versions[i] = ParseVersion(CString(texts[i].c_str()), fill);
    CheckParsed(texts[i], fill, versions[i]);
    CheckFormatted(versions[i]);
  }
  CheckOrder(versions[0], versions[1], versions[2]);
  CheckOrder(versions[2], versions[0], versions[1]);
  CheckPrefix(versions[0], versions[2]);
  CheckPrefix(versions[2], versions[0]);

  const CString range = DescribeVersionRange(versions[0], versions[1]);
  FUZZ_CHECK(!range.IsEmpty());
  if (!IsUnboundedVersion(versions[0])) FUZZ_CHECK(range.Find(FormatVersion(versions[0])) >= 0);
  if (!IsUnboundedVersion(versions[1])) FUZZ_CHECK(range.Find(FormatVersion(versions[1])) >= 0);
  return 0;
}
