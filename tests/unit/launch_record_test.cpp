// Tests of the launch records' printers: JSON strings that strict UTF-8 readers take, and settings
// keys printed whatever their name, section and kind, with no code of their own.
#include <gtest/gtest.h>

#include <string>

#include "launcher/launch_record.h"

namespace {

TEST(JsonQuote, PassesUtf8AndTakesEveryOtherByteAsLatin1) {
  struct Case {
    std::string text;
    std::string expected;  // without the quotes
    const char* why;
  } cases[] = {
      {"plain", "plain", "ASCII"},
      {"a\"b\\c\n\r\t\x01", "a\\\"b\\\\c\\n\\r\\t\\u0001", "escapes"},
      {"\xc3\xa9", "\xc3\xa9", "two bytes"},
      {"\xe2\x82\xac", "\xe2\x82\xac", "three bytes"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "four bytes"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "U+10FFFF, the highest"},
      {"\xef\xbf\xbd", "\xef\xbf\xbd", "U+FFFD itself"},
      {"\xe0\x80\x80", "\\u00e0\\u0080\\u0080",
       "cp1252 \"a grave, euro, euro\": an overlong 3-byte form"},
      {"\xe0\x9f\xbf", "\\u00e0\\u009f\\u00bf", "overlong 3-byte form of U+07FF"},
      {"\xf0\x80\x80\x80", "\\u00f0\\u0080\\u0080\\u0080", "overlong 4-byte form"},
      {"\xf0\x8f\xbf\xbf", "\\u00f0\\u008f\\u00bf\\u00bf", "overlong 4-byte form of U+FFFF"},
      {"\xc0\xaf", "\\u00c0\\u00af", "overlong 2-byte form"},
      {"\xed\xa0\x80", "\\u00ed\\u00a0\\u0080", "a high surrogate"},
      {"\xed\xbf\xbf", "\\u00ed\\u00bf\\u00bf", "a low surrogate"},
      {"\xf4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080", "U+110000, past the last"},
      {"\xf5\x80\x80\x80", "\\u00f5\\u0080\\u0080\\u0080", "a lead byte no sequence has"},
      {"\xe2\x82", "\\u00e2\\u0082", "a sequence cut by the end"},
      {"\xe2\x82x", "\\u00e2\\u0082x", "a sequence cut by ASCII"},
      {"\x80", "\\u0080", "a stray continuation byte"},
      {"\xe0\x80\x80\xc3\xa9", "\\u00e0\\u0080\\u0080\xc3\xa9", "valid UTF-8 after invalid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonQuote(c.text), "\"" + c.expected + "\"") << c.why;
  }
}

// Returns a pointer into record.settings.keys to the first setting with that key name, or nullptr.
// The pointer is valid only until that vector changes.
SettingRecord* Find(LaunchRecord& record, const std::string& key) {
  for (SettingRecord& setting : record.settings.keys) {
    if (setting.key == key) return &setting;
  }
  return nullptr;
}

// A key the printers have never heard of is printed by its kind, under a field named after it.
TEST(LaunchRecords, PrintEveryReportedKeyByItsKind) {
  CLaunchRecorder recorder;
  CStringArray list;
  list.Add("a");
  list.Add("b c");
  // Each report gives the section, the key, the raw text and the parsed value. The calls cover the
  // kinds Text, Number with a unit, Flag, List and None.
  recorder.SettingRead("Diagnostics", "Log File", "$APPDIR/x.log", SettingValue::Text("/a/x.log"));
  recorder.SettingRead("Memory", "Heap Percent", "50", SettingValue::Number(50, "%"));
  recorder.SettingRead("Run", "Single Instance", "true", SettingValue::Flag(true));
  recorder.SettingRead("Run", "Main Arguments", "a \"b c\"", SettingValue::List(list));
  recorder.SettingRead("Run", "Nothing", "", SettingValue::None());
  // Another section's key of a name already taken keeps both apart.
  recorder.SettingRead("Class Path", "Class Path", "x.jar", SettingValue::Text("x.jar"));
  recorder.SettingRead("Other", "Class Path", "y", SettingValue::Text("y"));
  const std::string json = FormatLaunchJson(recorder.record);
  // A JSON field is named by the key in camel case with the spaces removed, so "Log File" becomes
  // logFile. A number is printed without its unit, a None is printed as null for both raw and
  // value, and the second "Class Path" gets its section as a prefix: otherClassPath.
  const char* fields[] = {
      "\"logFile\": {\"section\": \"Diagnostics\", \"key\": \"Log File\", \"raw\": "
      "\"$APPDIR/x.log\", \"value\": \"/a/x.log\", \"read\": true}",
      "\"heapPercent\": {\"section\": \"Memory\", \"key\": \"Heap Percent\", \"raw\": \"50\", "
      "\"value\": 50, \"read\": true}",
      "\"singleInstance\": {\"section\": \"Run\", \"key\": \"Single Instance\", \"raw\": \"true\", "
      "\"value\": true, \"read\": true}",
      "\"mainArguments\": {\"section\": \"Run\", \"key\": \"Main Arguments\", \"raw\": "
      "\"a \\\"b c\\\"\", \"value\": [\"a\", \"b c\"], \"read\": true}",
      "\"nothing\": {\"section\": \"Run\", \"key\": \"Nothing\", \"raw\": null, \"value\": null, "
      "\"read\": true}",
      "\"classPath\": {\"section\": \"Class Path\"",
      "\"otherClassPath\": {\"section\": \"Other\", \"key\": \"Class Path\"",
  };
  for (const char* field : fields) EXPECT_NE(json.find(field), std::string::npos) << field;

  const std::string text = FormatLaunchText(recorder.record);
  // A text line is the section in brackets, the key, and the raw text in quotes, followed by an
  // arrow line with the value. A number keeps its unit ("50 %"). An absent value prints "(absent)"
  // with no arrow line, so the next section follows at once.
  const char* lines[] = {
      "  [Diagnostics] Log File = \"$APPDIR/x.log\"\n      -> \"/a/x.log\"\n",
      "  [Memory] Heap Percent = \"50\"\n      -> 50 %\n",
      "  [Run] Single Instance = \"true\"\n      -> true\n",
      "  [Run] Main Arguments = \"a \"b c\"\"\n      -> [\"a\", \"b c\"]\n",
      "  [Run] Nothing = (absent)\n  [Class Path]",
  };
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
  // In the order reported.
  EXPECT_LT(text.find("Log File"), text.find("Heap Percent"));
  EXPECT_LT(json.find("logFile"), json.find("heapPercent"));
  // The key named "Nothing" must be in the record, even though it had no value.
  ASSERT_NE(Find(recorder.record, "Nothing"), nullptr);
}

// An open maximum gets a note beside it: the runtime it led to, when that is the newest usable one.
TEST(LaunchText, NotesAnOpenMaximum) {
  const struct {
    const char* raw;   // the key's raw value
    int chosen;        // index of the chosen runtime; -1: none
    const char* note;  // empty: none
    const char* why;
  } cases[] = {
      {"", 1, "note: open, so the chosen runtime (25.0.3) is the newest installed", "absent"},
      {"any", 1, "note: open, so the chosen runtime (25.0.3) is the newest installed", "any"},
      {"", 0, "note: open, so the newest runtime installed may be taken", "a preferred older one"},
      {"", -1, "note: open, so the newest runtime installed may be taken", "none chosen"},
      {"17", 0, "", "a maximum set"},
  };
  for (const auto& c : cases) {
    LaunchRecord record;
    SettingRecord key;
    key.section = "Java Runtime Environment";
    key.key = "Maximum Version";
    key.raw = c.raw;
    record.settings.keys.push_back(key);
    // Both runtimes are in range, and index 1 (25.0.3) is the newest. The note names a runtime by
    // its name, not by its version with ".0" added.
    const char* versions[] = {"17.0.15", "25.0.3"};
    for (int i = 0; i < 2; ++i) {
      RuntimeRecord runtime;
      runtime.name = versions[i];
      runtime.version = std::string(versions[i]) + ".0";
      runtime.jvmLibrary = "libjvm.so";
      runtime.inRange = true;
      runtime.chosen = i == c.chosen;
      record.decision.runtimes.push_back(runtime);
    }
    const std::string text = FormatLaunchText(record);
    if (*c.note) {
      // An empty raw value shows as "(absent)" and "any" shows in quotes, and both count as an
      // open maximum.
      EXPECT_NE(text.find(std::string("Maximum Version = ") + (*c.raw ? "\"" : "(absent)")),
                std::string::npos)
          << c.why;
      EXPECT_NE(text.find(c.note), std::string::npos) << c.why << ":\n" << text;
    } else {
      // A set maximum such as "17" gets no note, whichever runtime was chosen.
      EXPECT_EQ(text.find("note: open"), std::string::npos) << c.why << ":\n" << text;
    }
  }
}

}  // namespace
