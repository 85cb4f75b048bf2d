// The PE reader and writer of jlaunch-brand: damaged files refused, resource trees carried over,
// the resource section rewritten with the rest of the file kept, the checksum.
#include "binary/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pe_fixture.h"

namespace {

using binary::Bytes;
using binary::PeImage;
using binary::Resource;
using binary::ResourceName;
using pe_fixture::Layout;
using pe_fixture::MakePe;
using pe_fixture::SectionPlan;

// Builds small synthetic executables with pe_fixture and checks how PeImage reads them, writes
// them back and refuses damaged ones. MakeSample lays out code, data and a resource section built
// by BuildResourceSection from the known SampleTree, and can add a base-relocation section after
// it. Each test follows one path: Parse, edit Resources(), Write, then check the output with
// LoaderLayoutFault, a second Parse, and raw header fields read at PE-format offsets relative to
// the Layout that MakePe reports. The PeBitness tests run once for PE32 and once for PE32+, and
// PeDamage runs once for each row of the kDamages table.
Bytes Filled(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// Marks the name as a string rather than a number and keeps the UTF-16 text exactly as given.
ResourceName Named(const std::u16string& name) {
  ResourceName result;
  result.named = true;
  result.name = name;
  return result;
}

// Every leaf carries code page 1252, and SameTree compares that code page along with the type,
// name, language and data.
Resource Leaf(ResourceName type, ResourceName name, uint16_t language, Bytes data) {
  Resource r;
  r.type = type;
  r.name = name;
  r.language = language;
  r.codePage = 1252;
  r.data = std::move(data);
  return r;
}

// A tree with named and numbered types and names and two languages of one resource.
std::vector<Resource> SampleTree() {
  // In directory order: named before numbered at each level.
  return {Leaf(Named(u"MYDATA"), Named(u"\u00c4PFEL"), 0, Filled(5, 5)),
          Leaf(Named(u"MYDATA"), ResourceName::Id(7), 0, Filled(1, 6)),
          Leaf(ResourceName::Id(3), ResourceName::Id(1), 0x409, Filled(40, 1)),
          Leaf(ResourceName::Id(3), ResourceName::Id(2), 0x409, Filled(3, 2)),
          Leaf(ResourceName::Id(16), ResourceName::Id(1), 0x407, Filled(17, 3)),
          Leaf(ResourceName::Id(16), ResourceName::Id(1), 0x409, Filled(18, 4))};
}

// Compares the two trees position by position, so the same leaves in a different order count as a
// different tree; the directory order in SampleTree therefore matters.
bool SameTree(const std::vector<Resource>& a, const std::vector<Resource>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].type == b[i].type) || !(a[i].name == b[i].name) || a[i].language != b[i].language ||
        a[i].codePage != b[i].codePage || a[i].data != b[i].data) {
      return false;
    }
  }
  return true;
}

// An executable: code, data, the resources, optionally the base relocations after them.
struct Sample {
  Bytes file;
  // MakePe fills this with the offsets of the PE header, optional header and section table, and
  // with each section's RVA and raw offset; the tests find the fields they check through these
  // values.
  Layout layout;
  // The sections as planned are kept so a test can compare a section's original bytes with the
  // output, as with the relocation block at index 3.
  std::vector<SectionPlan> plans;
};

