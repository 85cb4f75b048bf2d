// JreVersion: four version components parsed from text, compared, matched and formatted.
#include "settings/jre_version.h"

#include "base/format.h"
#include "launcher/java_launcher.h"
#include "platform/platform.h"
#include "base/text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

JreVersion ParseVersion(const CString& text, int32_t fill) {
  JreVersion version;
  const char* p = text.GetString();
  const char* end = p + text.GetLength();
  while (version.componentCount < 4) {
    while (p < end && !IsDigit(*p)) p = text::NextChar(p);
    if (p == end) break;
    int64_t value = 0;
    for (; p < end && IsDigit(*p); ++p) {
      value = value * 10 + (*p - '0');
      if (value > INT32_MAX) value = INT32_MAX;  // saturate: the rest of the run cannot lower it
    }
    version.components[version.componentCount++] = static_cast<int32_t>(value);
  }
  // A text without digits keeps count 0 and all zeros, which IsUnboundedVersion treats as no
  // bound; otherwise the missing components take `fill`, so "1.4" with kMaximumFill becomes
  // 1.4.65535.65535.
  if (version.componentCount > 0) {
    for (int i = version.componentCount; i < 4; ++i) version.components[i] = fill;
  }
  return version;
}

CString FormatVersion(const JreVersion& version) {
  int last = 3;
  while (last >= 0 && (version.components[last] == 0 || version.components[last] == kMaximumFill)) {
    --last;
  }
  if (last < 0) return CString("0.0.0.0");
  CString text;
  for (int i = 0; i <= last; ++i) {
    if (i > 0) text += '.';
    char digits[kDecimalIntSize];
    text += FormatDecimal(version.components[i], digits);
  }
  return text;
}

CString FormatFullVersion(const JreVersion& version) {
  CString text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    char digits[kDecimalIntSize];
    text += FormatDecimal(version.components[i], digits);
  }
  return text;
}

int CompareVersions(const JreVersion& a, const JreVersion& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.components[i] < b.components[i]) return -1;
    if (a.components[i] > b.components[i]) return 1;
  }
  return 0;
}

bool VersionsEqual(const JreVersion& a, const JreVersion& b) { return CompareVersions(a, b) == 0; }

bool MatchesVersionPrefix(const JreVersion& candidate, const JreVersion& pattern) {
  if (VersionsEqual(candidate, pattern)) return true;
  if (pattern.componentCount > candidate.componentCount) return false;
  if (pattern.componentCount == 0) return false;
  for (int i = 0; i < pattern.componentCount; ++i) {
    if (candidate.components[i] != pattern.components[i]) return false;
  }
  return true;
}

bool IsUnboundedVersion(const JreVersion& version) {
  bool allZero = true;
  bool allMaximum = true;
  for (int32_t component : version.components) {
    allZero = allZero && component == 0;
    allMaximum = allMaximum && component == kMaximumFill;
  }
  return allZero || allMaximum;
}

int JavaFeatureVersion(const JreVersion& version) {
  if (version.componentCount == 0) return 0;
  // The count check keeps a lone "1" at 1 instead of reading its filled-in second component.
  if (version.components[0] == 1 && version.componentCount > 1) return version.components[1];
  return version.components[0];
}

CString DescribeVersionRange(const JreVersion& minVersion, const JreVersion& maxVersion) {
  const bool minUnbounded = IsUnboundedVersion(minVersion);
  const bool maxUnbounded = IsUnboundedVersion(maxVersion);
  // Both bounds open gives "latest version"; one open bound reports only the other, e.g. a minimum
  // of 1.4 with a maximum of all 65535 gives "minimum 1.4".
  if (minUnbounded && maxUnbounded) return CString("latest version");
  if (minUnbounded) return FormatMessageText("maximum %s", FormatVersion(maxVersion).GetString());
  if (maxUnbounded) return FormatMessageText("minimum %s", FormatVersion(minVersion).GetString());
  if (VersionsEqual(minVersion, maxVersion)) {
    return FormatMessageText("version %s is required", FormatVersion(minVersion).GetString());
  }
  return FormatMessageText("between %s and ", FormatVersion(minVersion).GetString()) +
         FormatVersion(maxVersion);
}

CString CJavaLauncher::DescribeRequiredVersion() const {
  return DescribeVersionRange(minVersion, maxVersion);
}
