// Reading and writing PE executables: headers, section table, resource tree, checksum.
#include "binary/pe_image.h"

#include <algorithm>
#include <set>
#include <utility>

namespace binary {

namespace {

// Each section table entry takes 40 bytes; the table's length, NumberOfSections times this, must
// fit in both the file and SizeOfHeaders.
constexpr uint32_t kSectionHeaderSize = 40;
// Parse rejects a file with more sections than this, and CheckPlan rejects a plan whose added
// section would pass it.
constexpr uint32_t kMaxSections = 96;  // the loader's own limit
// Indexes into the optional header's data directory array, whose entries are 8 bytes each
// (address, size). The certificate and bound-import entries hold file offsets rather than RVAs,
// which is why their members are called offsets.
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kCertificateDirectory = 4;
constexpr uint32_t kRelocationDirectory = 5;
constexpr uint32_t kBoundImportDirectory = 11;
// Upper bound on the leaves ReadResources will collect; one more leaf throws the "too large"
// error.
constexpr size_t kMaxResources = 65536;

// Optional header field offsets shared by PE32 and PE32+.
constexpr size_t kSizeOfInitializedData = 8;
constexpr size_t kSectionAlignment = 32;
constexpr size_t kFileAlignment = 36;
constexpr size_t kSizeOfImage = 56;
constexpr size_t kSizeOfHeaders = 60;
// Write recomputes this field last, and PeChecksum treats its four bytes as zero.
constexpr size_t kCheckSum = 64;

// Where a section ends in memory as the loader maps it: its extent is VirtualSize (SizeOfRawData
// when that is 0) rounded up to the section alignment, and the next section must start exactly
// there. A raw size longer than the virtual one is file padding the loader does not map.
uint64_t LoaderEnd(uint64_t address, uint64_t virtualSize, uint64_t rawSize, uint64_t alignment) {
  // Example: address 0x1000, VirtualSize 0x1234, alignment 0x1000 gives 0x1000 + 0x2000 = 0x3000;
  // with VirtualSize 0 and SizeOfRawData 0x200 it gives 0x2000.
  return address + AlignUp(virtualSize != 0 ? virtualSize : rawSize, alignment);
}

// x & (x - 1) clears the lowest set bit, so only one set bit leaves zero (0x200 & 0x1FF == 0);
// zero is excluded first because it would pass that test.
bool PowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// kDamaged is for header fields out of the file's range; kDamagedResources is also what
// RvaToOffset throws for any RVA no section maps, including during relocation reads.
const char* const kDamaged = "damaged executable (a header runs past the end of the file)";
const char* const kDamagedResources = "damaged executable (bad resource directory)";

}  // namespace

// Named keys sort before numeric ids, names by UTF-16 code unit and ids by value, so a sorted
// directory lists its named entries first, as the resource format and BuildResourceSection's
// named-then-id counts expect.
bool operator<(const ResourceName& a, const ResourceName& b) {
  if (a.named != b.named) return a.named;
  return a.named ? a.name < b.name : a.id < b.id;
}

// Only the active half of the key is compared: a named key ignores its id, and an id key ignores
// its string.
bool operator==(const ResourceName& a, const ResourceName& b) {
  return a.named == b.named && (a.named ? a.name == b.name : a.id == b.id);
}

// Checks the MZ stub, follows the PE header offset at 0x3C, then reads the COFF header, optional
// header, data directories and section table in that order, each bounds-checked; resources are
// read last because RvaToOffset needs the sections.
PeImage PeImage::Parse(Bytes file) {
  PeImage image;
  image.file_ = std::move(file);
  const Bytes& f = image.file_;
  // 64 bytes is the DOS header, so the offset field at 0x3C lies inside it.
  if (f.size() < 64 || f[0] != 'M' || f[1] != 'Z') throw Error("not a Windows executable");
  const uint32_t peOffset = ReadU32(f, 0x3C, "not a Windows executable");
  // 24 bytes covers the 4-byte "PE\0\0" signature and the 20-byte COFF header whose fields are
  // read next.
  if (!InRange(f.size(), peOffset, 24) || f[peOffset] != 'P' || f[peOffset + 1] != 'E' ||
      f[peOffset + 2] != 0 || f[peOffset + 3] != 0) {
    throw Error("not a Windows executable (no PE header)");
  }
  const uint16_t numberOfSections = ReadU16(f, peOffset + 6, kDamaged);
  const uint16_t optionalSize = ReadU16(f, peOffset + 20, kDamaged);
  const uint16_t characteristics = ReadU16(f, peOffset + 22, kDamaged);
  // 0x0002 is the COFF executable-image flag; object files without it are refused.
  if (!(characteristics & 0x0002)) throw Error("not an executable image");
  // The optional header follows the signature and COFF header; Write finds the COFF header again
  // by stepping back from this offset.
  image.optionalHeader_ = peOffset + 24;
  const size_t opt = image.optionalHeader_;
  if (!InRange(f.size(), opt, optionalSize)) throw Error(kDamaged);
  const uint16_t magic = ReadU16(f, opt, kDamaged);
  size_t directories;
  // 0x10B is PE32 and 0x20B PE32+; the data directories start 96 or 112 bytes into the optional
  // header because PE32+ widens several fields to 8 bytes.
  if (magic == 0x10B) {
    directories = 96;
  } else if (magic == 0x20B) {
    directories = 112;
    image.is64_ = true;
  } else {
    throw Error("not a Windows executable (unknown optional header)");
  }
  // The fixed fields up to the directory array must all lie within SizeOfOptionalHeader.
  if (optionalSize < directories) throw Error("damaged executable (optional header too short)");
  image.sectionAlignment_ = ReadU32(f, opt + kSectionAlignment, kDamaged);
  image.fileAlignment_ = ReadU32(f, opt + kFileAlignment, kDamaged);
  image.sizeOfHeaders_ = ReadU32(f, opt + kSizeOfHeaders, kDamaged);
  // NumberOfRvaAndSizes is the 4-byte field directly before the directory array.
  image.numberOfDirectories_ = ReadU32(f, opt + directories - 4, kDamaged);
  // Power-of-two alignments are what AlignUp and the modulo check in CheckPlan rely on; section
  // alignment may not be smaller than file alignment.
  if (!PowerOfTwo(image.fileAlignment_) || image.fileAlignment_ > 0x10000 ||
      !PowerOfTwo(image.sectionAlignment_) || image.sectionAlignment_ < image.fileAlignment_) {
    throw Error("damaged executable (bad section or file alignment)");
  }
  // Example: PE32 with 16 directories needs 96 + 16 * 8 = 224 bytes of optional header.
  if (image.numberOfDirectories_ > 16 ||
      directories + 8ull * image.numberOfDirectories_ > optionalSize) {
    throw Error("damaged executable (bad data directory count)");
  }
  if (image.sizeOfHeaders_ > f.size()) throw Error(kDamaged);
  // An index at or past the declared directory count leaves the outputs untouched, so such a
  // directory reads as absent.
  auto directory = [&](uint32_t index, uint32_t& address, uint32_t& size) {
    if (index < image.numberOfDirectories_) {
      address = ReadU32(f, opt + directories + 8 * index, kDamaged);
      size = ReadU32(f, opt + directories + 8 * index + 4, kDamaged);
    }
  };
  directory(kResourceDirectory, image.resourceRva_, image.resourceSize_);
  directory(kCertificateDirectory, image.certificateOffset_, image.certificateSize_);
  directory(kRelocationDirectory, image.relocationRva_, image.relocationSize_);
  directory(kBoundImportDirectory, image.boundImportOffset_, image.boundImportSize_);

  if (numberOfSections > kMaxSections) throw Error("damaged executable (too many sections)");
  // The section table follows the optional header at its declared size, not at a fixed offset,
  // since SizeOfOptionalHeader may exceed the fields used.
  image.sectionTable_ = opt + optionalSize;
  if (!InRange(f.size(), image.sectionTable_, uint64_t{numberOfSections} * kSectionHeaderSize)) {
    throw Error(kDamaged);
  }
  // SizeOfHeaders must cover the whole section table, since the loader maps only that much header.
  if (image.sizeOfHeaders_ < image.sectionTable_ + size_t{numberOfSections} * kSectionHeaderSize) {
    throw Error("damaged executable (the headers are longer than SizeOfHeaders says)");
  }
  // Per section header: VirtualSize at +8, VirtualAddress at +12, SizeOfRawData at +16,
  // PointerToRawData at +20.
  for (uint16_t i = 0; i < numberOfSections; ++i) {
    const size_t header = image.sectionTable_ + size_t{i} * kSectionHeaderSize;
    Section section;
    section.headerOffset = header;
    section.virtualSize = ReadU32(f, header + 8, kDamaged);
    section.virtualAddress = ReadU32(f, header + 12, kDamaged);
    section.rawSize = ReadU32(f, header + 16, kDamaged);
    section.rawOffset = ReadU32(f, header + 20, kDamaged);
    // A section with no raw data has nothing in the file, so its raw offset is not checked.
    if (section.rawSize != 0 && !InRange(f.size(), section.rawOffset, section.rawSize)) {
      throw Error("damaged or cut executable (a section runs past the end of the file)");
    }
    const auto end = [&](const Section& s) {
      return LoaderEnd(s.virtualAddress, s.virtualSize, s.rawSize, image.sectionAlignment_);
    };
    // Every RVA is 32 bits, so a section ending past 4 GiB cannot be addressed.
    if (end(section) > 0xFFFFFFFFull) {
      throw Error("damaged executable (a section runs past the end of the address space)");
    }
    // The loader maps sections in ascending order, each after the one before.
    if (!image.sections_.empty() && section.virtualAddress < end(image.sections_.back())) {
      throw Error("damaged executable (sections overlap or are out of order)");
    }
    image.sections_.push_back(section);
  }
  // Without a resource directory, resources_ stays empty and Write builds a tree from whatever
  // resources are then held.
  if (image.resourceRva_ != 0 || image.resourceSize_ != 0) {
    image.ReadResources(image.resourceRva_, image.resourceSize_);
  }
  return image;
}

// The value the file carries now; compare with PeChecksum over the same bytes to see whether it is
// current.
uint32_t PeImage::StoredChecksum() const {
  return ReadU32(file_, optionalHeader_ + kCheckSum, kDamaged);
}

// Finds a section whose file-backed bytes contain the whole range [rva, rva + length) and returns
// its file offset; the checks subtract instead of add so no sum can overflow.
uint64_t PeImage::RvaToOffset(uint64_t rva, uint64_t length) const {
  for (const Section& s : sections_) {
    // The loader maps no more of the file's data than the section's virtual size.
    const uint64_t mapped = s.virtualSize != 0 ? std::min(s.rawSize, s.virtualSize) : s.rawSize;
    // Example: section at 0x3000, raw offset 0x1200, 0x400 raw bytes, VirtualSize 0x300: rva
    // 0x3100 with length 0x10 passes (0x100 <= 0x300, 0x10 <= 0x200) and maps to 0x1300.
    if (rva >= s.virtualAddress && rva - s.virtualAddress <= mapped &&
        length <= mapped - (rva - s.virtualAddress)) {
      return s.rawOffset + (rva - s.virtualAddress);
    }
  }
  throw Error(kDamagedResources);
}

// Walks the three-level tree, type then name then language, appending one Resource per leaf to
// resources_ in directory order; the root header's stamp and version are kept for Write.
void PeImage::ReadResources(uint32_t rva, uint32_t size) {
  (void)size;  // the linker's figure is not always exact; every read is checked instead
  const Bytes& f = file_;
  // A directory offset met a second time throws, so a tree that loops back on itself cannot
  // recurse without end.
  std::set<uint32_t> seenDirectories;
  // Names, entries and leaves all count: entries may share one name string or one leaf's bytes.
  CopyBudget budget(f.size());
  const char* const tooLarge = "damaged executable (resource tree too large)";

  // A name field with the high bit set is an offset, from the tree's start, to a 16-bit length
  // followed by that many UTF-16 code units with no terminator; otherwise it is an id.
  auto readName = [&](uint32_t field) {
    ResourceName name;
    if (field & 0x80000000u) {
      name.named = true;
      // Example: field 0x80000120 puts the length at rva + 0x120 and the characters from rva +
      // 0x122.
      const uint64_t at = RvaToOffset(uint64_t{rva} + (field & 0x7FFFFFFFu), 2);
      const uint16_t length = ReadU16(f, at, kDamagedResources);
      const uint64_t chars = RvaToOffset(uint64_t{rva} + (field & 0x7FFFFFFFu) + 2, 2u * length);
      budget.Take(2ull * length, tooLarge);
      for (uint16_t k = 0; k < length; ++k) {
        name.name.push_back(static_cast<char16_t>(ReadU16(f, chars + 2u * k, kDamagedResources)));
      }
    } else {
      // An id without the high bit must fit in 16 bits, as ResourceName stores it.
      if (field > 0xFFFF) throw Error(kDamagedResources);
      name.id = static_cast<uint16_t>(field);
    }
    return name;
  };

  // Three levels: type, name, language.
  struct Entry {
    ResourceName key;
    uint32_t target;
  };
  // A directory is a 16-byte header with named and id entry counts at +12 and +14, followed by
  // 8-byte entries; all entries are range-checked by one RvaToOffset call before any is read.
  auto readDirectory = [&](uint32_t offset, bool isRoot) {
    if (!seenDirectories.insert(offset).second) throw Error(kDamagedResources);
    const uint64_t at = RvaToOffset(uint64_t{rva} + offset, 16);
    if (isRoot) {
      // Only the root's stamp and version are kept; BuildResourceSection writes these same values
      // into every directory it produces.
      resourceStamp_ = ReadU32(f, at + 4, kDamagedResources);
      resourceMajor_ = ReadU16(f, at + 8, kDamagedResources);
      resourceMinor_ = ReadU16(f, at + 10, kDamagedResources);
    }
    const uint32_t count =
        uint32_t{ReadU16(f, at + 12, kDamagedResources)} + ReadU16(f, at + 14, kDamagedResources);
    const uint64_t entries = RvaToOffset(uint64_t{rva} + offset + 16, 8ull * count);
    std::vector<Entry> result;
    for (uint32_t i = 0; i < count; ++i) {
      // Counted before the entry is read, so a large count is stopped by the budget as well as by
      // the range check.
      budget.Take(sizeof(Entry), tooLarge);
      const uint32_t nameField = ReadU32(f, entries + 8ull * i, kDamagedResources);
      const uint32_t target = ReadU32(f, entries + 8ull * i + 4, kDamagedResources);
      result.push_back({readName(nameField), target});
    }
    return result;
  };

  for (const Entry& type : readDirectory(0, true)) {
    // Type and name entries must point at subdirectories (high bit set); the low 31 bits are the
    // subdirectory's offset in the tree.
    if (!(type.target & 0x80000000u)) throw Error(kDamagedResources);
    for (const Entry& name : readDirectory(type.target & 0x7FFFFFFFu, false)) {
      if (!(name.target & 0x80000000u)) throw Error(kDamagedResources);
      for (const Entry& language : readDirectory(name.target & 0x7FFFFFFFu, false)) {
        // Language entries must be numeric ids pointing at data entries, which have the high bit
        // clear.
        if ((language.target & 0x80000000u) || language.key.named) {
          throw Error(kDamagedResources);
        }
        // A data entry is 16 bytes: data RVA, size, code page, then a reserved word; the data RVA
        // is image-relative, not relative to the tree.
        const uint64_t entry = RvaToOffset(uint64_t{rva} + language.target, 16);
        const uint32_t dataRva = ReadU32(f, entry, kDamagedResources);
        const uint32_t dataSize = ReadU32(f, entry + 4, kDamagedResources);
        // Each leaf keeps its own copy of the type's and the name's strings.
        budget.Take(
            sizeof(Resource) + 2ull * (type.key.name.size() + name.key.name.size()) + dataSize,
            tooLarge);
        if (resources_.size() >= kMaxResources) throw Error(tooLarge);
        Resource resource;
        resource.type = type.key;
        resource.name = name.key;
        resource.language = language.key.id;
        resource.codePage = ReadU32(f, entry + 8, kDamagedResources);
        resource.data = Slice(f, RvaToOffset(dataRva, dataSize), dataSize, kDamagedResources);
        resources_.push_back(std::move(resource));
      }
    }
  }
}

// Orders by type, then name, then language; stable, so leaves with the same three keys keep their
// input order.
void SortResources(std::vector<Resource>& resources) {
  std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    if (!(a.type == b.type)) return a.type < b.type;
    if (!(a.name == b.name)) return a.name < b.name;
    return a.language < b.language;
  });
}