Sample MakeSample(bool is64, bool withRelocations, uint32_t relocatedPage = 0x1000,
                  const Bytes& overlay = {}, uint32_t symbolTable = 0) {
  Sample s;
  s.plans = {{".text", Filled(0x321, 9), 0x60000020}, {".data", Filled(0x40, 11)}};
  // The resource section is the third plan (index 2), and its RVA is computed from the two plans
  // before it so the tree can be built for the address where it will lie.
  const uint32_t resourceRva = pe_fixture::SectionRva(s.plans, 2);
  s.plans.push_back({".rsrc", binary::BuildResourceSection(SampleTree(), resourceRva, 0, 4, 0)});
  // Directory 2, the resource directory, covers the whole built section.
  std::vector<pe_fixture::Directory> dirs = {
      {2, resourceRva, static_cast<uint32_t>(s.plans.back().raw.size())}};
  if (withRelocations) {
    // One block: two 32-bit (HIGHLOW) fix-ups in the given page, and a padding entry.
    Bytes reloc;
    binary::AppendU32(reloc, relocatedPage);
    // The block size is 14: an 8-byte header (page RVA and size) plus three 2-byte entries.
    binary::AppendU32(reloc, 14);
    // The top nibble 3 is the entry type and the low 12 bits are the offset in the page, so the
    // two entries patch relocatedPage+0x10 and relocatedPage+0x20.
    binary::AppendU16(reloc, 0x3010);
    binary::AppendU16(reloc, 0x3020);
    binary::AppendU16(reloc, 0);
    s.plans.push_back({".reloc", reloc, 0x42000040});
    // Directory 5, the base-relocation directory, points at the fourth section and covers just the
    // 14-byte block.
    dirs.push_back({5, pe_fixture::SectionRva(s.plans, 3), 14});
  }
  // The overlay bytes follow the last section in the file, and symbolTable is what MakePe is given
  // for the header's symbol-table pointer.
  s.file = MakePe(is64, s.plans, dirs, overlay, symbolTable, &s.layout);
  return s;
}

uint32_t U32(const Bytes& b, size_t at) { return binary::ReadU32(b, at, "test read"); }

// Data directories are 8 bytes each and start 96 bytes into a PE32 optional header and 112 bytes
// into a PE32+ one. For example, directory 2 of a PE32 file is at optionalHeader+112.
size_t DataDirectory(const Sample& s, bool is64, uint32_t index) {
  return s.layout.optionalHeader + (is64 ? 112 : 96) + 8 * index;
}

class PeBitness : public ::testing::TestWithParam<bool> {};

