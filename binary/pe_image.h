// A Windows executable (PE32 or PE32+) read into its headers and resource tree, and written back
// with a rebuilt resource section and a recomputed checksum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binary/byte_io.h"

namespace binary {

// A resource type, name or language level key: a number, or (when `named`) a UTF-16 string.
struct ResourceName {
  bool named = false;
  uint16_t id = 0;
  std::u16string name;

  static ResourceName Id(uint16_t id) {
    ResourceName result;
    result.id = id;
    return result;
  }
};

// Directory order: named entries before numbered ones, each group ascending.
bool operator<(const ResourceName& a, const ResourceName& b);
bool operator==(const ResourceName& a, const ResourceName& b);

// One leaf of the resource tree: (type, name, language) -> bytes.
struct Resource {
  ResourceName type;
  ResourceName name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  Bytes data;
};

// Resource type numbers used here.
enum : uint16_t { kRtIcon = 3, kRtGroupIcon = 14, kRtVersion = 16 };

class PeImage {
 public:
  // Reads an executable; throws Error with the reason when it is not a PE executable or when
  // its headers, sections or resource tree point outside the file.
  static PeImage Parse(Bytes file);

  bool Is64() const { return is64_; }
  // A certificate table (index 4 of the data directories) is present: the file is signed.
  bool HasCertificateTable() const { return certificateSize_ != 0 || certificateOffset_ != 0; }
  uint32_t StoredChecksum() const;

  // The leaves of the resource tree, in directory order.
  std::vector<Resource>& Resources() { return resources_; }
  const std::vector<Resource>& Resources() const { return resources_; }

  // The file with the resource tree written to a section of its own: the resource section
  // itself when it is the last one in the image (or only the base relocations follow it, which
  // are moved behind it), otherwise a new section added at the end, where the loader expects
  // the next one. SizeOfImage, the section headers and the checksum are brought up to date;
  // everything else (headers, other sections, bytes after the last section) is kept. Throws
  // Error when there is no room for a new section header (or a bound-import table lies there).
  Bytes Write() const;

 private:
  struct Section {
    size_t headerOffset;  // of its 40-byte header in the file
    uint32_t virtualSize, virtualAddress, rawSize, rawOffset;
  };

  // Where the tree goes: sections_[section] rewritten in place (and the base relocations after
  // it moved up behind it), or a new section when `section` is past the end.
  struct ResourceHome {
    size_t section;
    bool movesRelocations;
  };
  // One section of the written file, where the loader will see it.
  struct PlannedSection {
    size_t headerOffset;
    uint64_t virtualSize, virtualAddress, rawSize, rawOffset;
    enum Source { kKept, kTree, kMoved } source;
    uint64_t from;  // a moved section's raw offset in the input
  };
  // The whole written file before a byte of it is: its sections in address order (kept ones as
  // they were), the input bytes kept as they are ([0, keep)), and the input bytes after the
  // last section's data (from tailFrom), which go to tailTo.
  struct LayoutPlan {
    std::vector<PlannedSection> sections;
    bool addsSection = false;
    uint64_t keep = 0, tailFrom = 0, tailTo = 0;
    uint64_t sizeOfImage = 0;
    uint64_t replacedRawSize = 0;  // of the section the tree is written over
  };

  ResourceHome ChooseResourceHome() const;
  LayoutPlan PlanLayout(const ResourceHome& home, uint64_t treeSize) const;
  // Throws Error unless the plan keeps the loader's rules: placed sections start where the one
  // before ends, their file data is aligned and after what is kept, a new header has room.
  void CheckPlan(const LayoutPlan& plan) const;
  uint64_t End(const PlannedSection& s) const;
  uint64_t RvaToOffset(uint64_t rva, uint64_t length) const;
  void ReadResources(uint32_t rva, uint32_t size);
  // Whether a base relocation patches bytes at or past `rva`.
  bool RelocationsReach(uint64_t rva) const;

  Bytes file_;
  bool is64_ = false;
  size_t optionalHeader_ = 0;  // file offset of the optional header
  size_t sectionTable_ = 0;
  uint32_t numberOfDirectories_ = 0;
  uint32_t sectionAlignment_ = 0, fileAlignment_ = 0, sizeOfHeaders_ = 0;
  uint32_t resourceRva_ = 0, resourceSize_ = 0;
  uint32_t certificateOffset_ = 0, certificateSize_ = 0;
  uint32_t relocationRva_ = 0, relocationSize_ = 0;
  uint32_t boundImportOffset_ = 0, boundImportSize_ = 0;  // a file offset, in the headers
  // The root resource directory's stamp and version, written again to every directory.
  uint32_t resourceStamp_ = 0;
  uint16_t resourceMajor_ = 0, resourceMinor_ = 0;
  std::vector<Section> sections_;
  std::vector<Resource> resources_;
};

// The PE checksum of a file: 16-bit one's-complement-style sum with carries folded back, the
// 4 checksum bytes at `checksumOffset` counted as zero, plus the file's length.
uint32_t PeChecksum(const Bytes& file, size_t checksumOffset);

// Puts resources in directory order (type, name, language), keeping the order of equal keys.
void SortResources(std::vector<Resource>& resources);

// The resource section's bytes for a tree placed at `sectionRva`, in directory order.
Bytes BuildResourceSection(std::vector<Resource> resources, uint32_t sectionRva,
                           uint32_t timeDateStamp, uint16_t majorVersion, uint16_t minorVersion);

}  // namespace binary
