// Reading ELF and PE headers from bytes, with every offset checked against the file's size.
#include "binary/binary_headers.h"

#include <cstdio>

namespace {

// A view over a byte vector held by reference, so the vector must outlive it. Read does no bounds
// checking of its own: every caller first proves the span with Has.
class Bytes {
 public:
  explicit Bytes(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  // Written as two comparisons so that offset + size is never computed and cannot wrap. For
  // example, with 100 bytes, offset 96 and size 8, 8 <= 4 fails.
  bool Has(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  // Assembles up to four bytes in either byte order. Read big-endian, the four bytes 7F 45 4C 46
  // give 0x7F454C46, which is the value ParseBinaryHeaders compares against.
  uint32_t Read(uint64_t offset, int size, bool bigEndian = false) const {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      const uint32_t byte = bytes_[static_cast<size_t>(offset) + static_cast<size_t>(i)];
      value |= bigEndian ? byte << (8 * (size - 1 - i)) : byte << (8 * i);
    }
    return value;
  }
  // A zero-terminated text at `offset`, at most `limit` bytes; false when it has no end in the
  // file.
  bool Text(uint64_t offset, size_t limit, std::string& text) const {
    text.clear();
    // Stops after `limit` bytes without a terminator and returns false, just as it does at the end
    // of the file.
    for (uint64_t at = offset; at < bytes_.size() && text.size() < limit; ++at) {
      const char c = static_cast<char>(bytes_[static_cast<size_t>(at)]);
      if (c == '\0') return true;
      text += c;
    }
    return false;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

void ParseElf(const Bytes& in, BinaryHeaders& headers) {
  headers.format = BinaryHeaders::Format::kElf;
  // Twenty bytes reach through e_machine at offset 18. EI_CLASS is at offset 4, and EI_DATA at
  // offset 5 selects big-endian when it is 2. A short file keeps format kElf and records a
  // problem.
  if (!in.Has(0, 20)) {
    headers.problem = "ELF header cut short";
    return;
  }
  const uint32_t elfClass = in.Read(4, 1);
  headers.bits = elfClass == 1 ? 32 : elfClass == 2 ? 64 : 0;
  headers.machine = in.Read(18, 2, in.Read(5, 1) == 2);
}

// Filled from each 40-byte section header: VirtualAddress at 12, VirtualSize at 8, SizeOfRawData
// at 16 and PointerToRawData at 20.
struct Section {
  uint32_t address;
  uint32_t size;
  uint32_t rawSize;
  uint32_t rawOffset;
};

// The file offset of a relative virtual address, when a section's file data holds it.
bool RvaToOffset(const std::vector<Section>& sections, uint32_t rva, uint64_t& offset) {
  for (const Section& section : sections) {
    // Takes the larger of the two sizes, so an address in file padding past the virtual size still
    // maps to the file.
    const uint32_t span = section.size > section.rawSize ? section.size : section.rawSize;
    if (rva >= section.address && rva - section.address < span) {
      const uint32_t within = rva - section.address;
      // For example, with address 0x1000, size 0x400 and rawSize 0x200, RVA 0x1300 gives within
      // 0x300. That is inside the section but past its file data, so the result is false.
      if (within >= section.rawSize) return false;  // in memory only, zero-filled
      offset = static_cast<uint64_t>(section.rawOffset) + within;
      return true;
    }
  }
  return false;
}

void ParsePe(const Bytes& in, BinaryHeaders& headers) {
  headers.format = BinaryHeaders::Format::kPe;
  // Reading e_lfanew at 0x3C is in range because ParseBinaryHeaders required 0x40 bytes before
  // calling. The 24 bytes checked next are the signature plus the 20-byte file header.
  const uint64_t pe = in.Read(0x3C, 4);
  if (!in.Has(pe, 24) || in.Read(pe, 4) != 0x4550) {
    headers.format = BinaryHeaders::Format::kUnknown;
    headers.problem = "MZ file without a PE header";
    return;
  }
  headers.machine = in.Read(pe + 4, 2);
  const uint32_t sectionCount = in.Read(pe + 6, 2);
  const uint32_t optionalSize = in.Read(pe + 20, 2);
  const uint64_t optional = pe + 24;
  // Fewer than two bytes leave no room for the magic read just below.
  if (optionalSize < 2 || !in.Has(optional, optionalSize)) {
    headers.problem = "optional header missing or cut short";
    return;
  }
  const uint32_t magic = in.Read(optional, 2);
  headers.bits = magic == 0x10B ? 32 : magic == 0x20B ? 64 : 0;
  if (headers.bits == 0) {
    headers.problem = "unknown optional header magic";
    return;
  }
  // NumberOfRvaAndSizes sits 16 bytes later in PE32+ because of its wider fields. Each directory
  // entry is 8 bytes, so the import directory, at index 1, starts at directories + 8.
  const uint64_t countAt = optional + (headers.bits == 32 ? 92 : 108);
  const uint64_t directories = countAt + 4;
  // The import directory is the second data directory.
  if (countAt + 4 > optional + optionalSize || in.Read(countAt, 4) < 2 ||
      directories + 16 > optional + optionalSize) {
    // Returns with no problem and an empty import list.
    return;  // no import directory: imports nothing
  }
  const uint32_t importRva = in.Read(directories + 8, 4);
  if (importRva == 0) return;

  std::vector<Section> sections;
  // The section table follows the optional header. A count of at most 65535 times 40 cannot
  // overflow the 64-bit size.
  const uint64_t table = optional + optionalSize;
  if (!in.Has(table, static_cast<uint64_t>(sectionCount) * 40)) {
    headers.problem = "section table cut short";
    return;
  }
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint64_t at = table + static_cast<uint64_t>(i) * 40;
    sections.push_back(
        {in.Read(at + 12, 4), in.Read(at + 8, 4), in.Read(at + 16, 4), in.Read(at + 20, 4)});
  }
  uint64_t descriptor;
  if (!RvaToOffset(sections, importRva, descriptor)) {
    headers.problem = "import directory outside the file's sections";
    return;
  }
  // Descriptors of 20 bytes up to an all-zero one; the name is the fourth field. A bound keeps a
  // damaged file from listing forever.
  for (int i = 0; i < 4096; ++i, descriptor += 20) {
    if (!in.Has(descriptor, 20)) {
      headers.problem = "import directory cut short";
      return;
    }
    const uint32_t nameRva = in.Read(descriptor + 12, 4);
    // The terminating descriptor is recognised by zero name, FirstThunk and OriginalFirstThunk
    // fields; other fields are not examined.
    if (nameRva == 0 && in.Read(descriptor + 16, 4) == 0 && in.Read(descriptor, 4) == 0) return;
    uint64_t nameAt;
    std::string name;
    // A name that runs past 260 bytes without a terminator is treated the same as one outside the
    // file.
    if (!RvaToOffset(sections, nameRva, nameAt) || !in.Text(nameAt, 260, name)) {
      headers.problem = "an imported DLL's name lies outside the file";
      return;
    }
    headers.imports.push_back(name);
  }
}

// A null return lets DescribeBinary fall back to the raw number.
const char* ElfMachineName(unsigned machine) {
  switch (machine) {
    case 3:
      return "x86";
    case 8:
      return "MIPS";
    case 20:
      return "PowerPC";
    case 21:
      return "PowerPC 64";
    case 22:
      return "S/390";
    case 40:
      return "ARM";
    case 62:
      return "x86-64";
    case 183:
      return "AArch64";
    case 243:
      return "RISC-V";
    default:
      return nullptr;
  }
}

const char* PeMachineName(unsigned machine) {
  switch (machine) {
    case 0x14C:
      return "x86";
    case 0x8664:
      return "x86-64";
    case 0x1C4:
      return "ARM";
    case 0xAA64:
      return "ARM64";
    default:
      return nullptr;
  }
}

}  // namespace

// The PE branch needs 0x40 bytes so that e_lfanew is readable. Input matching neither signature
// leaves format kUnknown with a problem.
BinaryHeaders ParseBinaryHeaders(const std::vector<uint8_t>& bytes) {
  BinaryHeaders headers;
  headers.format = BinaryHeaders::Format::kUnknown;
  headers.size = bytes.size();
  const Bytes in(bytes);
  if (in.Has(0, 4) && in.Read(0, 4, true) == 0x7F454C46) {
    ParseElf(in, headers);
  } else if (in.Has(0, 0x40) && in.Read(0, 2) == 0x5A4D) {
    ParsePe(in, headers);
  } else {
    headers.problem = "neither an ELF nor a PE file";
  }
  return headers;
}

// The file is read whole in 64 KiB chunks. On an open or read failure, format keeps its default,
// kUnreadable.
BinaryHeaders ReadBinaryHeaders(const std::string& path) {
  BinaryHeaders headers;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    headers.problem = "cannot be opened";
    return headers;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    headers.problem = "cannot be read";
    return headers;
  }
  return ParseBinaryHeaders(bytes);
}

// For example, ELF, 64 bits, machine 62 gives "ELF 64-bit x86-64", while machine 999 gives "ELF
// 64-bit machine 999".
std::string DescribeBinary(const BinaryHeaders& headers) {
  char number[32];
  switch (headers.format) {
    case BinaryHeaders::Format::kUnreadable:
      return "unreadable (" + headers.problem + ")";
    case BinaryHeaders::Format::kUnknown:
      return "not a library (" + headers.problem + ")";
    case BinaryHeaders::Format::kElf: {
      const char* name = ElfMachineName(headers.machine);
      std::snprintf(number, sizeof number, "machine %u", headers.machine);
      const std::string bits =
          headers.bits ? std::to_string(headers.bits) + "-bit" : std::string("unknown class");
      return "ELF " + bits + " " + (name ? name : number);
    }
    case BinaryHeaders::Format::kPe: {
      const char* name = PeMachineName(headers.machine);
      std::snprintf(number, sizeof number, "machine 0x%X", headers.machine);
      const std::string kind = headers.bits == 64   ? "PE32+ (64-bit)"
                               : headers.bits == 32 ? "PE32 (32-bit)"
                                                    : "PE of unknown format";
      return kind + " " + (name ? name : number);
    }
  }
  return std::string();
}

// Format is compared as well, so an ELF file and a PE file that share a machine number do not
// match.
bool SameMachine(const BinaryHeaders& process, const BinaryHeaders& library) {
  return process.format == library.format && process.bits == library.bits &&
         process.machine == library.machine;
}