// Takes the resources by value because it sorts them. First groups the sorted leaves, then lays
// out every offset, then writes into a zero-filled buffer; sectionRva must be the RVA the result
// will be mapped at, as data entries hold absolute RVAs.
Bytes BuildResourceSection(std::vector<Resource> resources, uint32_t sectionRva,
                           uint32_t timeDateStamp, uint16_t majorVersion, uint16_t minorVersion) {
  SortResources(resources);
  struct NameGroup {
    size_t first, count;  // leaves
    uint32_t directory = 0, string = 0;
  };
  struct TypeGroup {
    std::vector<NameGroup> names;
    uint32_t directory = 0, string = 0;
  };
  std::vector<TypeGroup> types;
  // Sorting puts equal types and names next to each other, so a change of type opens a new type
  // with a new name group, and a change of name within a type opens a new name group. Example:
  // (ICON,1,0x407), (ICON,1,0x409), (ICON,2,0x409) give one type with name groups {first 0, count
  // 2} and {first 2, count 1}.
  for (size_t i = 0; i < resources.size(); ++i) {
    if (types.empty() || !(resources[types.back().names.back().first].type == resources[i].type)) {
      types.push_back({{{i, 0}}, 0, 0});
    } else if (!(resources[types.back().names.back().first].name == resources[i].name)) {
      types.back().names.push_back({i, 0});
    }
    ++types.back().names.back().count;
  }

  // Directories first (root, types' then names'), then the data entries, the name strings and
  // the data itself, the order the resource compilers use.
  uint64_t offset = 16 + 8ull * types.size();
  // Example: with two types the root takes 16 + 2 * 8 = 32 bytes, so the first type directory
  // starts at 32.
  for (TypeGroup& type : types) {
    type.directory = static_cast<uint32_t>(offset);
    offset += 16 + 8ull * type.names.size();
  }
  for (TypeGroup& type : types) {
    for (NameGroup& name : type.names) {
      name.directory = static_cast<uint32_t>(offset);
      offset += 16 + 8ull * name.count;
    }
  }
  // Data entries follow all directories, 16 bytes per leaf, in the same leaf order the write loop
  // walks.
  const uint64_t dataEntries = offset;
  offset += 16ull * resources.size();
  // A stored name is its 16-bit length plus 2 bytes per code unit.
  auto stringSize = [](const ResourceName& name) { return 2 + 2ull * name.name.size(); };
  for (TypeGroup& type : types) {
    const ResourceName& key = resources[type.names.front().first].type;
    if (key.named) {
      type.string = static_cast<uint32_t>(offset);
      offset += stringSize(key);
    }
    for (NameGroup& name : type.names) {
      const ResourceName& nameKey = resources[name.first].name;
      if (nameKey.named) {
        name.string = static_cast<uint32_t>(offset);
        offset += stringSize(nameKey);
      }
    }
  }
  // Each leaf's data starts on an 8-byte boundary. Example: strings ending at 0x1E6 put the first
  // data at 0x1E8.
  std::vector<uint32_t> dataOffsets;
  for (const Resource& resource : resources) {
    offset = AlignUp(offset, 8);
    dataOffsets.push_back(static_cast<uint32_t>(offset));
    offset += resource.data.size();
  }
  // The last byte's RVA must fit in the 32-bit data entry fields.
  if (offset + sectionRva > 0xFFFFFFFFull) throw Error("resources too large");

  // Zero fill leaves padding and each directory's Characteristics field (its first 4 bytes) at
  // zero, since directoryHeader writes only bytes 4 to 15.
  Bytes out(static_cast<size_t>(offset), 0);
  auto directoryHeader = [&](uint32_t at, size_t namedCount, size_t idCount) {
    PutU32(out, at + 4, timeDateStamp);
    PutU16(out, at + 8, majorVersion);
    PutU16(out, at + 10, minorVersion);
    PutU16(out, at + 12, static_cast<uint16_t>(namedCount));
    PutU16(out, at + 14, static_cast<uint16_t>(idCount));
  };
  // Named keys become the high bit plus their string's offset; ids are stored as they are.
  auto nameField = [](const ResourceName& key, uint32_t string) {
    return key.named ? 0x80000000u | string : uint32_t{key.id};
  };
  auto putString = [&](uint32_t at, const std::u16string& text) {
    PutU16(out, at, static_cast<uint16_t>(text.size()));
    for (size_t k = 0; k < text.size(); ++k) PutU16(out, at + 2 + 2 * k, text[k]);
  };
  auto countNamed = [](auto begin, auto end, auto isNamed) {
    return static_cast<size_t>(std::count_if(begin, end, isNamed));
  };

  // Named types sort first, so the first namedTypes root entries are exactly the named ones the
  // header counts.
  const size_t namedTypes = countNamed(types.begin(), types.end(), [&](const TypeGroup& t) {
    return resources[t.names.front().first].type.named;
  });
  // The header's entry counts are 16-bit fields.
  if (types.size() > 0xFFFF) throw Error("too many resource types");
  directoryHeader(0, namedTypes, types.size() - namedTypes);
  size_t leaf = 0;
  for (size_t t = 0; t < types.size(); ++t) {
    const TypeGroup& type = types[t];
    const ResourceName& typeKey = resources[type.names.front().first].type;
    PutU32(out, 16 + 8 * t, nameField(typeKey, type.string));
    // The high bit marks the entry's target as a subdirectory, the form ReadResources requires at
    // this level.
    PutU32(out, 16 + 8 * t + 4, 0x80000000u | type.directory);
    if (typeKey.named) putString(type.string, typeKey.name);
    const size_t namedNames =
        countNamed(type.names.begin(), type.names.end(),
                   [&](const NameGroup& n) { return resources[n.first].name.named; });
    if (type.names.size() > 0xFFFF) throw Error("too many resources of one type");
    directoryHeader(type.directory, namedNames, type.names.size() - namedNames);
    for (size_t n = 0; n < type.names.size(); ++n) {
      const NameGroup& name = type.names[n];
      const ResourceName& nameKey = resources[name.first].name;
      PutU32(out, type.directory + 16 + 8 * n, nameField(nameKey, name.string));
      PutU32(out, type.directory + 16 + 8 * n + 4, 0x80000000u | name.directory);
      if (nameKey.named) putString(name.string, nameKey.name);
      if (name.count > 0xFFFF) throw Error("too many languages of one resource");
      // Language directories hold only id entries, matching ReadResources' refusal of named
      // languages.
      directoryHeader(name.directory, 0, name.count);
      // leaf counts across all names in sorted order, so it indexes dataEntries and dataOffsets in
      // step with the layout pass.
      for (size_t l = 0; l < name.count; ++l, ++leaf) {
        const Resource& resource = resources[name.first + l];
        const uint32_t entry = static_cast<uint32_t>(dataEntries + 16 * leaf);
        PutU32(out, name.directory + 16 + 8 * l, resource.language);
        PutU32(out, name.directory + 16 + 8 * l + 4, entry);
        PutU32(out, entry, sectionRva + dataOffsets[leaf]);
        PutU32(out, entry + 4, static_cast<uint32_t>(resource.data.size()));
        PutU32(out, entry + 8, resource.codePage);
        std::copy(resource.data.begin(), resource.data.end(), out.begin() + dataOffsets[leaf]);
      }
    }
  }
  return out;
}