TEST_P(PeBitness, ReadsTheTreeAndWritesItBackInPlaceWhenTheResourcesAreLast) {
  const bool is64 = GetParam();
  const Bytes overlay = Filled(300, 77);
  // The symbol table lies in the bytes after the last section.
  Sample s = MakeSample(is64, false, 0, overlay, 0);
  // The pointer lands 8 bytes into the overlay, so after Write it must move by exactly as many
  // bytes as the file grows.
  const uint32_t symbols = static_cast<uint32_t>(s.file.size() - overlay.size() + 8);
  // peOffset+12 is the COFF header's pointer to the symbol table.
  binary::PutU32(s.file, s.layout.peOffset + 12, symbols);
  PeImage image = PeImage::Parse(s.file);
  EXPECT_EQ(image.Is64(), is64);
  EXPECT_FALSE(image.HasCertificateTable());
  std::vector<Resource> expected = SampleTree();
  ASSERT_TRUE(SameTree(image.Resources(), expected));

  // A larger tree: the section grows where it is; what followed it follows it again.
  image.Resources()[0].data = Filled(5000, 42);
  expected[0].data = Filled(5000, 42);
  const Bytes out = image.Write();
  EXPECT_EQ(pe_fixture::LoaderLayoutFault(out), "");
  const PeImage again = PeImage::Parse(out);
  EXPECT_TRUE(SameTree(again.Resources(), expected));
  // This is the third section header, .rsrc: +8 is the virtual size, +12 the RVA, +16 the raw size
  // and +20 the raw offset.
  const size_t header = s.layout.sectionTable + 2 * 40;
  EXPECT_EQ(U32(out, header + 12), s.layout.rva[2]) << "section moved in memory";
  EXPECT_EQ(U32(out, header + 20), s.layout.rawOffset[2]) << "section moved in the file";
  const uint32_t rawSize = U32(out, header + 16);
  EXPECT_EQ(rawSize % pe_fixture::kFileAlignment, 0u);
  EXPECT_GE(rawSize, U32(out, header + 8));
  EXPECT_EQ(U32(out, DataDirectory(s, is64, 2)), s.layout.rva[2]);
  EXPECT_EQ(U32(out, DataDirectory(s, is64, 2) + 4), U32(out, header + 8));
  // optionalHeader+56 is SizeOfImage. Because .rsrc is last, it must be the new end of .rsrc
  // rounded up to the section alignment.
  EXPECT_EQ(U32(out, s.layout.optionalHeader + 56),
            binary::AlignUp(s.layout.rva[2] + U32(out, header + 8), pe_fixture::kSectionAlignment));
  EXPECT_TRUE(std::equal(overlay.begin(), overlay.end(), out.end() - overlay.size()));
  // Tracing the shift: if the output is 4608 bytes longer than the input, the stored pointer must
  // also be 4608 larger.
  EXPECT_EQ(U32(out, s.layout.peOffset + 12), symbols + (out.size() - s.file.size()));
  // The headers before the sizes (but for the symbol table's place), and the other sections,
  // are unchanged.
  const size_t symbolField = s.layout.peOffset + 12;
  // The comparison stops at optionalHeader+8, where the size fields begin, because Write may
  // change those; only the symbol pointer before that point may differ.
  EXPECT_TRUE(std::equal(s.file.begin(), s.file.begin() + symbolField, out.begin()));
  EXPECT_TRUE(std::equal(s.file.begin() + symbolField + 4,
                         s.file.begin() + s.layout.optionalHeader + 8,
                         out.begin() + symbolField + 4));
  // The raw bytes of .text and .data, from the first section up to the start of .rsrc, must come
  // through untouched.
  EXPECT_TRUE(std::equal(s.file.begin() + s.layout.rawOffset[0],
                         s.file.begin() + s.layout.rawOffset[2],
                         out.begin() + s.layout.rawOffset[0]));
  // optionalHeader+64 holds CheckSum. Write must store a nonzero value equal to PeChecksum
  // computed over its own output.
  EXPECT_EQ(again.StoredChecksum(), binary::PeChecksum(out, s.layout.optionalHeader + 64));
  EXPECT_NE(again.StoredChecksum(), 0u);
}

TEST_P(PeBitness, MovesTheBaseRelocationsBehindTheResources) {
  const bool is64 = GetParam();
  Sample s = MakeSample(is64, true);
  PeImage image = PeImage::Parse(s.file);
  // 9000 bytes make the resource section outgrow its place, so the .reloc section that follows it
  // has to move.
  image.Resources()[0].data = Filled(9000, 1);
  const Bytes out = image.Write();
  EXPECT_EQ(pe_fixture::LoaderLayoutFault(out), "");
  const PeImage again = PeImage::Parse(out);
  EXPECT_EQ(again.Resources()[0].data, Filled(9000, 1));
  // The .rsrc header is index 2, and the .reloc header follows it 40 bytes later.
  const size_t rsrc = s.layout.sectionTable + 2 * 40, reloc = rsrc + 40;
  EXPECT_EQ(U32(out, rsrc + 12), s.layout.rva[2]);
  const uint32_t relocRva = U32(out, reloc + 12);
  // .reloc must start at the first page boundary after the new virtual end of .rsrc.
  EXPECT_EQ(relocRva, binary::AlignUp(s.layout.rva[2] + U32(out, rsrc + 8), 0x1000));
  EXPECT_EQ(U32(out, DataDirectory(s, is64, 5)), relocRva);
  EXPECT_EQ(U32(out, DataDirectory(s, is64, 5) + 4), 14u);
  const uint32_t relocRaw = U32(out, reloc + 20);
  // In the file, .reloc's raw data must start right after the raw data of .rsrc.
  EXPECT_EQ(relocRaw, s.layout.rawOffset[2] + U32(out, rsrc + 16));
  // The relocation block is copied byte for byte, and directory 5 still gives its 14-byte size.
  EXPECT_TRUE(std::equal(s.plans[3].raw.begin(), s.plans[3].raw.end(), out.begin() + relocRaw));
  // The 14-byte block fits in one page, so SizeOfImage ends one page after .reloc.
  EXPECT_EQ(U32(out, s.layout.optionalHeader + 56), relocRva + 0x1000u);
  // peOffset+6 is NumberOfSections, which must still be 4.
  EXPECT_EQ(binary::ReadU16(out, s.layout.peOffset + 6, ""), 4) << "no section added";
}

