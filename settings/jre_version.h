// The numeric form of JRE versions: the settings' bounds and preferred versions, and the names
// under which runtimes are registered.
#pragma once

#include <cstdint>

#include "base/cstring.h"

struct JreVersion {
  int32_t components[4] = {0, 0, 0, 0};
  int componentCount = 0;  // how many components the text gave; only prefix matching reads it
};

// Fill values for the components a text leaves out.
constexpr int32_t kMinimumFill = 0;
constexpr int32_t kMaximumFill = 65535;

// Any run of decimal digits is a component and any other character separates; at most four are
// taken. A component too large for 32 bits saturates at 2147483647.
JreVersion ParseVersion(const CString& text, int32_t fill);
// Dotted decimal up to the last component that is neither 0 nor 65535; "0.0.0.0" when none is.
CString FormatVersion(const JreVersion& version);
// All four components, dotted: the version as the comparisons see it.
CString FormatFullVersion(const JreVersion& version);
// -1, 0 or 1, comparing the four components in order; the count takes no part.
int CompareVersions(const JreVersion& a, const JreVersion& b);
bool VersionsEqual(const JreVersion& a, const JreVersion& b);
// Whether `candidate` belongs to the family that `pattern` (a preferred version) names.
bool MatchesVersionPrefix(const JreVersion& candidate, const JreVersion& pattern);
// All four components 0, or all four 65535: no bound at all.
bool IsUnboundedVersion(const JreVersion& version);
// The feature release a runtime's version names: the second component of the old "1.x" numbering
// (1.8.0_412 is 8), else the first (17.0.15 is 17); 0 for a version that names none.
int JavaFeatureVersion(const JreVersion& version);
// The accepted range as a short text, e.g. "minimum 1.4" or "between 1.4 and 1.5".
CString DescribeVersionRange(const JreVersion& minVersion, const JreVersion& maxVersion);