// True when some base relocation could patch any of the 8 bytes starting below rva and reaching at
// or past it, or when the relocation table cannot be read.
bool PeImage::RelocationsReach(uint64_t rva) const {
  // Unreadable relocations count as reaching anywhere: nothing is moved on a guess.
  if (relocationSize_ == 0) return false;
  try {
    uint64_t at = 0;
    // Each block is an 8-byte header (page RVA, block size including header) followed by 2-byte
    // entries: type in the top 4 bits, page offset in the low 12.
    while (at + 8 <= relocationSize_) {
      const uint64_t block = RvaToOffset(uint64_t{relocationRva_} + at, 8);
      const uint32_t page = ReadU32(file_, block, kDamaged);
      const uint32_t size = ReadU32(file_, block + 4, kDamaged);
      // A block smaller than its own header, or running past the directory's size, makes the table
      // unreadable.
      if (size < 8 || size > relocationSize_ - at) return true;
      const uint64_t entries = RvaToOffset(uint64_t{relocationRva_} + at + 8, size - 8);
      for (uint32_t k = 0; k + 2 <= size - 8; k += 2) {
        const uint16_t entry = ReadU16(file_, entries + k, kDamaged);
        // Type 0 entries are padding. Example: page 0x5000, entry 0xA010 patches up to 0x5018,
        // which reaches an rva of 0x5010.
        if (entry >> 12 != 0 && uint64_t{page} + (entry & 0xFFF) + 8 > rva) return true;
      }
      at += size;
    }
  } catch (const Error&) {
    return true;
  }
  return false;
}