TEST_P(PeBitness, AddsASectionWhenRelocationsPatchTheResourceSection) {
  const bool is64 = GetParam();
  // A fix-up inside the resource section: moving what follows is not safe, so a new section
  // at the end takes the tree and the old one stays as it was.
  Sample s = MakeSample(is64, true, pe_fixture::SectionRva(MakeSample(is64, false).plans, 2));
  PeImage image = PeImage::Parse(s.file);
  // The tree even shrinks, yet the writer must still add a section, because the fix-ups rule out
  // rewriting .rsrc.
  image.Resources().pop_back();
  const Bytes out = image.Write();
  EXPECT_EQ(pe_fixture::LoaderLayoutFault(out), "");
  EXPECT_EQ(binary::ReadU16(out, s.layout.peOffset + 6, ""), 5);
  // The added header is the fifth one and follows the existing four.
  const size_t added = s.layout.sectionTable + 4 * 40;
  EXPECT_EQ(std::string(out.begin() + added, out.begin() + added + 5), ".rsrc");
  // The resource directory now points at the new section.
  EXPECT_EQ(U32(out, added + 12), U32(out, DataDirectory(s, is64, 2)));
  // The new section lies beyond .reloc (index 3), the last existing section.
  EXPECT_GT(U32(out, added + 12), s.layout.rva[3]);
  // Every byte from the first section to the old end of the file is unchanged, so the new
  // section's data comes only after the old end.
  EXPECT_TRUE(std::equal(s.file.begin() + s.layout.rawOffset[0], s.file.end(),
                         out.begin() + s.layout.rawOffset[0]))
      << "the old sections keep their bytes";
  const PeImage again = PeImage::Parse(out);
  std::vector<Resource> expected = SampleTree();
  expected.pop_back();
  EXPECT_TRUE(SameTree(again.Resources(), expected));
}

