// Reading and writing PE executables: headers, section table, resource tree, checksum.
#include "binary/pe_image.h"

#include <algorithm>
#include <set>
#include <utility>

namespace binary {

namespace {

constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kMaxSections = 96;  // the loader's own limit
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kCertificateDirectory = 4;
constexpr uint32_t kRelocationDirectory = 5;
// Bounds what a hostile tree can make us copy: entries pointing at the same bytes again and
// again would otherwise multiply the input's size.
constexpr uint64_t kMaxResourceBytes = 256u << 20;
constexpr size_t kMaxResources = 65536;

// Optional header field offsets shared by PE32 and PE32+.
constexpr size_t kSizeOfInitializedData = 8;
constexpr size_t kSectionAlignment = 32;
constexpr size_t kFileAlignment = 36;
constexpr size_t kSizeOfImage = 56;
constexpr size_t kSizeOfHeaders = 60;
constexpr size_t kCheckSum = 64;

bool PowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

const char* const kDamaged = "damaged executable (a header runs past the end of the file)";
const char* const kDamagedResources = "damaged executable (bad resource directory)";

}  // namespace

bool operator<(const ResourceName& a, const ResourceName& b) {
  if (a.named != b.named) return a.named;
  return a.named ? a.name < b.name : a.id < b.id;
}

bool operator==(const ResourceName& a, const ResourceName& b) {
  return a.named == b.named && (a.named ? a.name == b.name : a.id == b.id);
}

PeImage PeImage::Parse(Bytes file) {
  PeImage image;
  image.file_ = std::move(file);
  const Bytes& f = image.file_;
  if (f.size() < 64 || f[0] != 'M' || f[1] != 'Z') throw Error("not a Windows executable");
  const uint32_t peOffset = ReadU32(f, 0x3C, "not a Windows executable");
  if (!InRange(f.size(), peOffset, 24) || f[peOffset] != 'P' || f[peOffset + 1] != 'E' ||
      f[peOffset + 2] != 0 || f[peOffset + 3] != 0) {
    throw Error("not a Windows executable (no PE header)");
  }
  const uint16_t numberOfSections = ReadU16(f, peOffset + 6, kDamaged);
  const uint16_t optionalSize = ReadU16(f, peOffset + 20, kDamaged);
  const uint16_t characteristics = ReadU16(f, peOffset + 22, kDamaged);
  if (!(characteristics & 0x0002)) throw Error("not an executable image");
  image.optionalHeader_ = peOffset + 24;
  const size_t opt = image.optionalHeader_;
  if (!InRange(f.size(), opt, optionalSize)) throw Error(kDamaged);
  const uint16_t magic = ReadU16(f, opt, kDamaged);
  size_t directories;
  if (magic == 0x10B) {
    directories = 96;
  } else if (magic == 0x20B) {
    directories = 112;
    image.is64_ = true;
  } else {
    throw Error("not a Windows executable (unknown optional header)");
  }
  if (optionalSize < directories) throw Error("damaged executable (optional header too short)");
  image.sectionAlignment_ = ReadU32(f, opt + kSectionAlignment, kDamaged);
  image.fileAlignment_ = ReadU32(f, opt + kFileAlignment, kDamaged);
  image.sizeOfHeaders_ = ReadU32(f, opt + kSizeOfHeaders, kDamaged);
  image.numberOfDirectories_ = ReadU32(f, opt + directories - 4, kDamaged);
  if (!PowerOfTwo(image.fileAlignment_) || image.fileAlignment_ > 0x10000 ||
      !PowerOfTwo(image.sectionAlignment_) || image.sectionAlignment_ < image.fileAlignment_) {
    throw Error("damaged executable (bad section or file alignment)");
  }
  if (image.numberOfDirectories_ > 16 ||
      directories + 8ull * image.numberOfDirectories_ > optionalSize) {
    throw Error("damaged executable (bad data directory count)");
  }
  if (image.sizeOfHeaders_ > f.size()) throw Error(kDamaged);
  auto directory = [&](uint32_t index, uint32_t& address, uint32_t& size) {
    if (index < image.numberOfDirectories_) {
      address = ReadU32(f, opt + directories + 8 * index, kDamaged);
      size = ReadU32(f, opt + directories + 8 * index + 4, kDamaged);
    }
  };
  directory(kResourceDirectory, image.resourceRva_, image.resourceSize_);
  directory(kCertificateDirectory, image.certificateOffset_, image.certificateSize_);
  directory(kRelocationDirectory, image.relocationRva_, image.relocationSize_);

  if (numberOfSections > kMaxSections) throw Error("damaged executable (too many sections)");
  image.sectionTable_ = opt + optionalSize;
  if (!InRange(f.size(), image.sectionTable_, uint64_t{numberOfSections} * kSectionHeaderSize)) {
    throw Error(kDamaged);
  }
  if (image.sizeOfHeaders_ < image.sectionTable_ + size_t{numberOfSections} * kSectionHeaderSize) {
    throw Error("damaged executable (the headers are longer than SizeOfHeaders says)");
  }
  for (uint16_t i = 0; i < numberOfSections; ++i) {
    const size_t header = image.sectionTable_ + size_t{i} * kSectionHeaderSize;
    Section section;
    section.headerOffset = header;
    section.virtualSize = ReadU32(f, header + 8, kDamaged);
    section.virtualAddress = ReadU32(f, header + 12, kDamaged);
    section.rawSize = ReadU32(f, header + 16, kDamaged);
    section.rawOffset = ReadU32(f, header + 20, kDamaged);
    if (section.rawSize != 0 && !InRange(f.size(), section.rawOffset, section.rawSize)) {
      throw Error("damaged or cut executable (a section runs past the end of the file)");
    }
    if (uint64_t{section.virtualAddress} + std::max(section.virtualSize, section.rawSize) >
        0xFFFFFFFFull) {
      throw Error("damaged executable (a section runs past the end of the address space)");
    }
    // The loader maps sections in ascending order, each after the one before.
    if (!image.sections_.empty()) {
      const Section& previous = image.sections_.back();
      if (section.virtualAddress <
          previous.virtualAddress +
              AlignUp(std::max(previous.virtualSize, previous.rawSize), image.sectionAlignment_)) {
        throw Error("damaged executable (sections overlap or are out of order)");
      }
    }
    image.sections_.push_back(section);
  }
  if (image.resourceRva_ != 0 || image.resourceSize_ != 0) {
    image.ReadResources(image.resourceRva_, image.resourceSize_);
  }
  return image;
}

uint32_t PeImage::StoredChecksum() const {
  return ReadU32(file_, optionalHeader_ + kCheckSum, kDamaged);
}

uint64_t PeImage::RvaToOffset(uint64_t rva, uint64_t length) const {
  for (const Section& s : sections_) {
    if (rva >= s.virtualAddress && rva - s.virtualAddress <= s.rawSize &&
        length <= s.rawSize - (rva - s.virtualAddress)) {
      return s.rawOffset + (rva - s.virtualAddress);
    }
  }
  throw Error(kDamagedResources);
}

void PeImage::ReadResources(uint32_t rva, uint32_t size) {
  (void)size;  // the linker's figure is not always exact; every read is checked instead
  const Bytes& f = file_;
  std::set<uint32_t> seenDirectories;
  uint64_t totalBytes = 0;

  auto readName = [&](uint32_t field) {
    ResourceName name;
    if (field & 0x80000000u) {
      name.named = true;
      const uint64_t at = RvaToOffset(uint64_t{rva} + (field & 0x7FFFFFFFu), 2);
      const uint16_t length = ReadU16(f, at, kDamagedResources);
      const uint64_t chars = RvaToOffset(uint64_t{rva} + (field & 0x7FFFFFFFu) + 2, 2u * length);
      for (uint16_t k = 0; k < length; ++k) {
        name.name.push_back(static_cast<char16_t>(ReadU16(f, chars + 2u * k, kDamagedResources)));
      }
    } else {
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
  auto readDirectory = [&](uint32_t offset, bool isRoot) {
    if (!seenDirectories.insert(offset).second) throw Error(kDamagedResources);
    const uint64_t at = RvaToOffset(uint64_t{rva} + offset, 16);
    if (isRoot) {
      resourceStamp_ = ReadU32(f, at + 4, kDamagedResources);
      resourceMajor_ = ReadU16(f, at + 8, kDamagedResources);
      resourceMinor_ = ReadU16(f, at + 10, kDamagedResources);
    }
    const uint32_t count =
        uint32_t{ReadU16(f, at + 12, kDamagedResources)} + ReadU16(f, at + 14, kDamagedResources);
    const uint64_t entries = RvaToOffset(uint64_t{rva} + offset + 16, 8ull * count);
    std::vector<Entry> result;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t nameField = ReadU32(f, entries + 8ull * i, kDamagedResources);
      const uint32_t target = ReadU32(f, entries + 8ull * i + 4, kDamagedResources);
      result.push_back({readName(nameField), target});
    }
    return result;
  };

  for (const Entry& type : readDirectory(0, true)) {
    if (!(type.target & 0x80000000u)) throw Error(kDamagedResources);
    for (const Entry& name : readDirectory(type.target & 0x7FFFFFFFu, false)) {
      if (!(name.target & 0x80000000u)) throw Error(kDamagedResources);
      for (const Entry& language : readDirectory(name.target & 0x7FFFFFFFu, false)) {
        if ((language.target & 0x80000000u) || language.key.named) {
          throw Error(kDamagedResources);
        }
        const uint64_t entry = RvaToOffset(uint64_t{rva} + language.target, 16);
        const uint32_t dataRva = ReadU32(f, entry, kDamagedResources);
        const uint32_t dataSize = ReadU32(f, entry + 4, kDamagedResources);
        totalBytes += dataSize;
        if (totalBytes > kMaxResourceBytes || resources_.size() >= kMaxResources) {
          throw Error("damaged executable (resource tree too large)");
        }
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

void SortResources(std::vector<Resource>& resources) {
  std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    if (!(a.type == b.type)) return a.type < b.type;
    if (!(a.name == b.name)) return a.name < b.name;
    return a.language < b.language;
  });
}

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
  const uint64_t dataEntries = offset;
  offset += 16ull * resources.size();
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
  std::vector<uint32_t> dataOffsets;
  for (const Resource& resource : resources) {
    offset = AlignUp(offset, 8);
    dataOffsets.push_back(static_cast<uint32_t>(offset));
    offset += resource.data.size();
  }
  if (offset + sectionRva > 0xFFFFFFFFull) throw Error("resources too large");

  Bytes out(static_cast<size_t>(offset), 0);
  auto directoryHeader = [&](uint32_t at, size_t namedCount, size_t idCount) {
    PutU32(out, at + 4, timeDateStamp);
    PutU16(out, at + 8, majorVersion);
    PutU16(out, at + 10, minorVersion);
    PutU16(out, at + 12, static_cast<uint16_t>(namedCount));
    PutU16(out, at + 14, static_cast<uint16_t>(idCount));
  };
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

  const size_t namedTypes = countNamed(types.begin(), types.end(), [&](const TypeGroup& t) {
    return resources[t.names.front().first].type.named;
  });
  if (types.size() > 0xFFFF) throw Error("too many resource types");
  directoryHeader(0, namedTypes, types.size() - namedTypes);
  size_t leaf = 0;
  for (size_t t = 0; t < types.size(); ++t) {
    const TypeGroup& type = types[t];
    const ResourceName& typeKey = resources[type.names.front().first].type;
    PutU32(out, 16 + 8 * t, nameField(typeKey, type.string));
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
      directoryHeader(name.directory, 0, name.count);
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

bool PeImage::RelocationsReach(uint64_t rva) const {
  // Unreadable relocations count as reaching anywhere: nothing is moved on a guess.
  if (relocationSize_ == 0) return false;
  try {
    uint64_t at = 0;
    while (at + 8 <= relocationSize_) {
      const uint64_t block = RvaToOffset(uint64_t{relocationRva_} + at, 8);
      const uint32_t page = ReadU32(file_, block, kDamaged);
      const uint32_t size = ReadU32(file_, block + 4, kDamaged);
      if (size < 8 || size > relocationSize_ - at) return true;
      const uint64_t entries = RvaToOffset(uint64_t{relocationRva_} + at + 8, size - 8);
      for (uint32_t k = 0; k + 2 <= size - 8; k += 2) {
        const uint16_t entry = ReadU16(file_, entries + k, kDamaged);
        if (entry >> 12 != 0 && uint64_t{page} + (entry & 0xFFF) + 8 > rva) return true;
      }
      at += size;
    }
  } catch (const Error&) {
    return true;
  }
  return false;
}

Bytes PeImage::Write() const {
  // The headers take the image's first pages; nothing new may go there.
  uint64_t imageEnd = AlignUp(std::max<uint32_t>(sizeOfHeaders_, 1), sectionAlignment_);
  uint64_t rawEnd = sizeOfHeaders_;
  auto virtualEnd = [&](const Section& s) {
    return s.virtualAddress + AlignUp(std::max(s.virtualSize, s.rawSize), sectionAlignment_);
  };
  for (const Section& s : sections_) {
    imageEnd = std::max<uint64_t>(imageEnd, virtualEnd(s));
    if (s.rawSize != 0) rawEnd = std::max<uint64_t>(rawEnd, uint64_t{s.rawOffset} + s.rawSize);
  }

  // The tree is rewritten in place of the section that starts with it when that section is the
  // last one, or is followed only by the base relocations (as the linker leaves it), which then
  // move up behind it: nothing refers to where they lie but their directory entry. Otherwise a
  // new section is added at the end and the old one stays, unused.
  const Section* inPlace = nullptr;
  const Section* moved = nullptr;
  for (const Section& s : sections_) {
    if (resourceRva_ == 0 || s.virtualAddress != resourceRva_ || s.rawSize == 0) continue;
    std::vector<const Section*> after;
    for (const Section& other : sections_) {
      if (other.virtualAddress > s.virtualAddress) after.push_back(&other);
    }
    const uint64_t rawStop = uint64_t{s.rawOffset} + s.rawSize;
    // Cutting the file where its data begins must keep the headers and every other section.
    bool othersBefore = s.rawOffset >= sizeOfHeaders_;
    for (const Section& other : sections_) {
      if (&other != &s && other.rawSize != 0 && other.virtualAddress < s.virtualAddress &&
          uint64_t{other.rawOffset} + other.rawSize > s.rawOffset) {
        othersBefore = false;
      }
    }
    if (!othersBefore) continue;
    if (after.empty() && rawStop == rawEnd) {
      inPlace = &s;
    } else if (after.size() == 1 && after[0]->virtualAddress == relocationRva_ &&
               after[0]->rawSize != 0 && after[0]->rawOffset >= rawStop &&
               uint64_t{after[0]->rawOffset} + after[0]->rawSize == rawEnd &&
               !RelocationsReach(s.virtualAddress)) {
      inPlace = &s;
      moved = after[0];
    }
  }

  Bytes out;
  size_t header;
  uint32_t sectionRva, rawOffset;
  uint32_t oldRawSize = 0;
  if (inPlace) {
    header = inPlace->headerOffset;
    sectionRva = inPlace->virtualAddress;
    rawOffset = inPlace->rawOffset;
    oldRawSize = inPlace->rawSize;
    out.assign(file_.begin(), file_.begin() + rawOffset);
  } else {
    // A new section header goes after the last one, in the room before the first section's data.
    header = sectionTable_ + sections_.size() * kSectionHeaderSize;
    uint64_t firstRaw = sizeOfHeaders_;
    for (const Section& s : sections_) {
      if (s.rawSize != 0) firstRaw = std::min<uint64_t>(firstRaw, s.rawOffset);
    }
    if (header + kSectionHeaderSize > firstRaw || sections_.size() >= kMaxSections) {
      throw Error("no room in the headers for a resource section");
    }
    if (numberOfDirectories_ <= kResourceDirectory) {
      throw Error("the executable has no resource directory entry");
    }
    if (AlignUp(imageEnd, sectionAlignment_) > 0xFFFFFFFFull) throw Error("image too large");
    sectionRva = static_cast<uint32_t>(AlignUp(imageEnd, sectionAlignment_));
    rawOffset = static_cast<uint32_t>(AlignUp(rawEnd, fileAlignment_));
    out.assign(file_.begin(), file_.begin() + static_cast<ptrdiff_t>(rawEnd));
    out.resize(rawOffset, 0);
    static const uint8_t name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, out.begin() + header);
    PutU32(out, header + 36, 0x40000040u);  // initialized data, readable
    PutU16(out, optionalHeader_ - 24 + 6, static_cast<uint16_t>(sections_.size() + 1));
  }
  const Bytes section =
      BuildResourceSection(resources_, sectionRva, resourceStamp_, resourceMajor_, resourceMinor_);
  const uint32_t rawSize = static_cast<uint32_t>(AlignUp(section.size(), fileAlignment_));
  out.insert(out.end(), section.begin(), section.end());
  out.resize(rawOffset + size_t{rawSize}, 0);
  PutU32(out, header + 8, static_cast<uint32_t>(section.size()));
  PutU32(out, header + 12, sectionRva);
  PutU32(out, header + 16, rawSize);
  PutU32(out, header + 20, rawOffset);
  uint64_t newImageEnd = AlignUp(uint64_t{sectionRva} + section.size(), sectionAlignment_);
  const size_t directories = optionalHeader_ + (is64_ ? 112 : 96);
  if (moved) {
    const uint32_t movedRva = static_cast<uint32_t>(newImageEnd);
    const uint32_t movedRaw = static_cast<uint32_t>(out.size());
    out.insert(out.end(), file_.begin() + moved->rawOffset,
               file_.begin() + moved->rawOffset + moved->rawSize);
    PutU32(out, moved->headerOffset + 12, movedRva);
    PutU32(out, moved->headerOffset + 20, movedRaw);
    PutU32(out, directories + 8 * kRelocationDirectory, movedRva);
    newImageEnd =
        movedRva + AlignUp(std::max(moved->virtualSize, moved->rawSize), sectionAlignment_);
  }
  if (newImageEnd > 0xFFFFFFFFull) throw Error("resources too large");
  // Whatever followed the last section (a symbol table, say) follows it again.
  const uint64_t shift = out.size() - rawEnd;
  out.insert(out.end(), file_.begin() + static_cast<ptrdiff_t>(rawEnd), file_.end());
  const size_t coff = optionalHeader_ - 20;
  const uint32_t symbols = ReadU32(out, coff + 8, kDamaged);
  if (symbols != 0 && symbols >= rawEnd) {
    PutU32(out, coff + 8, static_cast<uint32_t>(symbols + shift));
  }

  PutU32(out, directories + 8 * kResourceDirectory, sectionRva);
  PutU32(out, directories + 8 * kResourceDirectory + 4, static_cast<uint32_t>(section.size()));
  PutU32(out, optionalHeader_ + kSizeOfImage, static_cast<uint32_t>(newImageEnd));
  const uint32_t initialized = ReadU32(out, optionalHeader_ + kSizeOfInitializedData, kDamaged);
  PutU32(out, optionalHeader_ + kSizeOfInitializedData, initialized - oldRawSize + rawSize);
  PutU32(out, optionalHeader_ + kCheckSum, PeChecksum(out, optionalHeader_ + kCheckSum));
  return out;
}

uint32_t PeChecksum(const Bytes& file, size_t checksumOffset) {
  auto byteAt = [&](size_t i) -> uint32_t {
    if (i >= file.size() || (i >= checksumOffset && i - checksumOffset < 4)) return 0;
    return file[i];
  };
  uint64_t sum = 0;
  for (size_t i = 0; i < file.size(); i += 2) {
    sum += byteAt(i) | byteAt(i + 1) << 8;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + file.size());
}

}  // namespace binary