// Returns the section index to rebuild in and whether the relocation section after it moves; an
// index equal to the section count means a new section is appended.
PeImage::ResourceHome PeImage::ChooseResourceHome() const {
  // The tree is rewritten in place of the section that starts with it when that section is the
  // last one, or is followed only by the base relocations (as the linker leaves it), which then
  // move up behind it: nothing refers to where they lie but their directory entry. Otherwise a
  // new section is added at the end and the old one stays, unused.
  uint64_t rawEnd = sizeOfHeaders_;
  // rawEnd is where the last section's file data ends, or SizeOfHeaders when no section has data.
  for (const Section& s : sections_) {
    if (s.rawSize != 0) rawEnd = std::max<uint64_t>(rawEnd, uint64_t{s.rawOffset} + s.rawSize);
  }
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    // Only a section that starts exactly at the resource RVA and has file data is a candidate.
    if (resourceRva_ == 0 || s.virtualAddress != resourceRva_ || s.rawSize == 0) continue;
    // Cutting the file where its data begins must keep the headers and every section before it.
    if (s.rawOffset < sizeOfHeaders_) continue;
    // Every earlier section's data must end at or before this one's, or cutting the file here
    // would lose some of it.
    bool othersBefore = true;
    for (size_t k = 0; k < i; ++k) {
      const Section& other = sections_[k];
      if (other.rawSize != 0 && uint64_t{other.rawOffset} + other.rawSize > s.rawOffset) {
        othersBefore = false;
      }
    }
    if (!othersBefore) continue;
    const uint64_t rawStop = uint64_t{s.rawOffset} + s.rawSize;
    const size_t after = sections_.size() - i - 1;
    // The resource section is last in the table and its data ends the section data, so the tree
    // can simply take its place.
    if (after == 0 && rawStop == rawEnd) return {i, false};
    const Section& next = sections_.back();
    // The one following section must be the relocation section, lie wholly after the resource
    // data, end the section data, and no relocation may patch bytes at or after the resource
    // section, since those bytes move.
    if (after == 1 && next.virtualAddress == relocationRva_ && next.rawSize != 0 &&
        next.rawOffset >= rawStop && uint64_t{next.rawOffset} + next.rawSize == rawEnd &&
        !RelocationsReach(s.virtualAddress)) {
      return {i, true};
    }
  }
  return {sections_.size(), false};
}