TEST_P(PeBitness, PlacesANewSectionWhereTheLoaderEndsTheLastOne) {
  const bool is64 = GetParam();
  // Sections whose file data (0x1200) is longer than what the loader maps of them (0x10, one
  // page): the next section starts one page on, not two. Such a section in the middle must be
  // read; as the last one, it decides where the new section goes.
  for (const bool middleToo : {false, true}) {
    SCOPED_TRACE(middleToo ? "in the middle and last" : "last");
    std::vector<SectionPlan> plans = {{".text", Filled(0x321, 9), 0x60000020}, {".rsrc", {}}};
    // The fourth field is what the loader maps of the section (0x10), much less than its 0x1200
    // bytes of file data.
    if (middleToo) plans.push_back({".data", Filled(0x1200, 3), 0xC0000040, 0x10});
    plans.push_back({".tail", Filled(0x1200, 4), 0xC0000040, 0x10});
    plans[1].raw =
        binary::BuildResourceSection(SampleTree(), pe_fixture::SectionRva(plans, 1), 0, 0, 0);
    Layout layout;
    Bytes file =
        MakePe(is64, plans,
               {{2, pe_fixture::SectionRva(plans, 1), static_cast<uint32_t>(plans[1].raw.size())}},
               {}, 0, &layout);
    ASSERT_EQ(pe_fixture::LoaderLayoutFault(file), "");
    // The last section maps only 0x10 bytes, so it ends within one page, and the new section
    // belongs one page after its start.
    const uint32_t expected = layout.rva.back() + 0x1000;
    // Whatever lies where the new header goes must not show through it.
    const size_t added = layout.sectionTable + plans.size() * 40;
    // Filling the slot with 0xEE means any field the writer leaves unwritten would show up as
    // nonzero.
    std::fill(file.begin() + added, file.begin() + added + 40, 0xEE);
    PeImage image = PeImage::Parse(file);
    image.Resources().pop_back();
    const Bytes out = image.Write();
    EXPECT_EQ(pe_fixture::LoaderLayoutFault(out), "");
    EXPECT_EQ(U32(out, added + 12), expected);
    // SizeOfImage grows to one page past the new section.
    EXPECT_EQ(U32(out, layout.optionalHeader + 56), expected + 0x1000);
    // Bytes +24 to +35 hold the relocation and line-number pointers and counts, which must all be
    // zero.
    EXPECT_EQ(U32(out, added + 24), 0u);
    EXPECT_EQ(U32(out, added + 28), 0u);
    EXPECT_EQ(U32(out, added + 32), 0u);
    // 0x40000040 marks initialized, readable data.
    EXPECT_EQ(U32(out, added + 36), 0x40000040u);
    std::vector<Resource> tree = SampleTree();
    tree.pop_back();
    EXPECT_TRUE(SameTree(PeImage::Parse(out).Resources(), tree));
  }
}

INSTANTIATE_TEST_SUITE_P(Pe, PeBitness, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two instances Pe32 and Pe32Plus in the test output.
                           return info.param ? "Pe32Plus" : "Pe32";
                         });

TEST(PeImage, NoRoomForANewSectionHeaderIsRefused) {
  std::vector<SectionPlan> plans = {{".text", Filled(16, 1)}, {".rsrc", {}}};
  plans[1].raw =
      binary::BuildResourceSection(SampleTree(), pe_fixture::SectionRva(plans, 1), 0, 0, 0);
  // The section is named .reloc, but it is not registered as directory 5, so the writer cannot
  // move it and must add a new header.
  plans.push_back({".reloc", Filled(16, 2)});  // not the relocation directory: cannot move
  // No spare header: fewer than 40 bytes between the section table and the first section.
  const uint32_t rsrc = pe_fixture::SectionRva(plans, 1);
  Bytes file = MakePe(false, plans, {{2, rsrc, static_cast<uint32_t>(plans[1].raw.size())}}, {}, 0,
                      nullptr, 0);
  // The fixture puts the PE header at 0x80, and the table follows the 24-byte COFF header and the
  // 224-byte PE32 optional header, at 0x178.
  const size_t peOffset = 0x80, table = peOffset + 24 + 224;
  // table+20 is the first section's raw offset. Less than 40 bytes remain between it and the end
  // of the three headers (0x178 + 120 = 0x1F0).
  ASSERT_LT(U32(file, table + 20) - (table + 3 * 40), 40u);
  PeImage image = PeImage::Parse(file);
  try {
    image.Write();
    FAIL() << "written without room for the section header";
  } catch (const binary::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no room"), std::string::npos) << e.what();
  }
}

