// Choosing among the runtimes the system has registered.
#pragma once

#include <vector>

#include "base/cstring.h"
#include "base/string_array.h"
#include "settings/jre_version.h"

struct JreEntry {
  JreVersion version;
  CString home;     // ends with a separator
  int listed = -1;  // position in its source's listing
};

class CJreEntryArray : public std::vector<JreEntry> {};

// Sorts in descending version order; entries of equal version keep their listing order.
void SortJreEntries(CJreEntryArray& entries);

// Whether a registered version lies inside the accepted range. A maximum that the settings left
// without any digit (absent, empty, misspelt) sets no upper bound, as the required-version text
// already tells the user.
bool IsVersionInRange(const JreVersion& version, const JreVersion& minVersion,
                      const JreVersion& maxVersion);

// The home of the highest candidate that matches the first preferred version that any candidate
// matches; else the highest candidate's. False only for no candidates. Sorts `candidates`.
bool ChooseJreHome(CJreEntryArray& candidates, const CStringArray& preferredVersions,
                   CString& home);
// The same choice, giving the chosen entry (null for no candidates) and the index of the preferred
// version it matched (-1 when none matched and the highest was taken).
const JreEntry* ChooseJreEntry(CJreEntryArray& candidates, const CStringArray& preferredVersions,
                               int& preference);