// Starts from every section as kKept, then puts the tree at its home (or in a new entry) and, when
// chosen, the relocations right after it; tailFrom is where the file's section data ends, whatever
// follows there being copied after the placed sections.
PeImage::LayoutPlan PeImage::PlanLayout(const ResourceHome& home, uint64_t treeSize) const {
  LayoutPlan plan;
  plan.tailFrom = sizeOfHeaders_;
  for (const Section& s : sections_) {
    plan.sections.push_back({s.headerOffset, s.virtualSize, s.virtualAddress, s.rawSize,
                             s.rawOffset, PlannedSection::kKept, 0});
    if (s.rawSize != 0) {
      plan.tailFrom = std::max<uint64_t>(plan.tailFrom, uint64_t{s.rawOffset} + s.rawSize);
    }
  }
  // Where the next placed section goes: in memory right after the one before it, in the file at
  // the next aligned offset.
  uint64_t nextAddress, nextRaw;
  size_t first;  // the first planned section that is placed anew
  if (home.section < sections_.size()) {
    first = home.section;
    const Section& tree = sections_[first];
    nextAddress = tree.virtualAddress;
    nextRaw = tree.rawOffset;
    plan.keep = tree.rawOffset;
    plan.replacedRawSize = tree.rawSize;
  } else {
    first = sections_.size();
    // With no sections the first address follows the headers; the max with 1 keeps a zero
    // SizeOfHeaders from giving address 0. Example: SizeOfHeaders 0x400 and alignment 0x1000 give
    // 0x1000.
    nextAddress = AlignUp(std::max<uint32_t>(sizeOfHeaders_, 1), sectionAlignment_);
    if (!sections_.empty()) nextAddress = End(plan.sections.back());
    // An added section's data goes after all existing data, so everything up to tailFrom is kept
    // and the tail moves behind it.
    nextRaw = AlignUp(plan.tailFrom, fileAlignment_);
    plan.keep = plan.tailFrom;
    plan.addsSection = true;
    // The new header slot follows the last existing section header.
    plan.sections.push_back({sectionTable_ + sections_.size() * kSectionHeaderSize, 0, 0, 0, 0,
                             PlannedSection::kTree, 0});
  }
  PlannedSection& tree = plan.sections[first];
  tree.source = PlannedSection::kTree;
  tree.virtualAddress = nextAddress;
  tree.virtualSize = treeSize;
  tree.rawOffset = nextRaw;
  // VirtualSize is the tree's exact size; the raw size is padded to the file alignment.
  tree.rawSize = AlignUp(treeSize, fileAlignment_);
  // The relocations keep their sizes; from records where their bytes lie in the input so Write can
  // copy them.
  if (home.movesRelocations) {
    PlannedSection& moved = plan.sections[first + 1];
    moved.source = PlannedSection::kMoved;
    moved.from = moved.rawOffset;
    moved.virtualAddress = End(tree);
    moved.rawOffset = tree.rawOffset + tree.rawSize;
  }
  const PlannedSection& last = plan.sections.back();
  // tailTo is where the kept tail will start in the output, and SizeOfImage is the loader end of
  // the last section.
  plan.tailTo = last.rawOffset + last.rawSize;
  plan.sizeOfImage = End(last);
  return plan;
}