TEST(PeImage, ABoundImportTableWhereTheNewHeaderGoesIsRefused) {
  // The resources are not last: a new section header is needed, where the binder left its table.
  std::vector<SectionPlan> plans = {{".rsrc", {}}, {".data", Filled(16, 2)}};
  plans[0].raw =
      binary::BuildResourceSection(SampleTree(), pe_fixture::SectionRva(plans, 0), 0, 0, 0);
  Layout layout;
  // This is where a third section header would go: 0x80 + 24 + 224 + 2 × 40 = 0x1C8.
  const uint32_t spare = static_cast<uint32_t>(0x80 + 24 + 224 + 2 * 40);
  // At spare, the table's 0x20 bytes cover the start of the new header's slot; at spare+32, they
  // overlap the slot's last 8 bytes.
  for (const uint32_t at : {spare, spare + 32}) {
    const Bytes file =
        MakePe(false, plans,
               {{2, pe_fixture::SectionRva(plans, 0), static_cast<uint32_t>(plans[0].raw.size())},
                {11, at, 0x20}},
               {}, 0, &layout);
    // Confirms that the fixture really ends the section table at spare, so both positions touch
    // the slot.
    ASSERT_EQ(layout.sectionTable + 2 * 40, spare);
    try {
      PeImage::Parse(file).Write();
      ADD_FAILURE() << "written over the bound-import table at " << at;
    } catch (const binary::Error& e) {
      EXPECT_NE(std::string(e.what()).find("bound-import"), std::string::npos) << e.what();
    }
  }
}

TEST(PeImage, NoNewSectionGoesIntoTheHeaders) {
  // Empty sections at address 0 end where the headers begin: a section placed after them would
  // lie over the headers, so nothing is written.
  Layout layout;
  Bytes file = MakePe(false, {{".a", Filled(16, 1)}, {".b", Filled(16, 2)}}, {}, {}, 0, &layout);
  for (size_t i = 0; i < 2; ++i) {
    // Bytes 8 to 23 of each header are VirtualSize, VirtualAddress, SizeOfRawData and
    // PointerToRawData, and all of them are zeroed.
    std::fill(file.begin() + layout.sectionTable + 40 * i + 8,
              file.begin() + layout.sectionTable + 40 * i + 24, 0);
  }
  const PeImage image = PeImage::Parse(file);
  EXPECT_THROW(image.Write(), binary::Error);
}

TEST(PeImage, ATreeNamingOneLongStringOverAndOverIsRefusedWithoutCopyingIt) {
  // A 1 MB file: a root of 65,535 named and 65,535 numbered entries that all name the same
  // 65,535-character string, 17 GB of copies if each were taken.
  const uint32_t half = 0xFFFF;
  // A 16-byte root header plus 2 × 0xFFFF entries of 8 bytes each.
  Bytes section(16 + 8 * size_t{2 * half}, 0);
  // Offsets 12 and 14 of a directory header hold its counts of named and numbered entries.
  binary::PutU16(section, 12, half);
  binary::PutU16(section, 14, half);
  // The single string is placed right after the last entry.
  const uint32_t string = static_cast<uint32_t>(section.size());
  // The length prefix is 0xFFFF UTF-16 units, followed by the 0xFFFF × 2 bytes of text.
  binary::AppendU16(section, 0xFFFF);
  section.resize(section.size() + 2 * size_t{0xFFFF}, 'a');
  for (size_t i = 0; i < 2 * size_t{half}; ++i) {
    // The high bit in the name field marks a string offset; the high bit in the offset field marks
    // a subdirectory, here at offset 0.
    binary::PutU32(section, 16 + 8 * i, 0x80000000u | string);
    binary::PutU32(section, 16 + 8 * i + 4, 0x80000000u);
  }
  std::vector<SectionPlan> plans = {{".rsrc", section}};
  const Bytes file =
      MakePe(false, plans, {{2, pe_fixture::SectionRva(plans, 0), string + 2 + 2 * 0xFFFFu}});
  try {
    PeImage::Parse(file);
    FAIL() << "accepted";
  } catch (const binary::Error& e) {
    // Working out the size: 131,070 entries × about 131,072 bytes each is about 17 GB, and the
    // parser must refuse with a "too large" message instead.
    EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
  }
}

// One damaged file per reason; each is refused with a message naming it.
struct Damage {
  // PrintTo prints this so each instance is identified by it.
  const char* name;
  // Edits the PE32 sample in place before it is parsed.
  std::function<void(Sample&)> apply;
  // A substring that the error text must contain.
  const char* message;
};

