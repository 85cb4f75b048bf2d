// The header reader of jlaunch-check: ELF class and machine, PE format, machine and imported DLLs,
// on crafted files cut at every length and on the launcher's own executable.
#include "binary/binary_headers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the low `size` bytes of value in little-endian order at offset `at`, first growing the
// vector with zero bytes if it is too short. For example, Put(bytes, 0, 0x5A4D, 2) stores 0x4D
// then 0x5A, the MZ signature.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
  if (bytes.size() < at + static_cast<size_t>(size)) bytes.resize(at + static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) bytes[at + static_cast<size_t>(i)] = (value >> (8 * i)) & 0xFF;
}

// Copies the text together with its terminating zero, growing the vector as needed, so each name
// in the file ends where it should.
void PutText(std::vector<uint8_t>& bytes, size_t at, const char* text) {
  const size_t length = std::strlen(text) + 1;
  if (bytes.size() < at + length) bytes.resize(at + length);
  std::memcpy(bytes.data() + at, text, length);
}

// A PE file of `bits` bits whose import directory names `imports`, in one section.
std::vector<uint8_t> Pe(int bits, uint16_t machine, const std::vector<const char*>& imports) {
  // Builds a zeroed 0x400-byte file: a DOS header whose field at 0x3C points to the PE signature
  // at 0x40, then the file header, the optional header at 0x58, one section header right after it,
  // and the import descriptors at file offset 0x200.
  std::vector<uint8_t> bytes(0x400, 0);
  Put(bytes, 0, 0x5A4D, 2);
  Put(bytes, 0x3C, 0x40, 4);
  Put(bytes, 0x40, 0x4550, 4);
  Put(bytes, 0x44, machine, 2);
  Put(bytes, 0x46, 1, 2);  // one section
  // 224 and 240 bytes are the optional-header sizes of PE32 and PE32+ with 16 data directories;
  // 0x10B and 0x20B below are their magic values.
  const uint32_t optionalSize = bits == 64 ? 240 : 224;
  Put(bytes, 0x54, optionalSize, 2);
  const size_t optional = 0x58;
  Put(bytes, optional, bits == 64 ? 0x20B : 0x10B, 2);
  // The data-directory count sits 92 bytes into a PE32 optional header and 108 into a PE32+ one.
  // Each directory entry that follows is 8 bytes, so count + 4 + 8 is the second entry, the import
  // table.
  const size_t count = optional + (bits == 64 ? 108 : 92);
  Put(bytes, count, 16, 4);
  Put(bytes, count + 4 + 8, 0x1000, 4);  // import directory RVA
  // Import descriptors are 20 bytes each, one per DLL plus the all-zero entry that ends the list:
  // two imports give 60.
  Put(bytes, count + 4 + 12, 20 * (imports.size() + 1), 4);
  // The section maps RVA 0x1000 to file offset 0x200. Any RVA r in it is therefore found at file
  // byte 0x200 + (r - 0x1000).
  const size_t section = optional + optionalSize;
  std::memcpy(bytes.data() + section, ".idata", 6);
  Put(bytes, section + 8, 0x200, 4);    // virtual size
  Put(bytes, section + 12, 0x1000, 4);  // virtual address
  Put(bytes, section + 16, 0x200, 4);   // raw size
  Put(bytes, section + 20, 0x200, 4);   // raw offset
  for (size_t i = 0; i < imports.size(); ++i) {
    // Name i sits at RVA 0x1100 + 0x20 * i, which is file offset 0x300 + 0x20 * i. The
    // descriptor's field at offset 12 holds that RVA, and its field at offset 16 is set to 0x1180.
    const uint32_t name = 0x1100 + static_cast<uint32_t>(i) * 0x20;
    Put(bytes, 0x200 + i * 20 + 12, name, 4);
    Put(bytes, 0x200 + i * 20 + 16, 0x1180, 4);
    PutText(bytes, 0x200 + (name - 0x1000), imports[i]);
  }
  return bytes;
}

TEST(BinaryHeaders, ReadsPeFormatMachineAndImports) {
  struct Case {
    int bits;
    uint16_t machine;
    const char* described;
  } cases[] = {{32, 0x14C, "PE32 (32-bit) x86"},
               {64, 0x8664, "PE32+ (64-bit) x86-64"},
               {64, 0xAA64, "PE32+ (64-bit) ARM64"},
               {64, 0x1234, "PE32+ (64-bit) machine 0x1234"}};
  // Both widths and several machines are built with the same two imports. The expected
  // descriptions show that an unknown machine such as 0x1234 is printed in hex.
  for (const auto& c : cases) {
    const BinaryHeaders headers =
        ParseBinaryHeaders(Pe(c.bits, c.machine, {"fakedep.dll", "KERNEL32.dll"}));
    EXPECT_EQ(headers.format, BinaryHeaders::Format::kPe) << c.described;
    EXPECT_EQ(headers.bits, c.bits);
    EXPECT_EQ(headers.machine, c.machine);
    EXPECT_EQ(headers.imports, (std::vector<std::string>{"fakedep.dll", "KERNEL32.dll"}));
    EXPECT_EQ(headers.problem, "");
    EXPECT_EQ(DescribeBinary(headers), c.described);
  }
  // With no imports, the directory holds only the terminating descriptor, and the list must come
  // back empty.
  EXPECT_TRUE(ParseBinaryHeaders(Pe(32, 0x14C, {})).imports.empty());
}

