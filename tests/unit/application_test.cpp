// The [Application] section's rules: the restart exit code as written, and the restart count
// carried from process to process.
#include "launcher/application.h"

#include <gtest/gtest.h>

namespace {

TEST(RestartExitCode, TakesOneToTwoFiftyFiveOnly) {
  const struct {
    const char* text;
    int code;
  } rows[] = {{"", 0},   {"42", 42}, {"1", 1},  {"255", 255},       {"0", 0},  {"256", 0},
              {"-1", 0}, {" 3", 0},  {"3x", 0}, {"99999999999", 0}, {"007", 7}};
  for (const auto& row : rows) EXPECT_EQ(ParseRestartExitCode(row.text), row.code) << row.text;
}

TEST(RestartRecord, CountsOnlyTheLastMinuteAndStopsAtFive) {
  const struct {
    const char* why;
    const char* carried;
    uint32_t now;
    bool allowed;
    const char* next;
  } rows[] = {
      {"first restart", "", 1000, true, "1000"},
      {"one earlier", "1000", 2000, true, "1000,2000"},
      {"four within the minute", "1,2,3,4", 5000, true, "1,2,3,4,5000"},
      {"five within the minute", "1,2,3,4,5", 5000, false, ""},
      {"old ones drop out", "1,2,3,4,70000", 70001, true, "70000,70001"},
      {"exactly a minute old drops out", "1000", 61000, true, "61000"},
      // A 32-bit clock that wrapped still measures the age.
      {"across the wrap", "4294967000,4294967100,4294967200,4294967290,10", 500, false, ""},
      {"garbage is no restart", "x,y", 10, true, "10"},
  };
  for (const auto& row : rows) {
    CString next;
    EXPECT_EQ(NextRestartRecord(row.carried, row.now, next), row.allowed) << row.why;
    if (row.allowed) {
      EXPECT_EQ(CString(next), CString(row.next)) << row.why;
    }
  }
}

}  // namespace