// gtest calls this overload to describe a Damage parameter in its output.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class PeDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(PeDamage, IsRefused) {
  Sample s = MakeSample(false, false);
  // The damage is applied to a PE32 sample without relocations, so the fixed offsets in kDamages
  // hold.
  GetParam().apply(s);
  try {
    PeImage::Parse(s.file);
    FAIL() << "accepted";
  } catch (const binary::Error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// .rsrc is the third section (index 2) of MakeSample's layout.
size_t ResourceRaw(const Sample& s) { return s.layout.rawOffset[2]; }

// The offsets assume the PE header at 0x80: +6 is the section count, +20 the optional header size,
// +22 the characteristics and +24 the start of the optional header (its magic). Inside the
// optional header, +36 is FileAlignment, +60 SizeOfHeaders, +92 the directory count and +96+16 the
// resource directory's RVA. In the resource section, +14 is the root's count of numbered entries,
// and 16+8k is the k-th root entry, whose offset is 4 bytes further on.
const Damage kDamages[] = {
    {"empty", [](Sample& s) { s.file.clear(); }, "not a Windows executable"},
    {"text", [](Sample& s) { s.file.assign(100, 'x'); }, "not a Windows executable"},
    {"PE header past the end",
     [](Sample& s) { binary::PutU32(s.file, 0x3C, static_cast<uint32_t>(s.file.size() - 4)); },
     "no PE header"},
    {"PE header offset huge", [](Sample& s) { binary::PutU32(s.file, 0x3C, 0xFFFFFFF0u); },
     "no PE header"},
    {"not an image", [](Sample& s) { binary::PutU16(s.file, 0x80 + 22, 0x0100); },
     "not an executable image"},
    {"unknown magic", [](Sample& s) { binary::PutU16(s.file, 0x80 + 24, 0x107); },
     "unknown optional header"},
    {"cut in the middle", [](Sample& s) { s.file.resize(s.layout.rawOffset[1] + 16); }, "cut"},
    {"zero file alignment", [](Sample& s) { binary::PutU32(s.file, 0x80 + 24 + 36, 0); },
     "alignment"},
    {"too many directories", [](Sample& s) { binary::PutU32(s.file, 0x80 + 24 + 92, 17); },
     "directory count"},
    {"optional header past the end", [](Sample& s) { binary::PutU16(s.file, 0x80 + 20, 0xFFFF); },
     "past the end"},
    {"section table past the end", [](Sample& s) { binary::PutU16(s.file, 0x80 + 6, 90); },
     "past the end"},
    {"sections overlapping",
     [](Sample& s) { binary::PutU32(s.file, s.layout.sectionTable + 40 + 12, s.layout.rva[0]); },
     "overlap"},
    {"headers longer than their size",
     [](Sample& s) { binary::PutU32(s.file, 0x80 + 24 + 60, 0x100); }, "SizeOfHeaders"},
    {"too many sections", [](Sample& s) { binary::PutU16(s.file, 0x80 + 6, 97); },
     "too many sections"},
    {"resource directory outside every section",
     [](Sample& s) { binary::PutU32(s.file, 0x80 + 24 + 96 + 16, 0x900000); }, "resource"},
    {"resource entry count past the section",
     [](Sample& s) { binary::PutU16(s.file, ResourceRaw(s) + 14, 0xFFFF); }, "resource"},
    {"subdirectory pointing back to the root",
     [](Sample& s) { binary::PutU32(s.file, ResourceRaw(s) + 16 + 8 * 2 + 4, 0x80000000u); },
     "resource"},
    {"leaf where a subdirectory belongs",
     [](Sample& s) { binary::PutU32(s.file, ResourceRaw(s) + 16 + 8 * 2 + 4, 0x10); }, "resource"},
    {"data entry past the section",
     [](Sample& s) {
       // The first data entry comes after all directories of the sample tree.
       binary::Bytes section(s.file.begin() + ResourceRaw(s), s.file.end());
       // The root's first entry, with its subdirectory bit cleared, gives the type directory; that
       // directory's first entry leads to the name directory, whose first entry is a data-entry
       // offset with no high bit.
       const uint32_t typeDir = U32(section, 16 + 4) & 0x7FFFFFFF;
       const uint32_t nameDir = U32(section, typeDir + 16 + 4) & 0x7FFFFFFF;
       const uint32_t dataEntry = U32(section, nameDir + 16 + 4);
       // A data entry's size field is at +4, and 0x7FFFFFFF runs far past the section.
       binary::PutU32(s.file, ResourceRaw(s) + dataEntry + 4, 0x7FFFFFFF);
     },
     "resource"},
    {"name string past the section",
     [](Sample& s) { binary::PutU32(s.file, ResourceRaw(s) + 16, 0x80FFFFF0u); }, "resource"},
};

// A worked example for one row: in the "headers longer" case, SizeOfHeaders becomes 0x100 while
// the sample's three section headers end at 0x1F0.
INSTANTIATE_TEST_SUITE_P(Pe, PeDamage, ::testing::ValuesIn(kDamages));

// The checksum sums the file as 16-bit little-endian words, folds carries back in, skips the 4
// bytes at checksumOffset, then adds the length.
TEST(PeChecksum, FoldsCarriesSkipsItsOwnFieldAndAddsTheLength) {
  struct Row {
    Bytes file;
    size_t checksumOffset;
    uint32_t expected;
  } rows[] = {
      {{0x01, 0x00, 0x02, 0x00}, 100, 0x3 + 4},
      {{0xFF, 0xFF, 0x02, 0x00}, 100, 0x2 + 4},        // 0x10001 folds to 2
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x03}, 100, 0x3 + 5},  // two carries, odd length
      {{0x10, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x20, 0x00}, 2, 0x30 + 8},
  };
  // Tracing the last row: the words 0x0010 and 0x0020 sum to 0x30, while bytes 2 to 5 are the
  // skipped field, and the length adds 8.
  for (const Row& row : rows) {
    EXPECT_EQ(binary::PeChecksum(row.file, row.checksumOffset), row.expected);
  }
}