uint64_t PeImage::End(const PlannedSection& s) const {
  return LoaderEnd(s.virtualAddress, s.virtualSize, s.rawSize, sectionAlignment_);
}

// Throws unless the plan keeps the loader's rules: 32-bit addresses, no memory gaps or overlaps,
// file-aligned placed data in order after plan.keep, and room for any added header.
void PeImage::CheckPlan(const LayoutPlan& plan) const {
  const char* const broken = "cannot lay out the branded executable as the loader requires";
  if (plan.sections.size() > kMaxSections) throw Error("no room for another section");
  uint64_t rawStop = plan.keep;
  const uint64_t headersEnd = AlignUp(std::max<uint32_t>(sizeOfHeaders_, 1), sectionAlignment_);
  for (size_t i = 0; i < plan.sections.size(); ++i) {
    const PlannedSection& s = plan.sections[i];
    // Both the loader end and the file end must fit the 32-bit header fields.
    if (End(s) > 0xFFFFFFFFull || s.rawOffset + s.rawSize > 0xFFFFFFFFull) {
      throw Error("resources too large");
    }
    // Sections at the address they had were checked when read; sections the plan puts at a new
    // address start exactly where the one before ends.
    const bool newAddress = s.source == PlannedSection::kMoved ||
                            (s.source == PlannedSection::kTree && plan.addsSection);
    if (i > 0) {
      const uint64_t expected = End(plan.sections[i - 1]);
      // Example: previous section ending at 0x6000 requires a newly placed section at exactly
      // 0x6000, while a kept one may sit at 0x6000 or later.
      if (newAddress ? s.virtualAddress != expected : s.virtualAddress < expected) {
        throw Error(broken);
      }
    }
    // The headers take the image's first pages.
    if (newAddress && s.virtualAddress < headersEnd) throw Error(broken);
    if (s.source != PlannedSection::kKept) {
      // rawStop starts at plan.keep, so placed data may not overlap what Write copies from the
      // input, nor each other.
      if (s.rawOffset % fileAlignment_ != 0 || s.rawOffset < rawStop) throw Error(broken);
      rawStop = s.rawOffset + s.rawSize;
    }
  }
  // Both values must agree with what the section list implies, or the headers Write sets would
  // disagree with the bytes.
  if (plan.sizeOfImage != End(plan.sections.back()) || plan.tailTo != rawStop) throw Error(broken);
  if (!plan.addsSection) return;
  // The new header goes after the last one, in the headers' room before the first section's data.
  const size_t header = plan.sections.back().headerOffset;
  // The first section's data, or SizeOfHeaders if lower, bounds the room left for another section
  // header.
  uint64_t firstRaw = sizeOfHeaders_;
  for (const Section& s : sections_) {
    if (s.rawSize != 0) firstRaw = std::min<uint64_t>(firstRaw, s.rawOffset);
  }
  if (header + kSectionHeaderSize > firstRaw) {
    throw Error("no room in the headers for a resource section");
  }
  // A bound-import table overlapping the new header's 40 bytes would be overwritten.
  if (boundImportSize_ != 0 && boundImportOffset_ < header + kSectionHeaderSize &&
      uint64_t{boundImportOffset_} + boundImportSize_ > header) {
    throw Error("a bound-import table lies where the new section header must go");
  }
  // The resource tree needs a data directory slot to point at it.
  if (numberOfDirectories_ <= kResourceDirectory) {
    throw Error("the executable has no resource directory entry");
  }
}

