// Version resources for jlaunch-brand: the resource compiler's layout reproduced, strings
// replaced and added while the others stay, version numbers and texts checked.
#include "binary/version_resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binary/brand.h"
#include "binary/utf.h"
#include "pe_fixture.h"

namespace {

using binary::Bytes;
using binary::VersionBlock;

// Each child of StringFileInfo is one language's string table; returns null when that block or
// index is missing.
const VersionBlock* StringTable(const VersionBlock& root, size_t index = 0) {
  const VersionBlock* info = root.Child(u"StringFileInfo");
  return info && index < info->children.size() ? &info->children[index] : nullptr;
}

std::u16string StringOf(const VersionBlock& root, const std::u16string& name, size_t table = 0) {
  const VersionBlock* t = StringTable(root, table);
  const VersionBlock* s = t ? t->Child(name) : nullptr;
  return s ? s->Text() : u"<none>";
}

// Every block's length must cover exactly its key, value and children, each 32-bit aligned:
// read back the way VerQueryValue walks it.
void ExpectWellFormed(const Bytes& data, size_t offset, size_t end, int depth = 0) {
  // A depth limit of six stops the recursion on lengths that never close.
  ASSERT_LT(depth, 6);
  ASSERT_EQ(offset % 4, 0u);
  // A block starts with three 16-bit fields, length, value length and type, and its key follows at
  // offset 6.
  const uint16_t length = binary::ReadU16(data, offset, "");
  // Six bytes is the bare header, so any shorter length cannot describe a block.
  ASSERT_GE(length, 6);
  ASSERT_LE(offset + length, end);
  size_t at = offset + 6;
  while (binary::ReadU16(data, at, "") != 0) at += 2;
  // Steps past the key's zero terminator and pads to the next 4-byte boundary, where the value
  // starts.
  at = binary::AlignUp(at + 2, 4);
  const uint16_t valueLength = binary::ReadU16(data, offset + 2, "");
  const uint16_t type = binary::ReadU16(data, offset + 4, "");
  // For text (type 1) the value length counts 16-bit units including the terminator, so the last
  // unit must be zero.
  if (type == 1 && valueLength) {
    EXPECT_EQ(binary::ReadU16(data, at + 2 * valueLength - 2, ""), 0) << "text not terminated";
  }
  // A text value takes twice its length in bytes, any other value its length, and children begin
  // at the aligned end.
  at = binary::AlignUp(at + (type == 1 ? 2 * valueLength : valueLength), 4);
  // Each child must end inside its parent, and the next child starts at the aligned end of the one
  // before.
  while (at < offset + length) {
    ExpectWellFormed(data, at, offset + length, depth + 1);
    // A failed ASSERT returns only from the recursive call, so the walk stops here instead of
    // reading on from a bad length.
    if (::testing::Test::HasFatalFailure()) return;
    at = binary::AlignUp(at + binary::ReadU16(data, at, ""), 4);
  }
}

// The version resource of a real build, when present.
Bytes RealVersionResource(const char* arch) {
  // Reads the executable from the source tree's build folder; an empty result means it was not
  // built, and callers skip.
  const Bytes file =
      pe_fixture::ReadFile(std::string(JLAUNCH_SOURCE_DIR) + "/build/" + arch + "/jlaunch.exe");
  if (file.empty()) return {};
  const binary::PeImage image = binary::PeImage::Parse(file);
  for (const binary::Resource& r : image.Resources()) {
    // The first resource of the version type is taken, whatever its language.
    if (r.type == binary::ResourceName::Id(binary::kRtVersion)) return r.data;
  }
  return {};
}

TEST(VersionResource, TheResourceCompilersLayoutIsReproducedExactly) {
  const Bytes original = RealVersionResource("win64");
  if (original.empty()) GTEST_SKIP() << "build/win64/jlaunch.exe not built";
  const VersionBlock root = binary::ParseVersionInfo(original);
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  EXPECT_EQ(StringOf(root, u"OriginalFilename"), u"jlaunch.exe");
  // Writing back the parsed tree must give the compiler's bytes exactly, padding and lengths
  // included.
  EXPECT_EQ(binary::WriteVersionInfo(root), original);
}

TEST(VersionResource, ChangesOverlayTheStringsAndNumbers) {
  Bytes original = RealVersionResource("win32");
  // Without a win32 build, ChangeVersionInfo with no resource and no changes makes a default
  // resource to start from.
  if (original.empty()) original = binary::ChangeVersionInfo(nullptr, {});
  // A second string table, for another language: it gets the same changes.
  VersionBlock withTwo = binary::ParseVersionInfo(original);
  VersionBlock german = *StringTable(withTwo);
  german.key = u"040704b0";
  withTwo.Child(u"StringFileInfo")->children.push_back(german);
  const Bytes before = binary::WriteVersionInfo(withTwo);

  binary::VersionChanges changes;
  changes.setNumbers = true;
  // 65535 is the largest value a 16-bit part can hold, and 0 the smallest.
  changes.numbers = {1, 65535, 0, 7};
  // The product name needs non-Latin characters and one that UTF-16 stores as a surrogate pair.
  changes.strings = {{u"ProductName", u"\u8868\u793a \U0001F600"}, {u"CompanyName", u"ACME"}};
  const Bytes after = binary::ChangeVersionInfo(&before, changes);
  // The lengths and alignment are checked before parsing relies on them.
  ExpectWellFormed(after, 0, after.size());
  const VersionBlock root = binary::ParseVersionInfo(after);
  const binary::VersionNumbers expected = {1, 65535, 0, 7};
  EXPECT_EQ(binary::FileVersionOf(root), expected);
  EXPECT_EQ(binary::ProductVersionOf(root), expected);
  // Both tables get every change, and the version strings are written from the numbers as dotted
  // decimals.
  for (size_t table = 0; table < 2; ++table) {
    EXPECT_EQ(StringOf(root, u"ProductName", table), u"\u8868\u793a \U0001F600");
    EXPECT_EQ(StringOf(root, u"CompanyName", table), u"ACME");  // added
    EXPECT_EQ(StringOf(root, u"FileVersion", table), u"1.65535.0.7");
    EXPECT_EQ(StringOf(root, u"ProductVersion", table), u"1.65535.0.7");
  }
  // Blocks not named keep what they held, the translation and the fixed part's other fields too.
  const VersionBlock old = binary::ParseVersionInfo(before);
  EXPECT_EQ(StringOf(root, u"InternalName"), StringOf(old, u"InternalName"));
  EXPECT_EQ(root.Child(u"VarFileInfo")->children[0].value,
            old.Child(u"VarFileInfo")->children[0].value);
  // The first 24 bytes of the fixed part end with the file and product version numbers, which were
  // changed; every byte after them must be unchanged.
  EXPECT_TRUE(std::equal(root.value.begin() + 24, root.value.end(), old.value.begin() + 24));
}

TEST(VersionResource, AnExecutableWithoutOneGetsAComplete) {
  binary::VersionChanges changes;
  changes.strings = {{u"FileDescription", u"x"}};
  const Bytes made = binary::ChangeVersionInfo(nullptr, changes);
  ExpectWellFormed(made, 0, made.size());
  const VersionBlock root = binary::ParseVersionInfo(made);
  // A resource made from nothing has one string table, keyed 040904b0, and a Translation value
  // under VarFileInfo.
  EXPECT_EQ(StringTable(root)->key, u"040904b0");
  EXPECT_EQ(StringOf(root, u"FileDescription"), u"x");
  const VersionBlock* translation = root.Child(u"VarFileInfo")->Child(u"Translation");
  ASSERT_NE(translation, nullptr);
  EXPECT_EQ(translation->value, (Bytes{0x09, 0x04, 0xB0, 0x04}));
}

TEST(VersionResource, EveryLanguagesCopyIsChanged) {
  // Windows reads the copy of the user's language: each one must say the same.
  std::vector<binary::Resource> resources(2);
  // Two copies of a default resource, the same type and name under two languages.
  for (size_t i = 0; i < resources.size(); ++i) {
    resources[i].type = binary::ResourceName::Id(binary::kRtVersion);
    resources[i].name = binary::ResourceName::Id(1);
    resources[i].language = i == 0 ? 0x407 : 0x411;
    resources[i].data = binary::ChangeVersionInfo(nullptr, {});
  }
  binary::VersionChanges changes;
  changes.strings = {{u"ProductName", u"Example"}};
  // The resource list is changed in place, and each copy must stay, neither dropped nor merged.
  binary::ReplaceVersionResource(resources, changes);
  ASSERT_EQ(resources.size(), 2u);
  for (const binary::Resource& r : resources) {
    EXPECT_EQ(StringOf(binary::ParseVersionInfo(r.data), u"ProductName"), u"Example") << r.language;
  }
}

TEST(VersionResource, DamagedResourcesAreRefused) {
  const Bytes good = binary::ChangeVersionInfo(nullptr, {});
  Bytes tooLong = good;
  // The total length claims four bytes more than the data holds.
  binary::PutU16(tooLong, 0, static_cast<uint16_t>(good.size() + 4));
  Bytes childTooLong = good;
  // The first child starts after the 6-byte header, the 16-unit key "VS_VERSION_INFO" with its
  // terminator (40 bytes once aligned) and the 52-byte fixed part, so at 92; a length of 0x7000
  // runs past the end.
  const size_t child = binary::AlignUp(6 + 2 * 16, 4) + 52;
  binary::PutU16(childTooLong, child, 0x7000);
  Bytes noSignature = good;
  // Byte 40 begins the fixed part; flipping it breaks the signature there.
  noSignature[40] ^= 0xFF;
  // Forty bytes of 'A' under a length of 40 leave no zero to end the key.
  Bytes unterminatedKey(40, 'A');
  binary::PutU16(unterminatedKey, 0, 40);
  // Blocks nested past any real depth, each inside the one before.
  Bytes deep;
  // Each level is an 8-byte block with an empty key, and its length covers every deeper block:
  // level 0 claims 320 bytes and the last one 8.
  for (int level = 0; level < 40; ++level) {
    const uint16_t length = static_cast<uint16_t>(8 * (40 - level));
    binary::AppendU16(deep, length);
    binary::AppendU16(deep, 0);
    binary::AppendU16(deep, 1);
    binary::AppendU16(deep, 0);
  }
  for (const Bytes& bad :
       {Bytes{}, Bytes{1, 0}, tooLong, childTooLong, noSignature, unterminatedKey, deep}) {
    // An empty buffer and a two-byte one are refused as well, being shorter than any header.
    EXPECT_THROW(binary::ParseVersionInfo(bad), binary::Error);
  }
}

// Exactly four dot-separated decimal parts from 0 to 65535, leading zeros allowed; no blanks,
// signs, empty parts, trailing dot or wrap-around of a huge number.
TEST(VersionNumbers, FourNumbersUpTo65535) {
  const struct {
    const char* text;
    bool ok;
  } rows[] = {{"1.2.3.4", true},
              {"0.0.0.0", true},
              {"65535.65535.65535.65535", true},
              {"01.2.3.4", true},
              {"1.2.3", false},
              {"1.2.3.4.5", false},
              {"1.2.3.65536", false},
              {"a.b.c.d", false},
              {"1..2.3", false},
              {"1.2.3.4.", false},
              {" 1.2.3.4", false},
              {"1.2.3.-4", false},
              {"", false},
              {"99999999999.1.1.1", false}};
  for (const auto& row : rows) {
    binary::VersionNumbers numbers{};
    EXPECT_EQ(binary::ParseVersionNumbers(row.text, numbers), row.ok) << row.text;
  }
  binary::VersionNumbers numbers{};
  ASSERT_TRUE(binary::ParseVersionNumbers("7.65535.0.12", numbers));
  EXPECT_EQ(numbers, (binary::VersionNumbers{7, 65535, 0, 12}));
}

TEST(Utf8, ConvertsEveryScriptAndRefusesWhatIsNotUtf8) {
  std::u16string out;
  std::string error;
  // The input covers one-, two-, three- and four-byte sequences, and converting back must give the
  // same bytes.
  ASSERT_TRUE(binary::Utf8ToUtf16("a\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x98\x80", out, error));
  EXPECT_EQ(out, u"a\u00e9\u8868\U0001F600");
  EXPECT_EQ(binary::Utf16ToUtf8(out), "a\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x98\x80");
  for (const char* bad : {"\x80", "\xC3", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "ab\xE2\x82", "\xC3\x28"}) {
    EXPECT_FALSE(binary::Utf8ToUtf16(bad, out, error)) << bad;
    // Every refusal explains itself with "not UTF-8" in the error text.
    EXPECT_NE(error.find("not UTF-8"), std::string::npos);
  }
}

// The whole branding of the real builds, when present: the same bytes every time, and branding
// the result again with the same options changes nothing.
class BrandRealExecutable : public ::testing::TestWithParam<const char*> {};

// Branding must be deterministic, and branding its own output again with the same options must
// change nothing; a string that is not UTF-8 throws TextError.
TEST_P(BrandRealExecutable, IsRepeatable) {
  const Bytes exe = pe_fixture::ReadFile(std::string(JLAUNCH_SOURCE_DIR) + "/build/" + GetParam() +
                                         "/jlaunch.exe");
  if (exe.empty()) GTEST_SKIP() << GetParam() << " not built";
  binary::BrandOptions options;
  options.hasVersion = true;
  options.version = {4, 3, 2, 1};
  options.strings = {{"ProductName", "Zw\xC3\xB6lf"}, {"LegalCopyright", "\xC2\xA9 X"}};
  const Bytes once = binary::Brand(exe, options);
  EXPECT_EQ(binary::Brand(exe, options), once);
  EXPECT_EQ(binary::Brand(once, options), once);
  options.strings.push_back({"CompanyName", "bad \xFF"});
  EXPECT_THROW(binary::Brand(exe, options), binary::TextError);
}

// Runs once for each build folder; each instance skips on its own when its executable is absent.
INSTANTIATE_TEST_SUITE_P(Brand, BrandRealExecutable, ::testing::Values("win32", "win64"));

}  // namespace