// The real launcher executables, when their builds are present: read, written back unchanged in
// meaning, and written the same way twice.
class RealExecutable : public ::testing::TestWithParam<const char*> {};

TEST_P(RealExecutable, RoundTripsItsResources) {
  const std::string path =
      std::string(JLAUNCH_SOURCE_DIR) + "/build/" + GetParam() + "/jlaunch.exe";
  const Bytes file = pe_fixture::ReadFile(path);
  // An empty read is treated as "not built", and the test is skipped.
  if (file.empty()) GTEST_SKIP() << path << " not built";
  const PeImage image = PeImage::Parse(file);
  std::vector<uint16_t> types;
  for (const Resource& r : image.Resources()) {
    // Collects each type id once in order of appearance, which relies on the tree being grouped by
    // type.
    if (types.empty() || types.back() != r.type.id) types.push_back(r.type.id);
  }
  // The expected ids are the standard icon, icon group, version and manifest types.
  EXPECT_EQ(types, (std::vector<uint16_t>{3, 14, 16, 24}));
  const Bytes out = image.Write();
  EXPECT_EQ(pe_fixture::LoaderLayoutFault(out), "");
  const PeImage again = PeImage::Parse(out);
  EXPECT_TRUE(SameTree(again.Resources(), image.Resources()));
  // Writing the parsed output again must give identical bytes, so Write is deterministic.
  EXPECT_EQ(again.Write(), out) << "not the same bytes when written again";
}

INSTANTIATE_TEST_SUITE_P(Pe, RealExecutable, ::testing::Values("win32", "win64"));

}  // namespace