// The tree is built before the layout because its data entries hold absolute RVAs, so treeRva is
// worked out here exactly as PlanLayout will place it.
Bytes PeImage::Write() const {
  // Plan, check, then write: every section's place is known before a byte is written.
  const ResourceHome home = ChooseResourceHome();
  uint64_t treeRva;
  if (home.section < sections_.size()) {
    treeRva = sections_[home.section].virtualAddress;
  } else if (!sections_.empty()) {
    const Section& last = sections_.back();
    treeRva = LoaderEnd(last.virtualAddress, last.virtualSize, last.rawSize, sectionAlignment_);
  } else {
    treeRva = AlignUp(std::max<uint32_t>(sizeOfHeaders_, 1), sectionAlignment_);
  }
  if (treeRva > 0xFFFFFFFFull) throw Error("image too large");
  const Bytes tree = BuildResourceSection(resources_, static_cast<uint32_t>(treeRva),
                                          resourceStamp_, resourceMajor_, resourceMinor_);
  const LayoutPlan plan = PlanLayout(home, tree.size());
  CheckPlan(plan);

  // The bytes: the input up to the first placed section, the placed sections, then whatever
  // followed the last section's data (a symbol table, say).
  Bytes out(file_.begin(), file_.begin() + static_cast<ptrdiff_t>(plan.keep));
  // Set when the tree is written; the tree always gets a placed section, so it is non-null for the
  // header updates below.
  const PlannedSection* treeSection = nullptr;
  for (const PlannedSection& s : plan.sections) {
    if (s.source == PlannedSection::kKept) continue;
    // Zero padding up to each placed section's file offset, then its bytes, then zero padding up
    // to its aligned raw size.
    out.resize(static_cast<size_t>(s.rawOffset), 0);
    if (s.source == PlannedSection::kTree) {
      treeSection = &s;
      out.insert(out.end(), tree.begin(), tree.end());
    } else {
      out.insert(out.end(), file_.begin() + static_cast<ptrdiff_t>(s.from),
                 file_.begin() + static_cast<ptrdiff_t>(s.from + s.rawSize));
    }
    out.resize(static_cast<size_t>(s.rawOffset + s.rawSize), 0);
  }
  // In place, tailFrom is at or after the home section's end; when adding a section, keep equals
  // tailFrom, so the tail lands after the new data.
  out.insert(out.end(), file_.begin() + static_cast<ptrdiff_t>(plan.tailFrom), file_.end());

  // The headers, as planned.
  if (plan.addsSection) {
    // The new header is cleared first so its relocation, line-number and other fields read as
    // zero.
    const size_t header = treeSection->headerOffset;
    std::fill(out.begin() + static_cast<ptrdiff_t>(header),
              out.begin() + static_cast<ptrdiff_t>(header + kSectionHeaderSize), 0);
    static const uint8_t name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, out.begin() + static_cast<ptrdiff_t>(header));
    PutU32(out, header + 36, 0x40000040u);  // initialized data, readable
    // The PE signature is 24 bytes before the optional header; NumberOfSections sits 6 bytes after
    // it.
    PutU16(out, optionalHeader_ - 24 + 6, static_cast<uint16_t>(plan.sections.size()));
  }
  const size_t directories = optionalHeader_ + (is64_ ? 112 : 96);
  for (const PlannedSection& s : plan.sections) {
    if (s.source == PlannedSection::kKept) continue;
    PutU32(out, s.headerOffset + 8, static_cast<uint32_t>(s.virtualSize));
    PutU32(out, s.headerOffset + 12, static_cast<uint32_t>(s.virtualAddress));
    PutU32(out, s.headerOffset + 16, static_cast<uint32_t>(s.rawSize));
    PutU32(out, s.headerOffset + 20, static_cast<uint32_t>(s.rawOffset));
    if (s.source == PlannedSection::kMoved) {
      // Only the relocation directory's address changes; its size is unchanged because the same
      // bytes move.
      PutU32(out, directories + 8 * kRelocationDirectory, static_cast<uint32_t>(s.virtualAddress));
    }
  }
  PutU32(out, directories + 8 * kResourceDirectory, static_cast<uint32_t>(treeRva));
  PutU32(out, directories + 8 * kResourceDirectory + 4, static_cast<uint32_t>(tree.size()));
  PutU32(out, optionalHeader_ + kSizeOfImage, static_cast<uint32_t>(plan.sizeOfImage));
  // The COFF header starts 20 bytes before the optional header; PointerToSymbolTable is at +8.
  const size_t coff = optionalHeader_ - 20;
  const uint32_t symbols = ReadU32(out, coff + 8, kDamaged);
  // A symbol table inside the moved tail shifts with it. Example: tailFrom 0x5000, tailTo 0x5800,
  // symbols at 0x5100 become 0x5900.
  if (symbols != 0 && symbols >= plan.tailFrom) {
    const int64_t shift = static_cast<int64_t>(plan.tailTo) - static_cast<int64_t>(plan.tailFrom);
    PutU32(out, coff + 8, static_cast<uint32_t>(symbols + shift));
  }
  // The replaced section's raw size (zero when a section is added) comes out and the tree
  // section's raw size goes in.
  const uint64_t initialized = ReadU32(out, optionalHeader_ + kSizeOfInitializedData, kDamaged);
  PutU32(out, optionalHeader_ + kSizeOfInitializedData,
         static_cast<uint32_t>(initialized - plan.replacedRawSize + treeSection->rawSize));
  // Computed after every other byte is final, since any later change would invalidate it.
  PutU32(out, optionalHeader_ + kCheckSum, PeChecksum(out, optionalHeader_ + kCheckSum));
  return out;
}

// Sums the file as little-endian 16-bit words with end-around carry, the checksum field read as
// zero and an odd last byte paired with zero, then adds the file length. Example: bytes 01 02 03
// give 0x0201 + 0x0003 = 0x0204, plus 3 is 0x0207.
uint32_t PeChecksum(const Bytes& file, size_t checksumOffset) {
  auto byteAt = [&](size_t i) -> uint32_t {
    if (i >= file.size() || (i >= checksumOffset && i - checksumOffset < 4)) return 0;
    return file[i];
  };
  uint64_t sum = 0;
  for (size_t i = 0; i < file.size(); i += 2) {
    sum += byteAt(i) | byteAt(i + 1) << 8;
    // Folding the carry back into the low 16 bits after each word keeps the running sum from
    // growing.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + file.size());
}

}  // namespace binary