// Cut anywhere, a file gives either what the whole one gives or a problem, never a read past its
// end (the sanitizer build checks that) and never a name cut short.
TEST(BinaryHeaders, AFileCutAnywhereIsReadWithinItsBounds) {
  const std::vector<uint8_t> whole = Pe(64, 0x8664, {"fakedep.dll", "msvcrt.dll"});
  // Every prefix from 0 to 0x2FF bytes ends before the first name at file offset 0x300. Each cut
  // therefore loses at least the names' bytes.
  for (size_t size = 0; size < 0x300; ++size) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    const BinaryHeaders headers = ParseBinaryHeaders(cut);
    if (headers.problem.empty() && headers.format == BinaryHeaders::Format::kPe) {
      EXPECT_EQ(headers.imports, (std::vector<std::string>{"fakedep.dll", "msvcrt.dll"})) << size;
    } else {
      EXPECT_NE(headers.problem, "") << size;
      // Any names that do come back must be whole, so a cut-short "fakedep.dl" fails here.
      for (const std::string& name : headers.imports) {
        EXPECT_TRUE(name == "fakedep.dll" || name == "msvcrt.dll") << size;
      }
    }
  }
}

TEST(BinaryHeaders, ImportNamesOutsideTheSectionsAreAProblem) {
  std::vector<uint8_t> bytes = Pe(32, 0x14C, {"a.dll"});
  // RVA 0x9000 lies beyond the only section, which covers 0x1000 to 0x11FF, so the name cannot be
  // mapped to a file offset.
  Put(bytes, 0x200 + 12, 0x9000, 4);  // the name's RVA in no section
  EXPECT_EQ(ParseBinaryHeaders(bytes).problem, "an imported DLL's name lies outside the file");
  bytes = Pe(32, 0x14C, {"a.dll"});
  // Zeroing the bytes at 0x40 removes the PE signature. The expected result is an unknown format,
  // not a PE file with a problem.
  Put(bytes, 0x40, 0, 4);  // no PE signature
  EXPECT_EQ(ParseBinaryHeaders(bytes).format, BinaryHeaders::Format::kUnknown);
}

TEST(BinaryHeaders, ReadsElfClassAndMachine) {
  struct Case {
    uint8_t elfClass;
    uint8_t data;  // 1 little-endian, 2 big-endian
    uint16_t machine;
    const char* described;
  } cases[] = {{2, 1, 62, "ELF 64-bit x86-64"},       {1, 1, 3, "ELF 32-bit x86"},
               {2, 1, 183, "ELF 64-bit AArch64"},     {2, 2, 21, "ELF 64-bit PowerPC 64"},
               {1, 1, 999, "ELF 32-bit machine 999"}, {7, 1, 62, "ELF unknown class x86-64"}};
  for (const auto& c : cases) {
    // 64 bytes is the size of an ELF64 header.
    std::vector<uint8_t> bytes(64, 0);
    // The magic is split into two literals because "\x7fELF" would read E and F as further hex
    // digits of the escape.
    std::memcpy(bytes.data(),
                "\x7f"
                "ELF",
                4);
    // Byte 4 of the ELF identification is the class and byte 5 the byte order. e_machine is at
    // offset 18 in both classes and is stored in that byte order.
    bytes[4] = c.elfClass;
    bytes[5] = c.data;
    bytes[18] = c.data == 2 ? c.machine >> 8 : c.machine & 0xFF;
    bytes[19] = c.data == 2 ? c.machine & 0xFF : c.machine >> 8;
    EXPECT_EQ(DescribeBinary(ParseBinaryHeaders(bytes)), c.described);
  }
  // Magic plus class only: too short for an ELF header, so a problem is reported.
  EXPECT_EQ(ParseBinaryHeaders(std::vector<uint8_t>{0x7F, 'E', 'L', 'F', 2}).problem,
            "ELF header cut short");
  EXPECT_EQ(ParseBinaryHeaders(std::vector<uint8_t>(100, 'x')).format,
            BinaryHeaders::Format::kUnknown);
}

TEST(BinaryHeaders, ReadsARealExecutableAndSaysWhyAFolderIsUnreadable) {
  // Reads the running test binary through Linux's /proc, so its width must equal this build's
  // pointer width.
  const BinaryHeaders self = ReadBinaryHeaders("/proc/self/exe");
  EXPECT_EQ(self.format, BinaryHeaders::Format::kElf);
  EXPECT_EQ(self.bits, static_cast<int>(sizeof(void*) * 8));
  EXPECT_TRUE(SameMachine(self, ReadBinaryHeaders("/proc/self/exe")));
  // A directory cannot be read as a file. It is reported as kUnreadable and never counts as the
  // same machine.
  const BinaryHeaders folder = ReadBinaryHeaders("/");
  EXPECT_EQ(folder.format, BinaryHeaders::Format::kUnreadable);
  EXPECT_FALSE(SameMachine(self, folder));
}

}  // namespace
