// Small PE files built in memory for the jlaunch-brand tests: headers, chosen sections, and
// whatever follows the last section.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "binary/byte_io.h"

namespace pe_fixture {

using binary::Bytes;

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;

struct SectionPlan {
  std::string name;
  Bytes raw;  // padded to the file alignment when written
  uint32_t characteristics = 0x40000040;
  uint32_t virtualSize = 0;  // 0: the size of `raw`
};

// The loader's extent of a section: its virtual size rounded up to the section alignment.
inline uint32_t Extent(const SectionPlan& plan) {
  const size_t size = plan.virtualSize ? plan.virtualSize : plan.raw.size();
  return static_cast<uint32_t>(binary::AlignUp(size ? size : 1, kSectionAlignment));
}

// Data directory entries to set: index, RVA (or file offset for the certificate table), size.
struct Directory {
  uint32_t index, address, size;
};

struct Layout {
  size_t peOffset, optionalHeader, sectionTable;
  std::vector<uint32_t> rva, rawOffset;  // per section
};

// The RVA section `index` of `plans` gets (each starts where the one before ends).
inline uint32_t SectionRva(const std::vector<SectionPlan>& plans, size_t index) {
  uint32_t rva = kSectionAlignment;
  for (size_t i = 0; i < index; ++i) rva += Extent(plans[i]);
  return rva;
}

inline Bytes MakePe(bool is64, const std::vector<SectionPlan>& plans,
                    const std::vector<Directory>& directories, const Bytes& overlay = {},
                    uint32_t symbolTable = 0, Layout* layoutOut = nullptr,
                    size_t spareHeaders = 1) {
  Layout layout;
  layout.peOffset = 0x80;
  layout.optionalHeader = layout.peOffset + 24;
  const size_t optionalSize = is64 ? 240 : 224;
  layout.sectionTable = layout.optionalHeader + optionalSize;
  const uint32_t sizeOfHeaders = static_cast<uint32_t>(
      binary::AlignUp(layout.sectionTable + 40 * (plans.size() + spareHeaders), kFileAlignment));
  Bytes file(sizeOfHeaders, 0);
  file[0] = 'M';
  file[1] = 'Z';
  binary::PutU32(file, 0x3C, static_cast<uint32_t>(layout.peOffset));
  file[layout.peOffset] = 'P';
  file[layout.peOffset + 1] = 'E';
  binary::PutU16(file, layout.peOffset + 4, is64 ? 0x8664 : 0x14C);
  binary::PutU16(file, layout.peOffset + 6, static_cast<uint16_t>(plans.size()));
  binary::PutU32(file, layout.peOffset + 8, 0x5EED5EED);  // TimeDateStamp
  binary::PutU32(file, layout.peOffset + 12, symbolTable);
  binary::PutU16(file, layout.peOffset + 20, static_cast<uint16_t>(optionalSize));
  binary::PutU16(file, layout.peOffset + 22, 0x0102);  // executable, 32-bit machine
  const size_t opt = layout.optionalHeader;
  binary::PutU16(file, opt, is64 ? 0x20B : 0x10B);
  binary::PutU32(file, opt + 32, kSectionAlignment);
  binary::PutU32(file, opt + 36, kFileAlignment);
  binary::PutU32(file, opt + 60, sizeOfHeaders);
  binary::PutU16(file, opt + 68, 2);  // GUI subsystem
  const size_t dirs = opt + (is64 ? 112 : 96);
  binary::PutU32(file, dirs - 4, 16);
  for (const Directory& d : directories) {
    binary::PutU32(file, dirs + 8 * d.index, d.address);
    binary::PutU32(file, dirs + 8 * d.index + 4, d.size);
  }
  uint32_t imageEnd = kSectionAlignment;
  for (size_t i = 0; i < plans.size(); ++i) {
    const SectionPlan& s = plans[i];
    const uint32_t rva = SectionRva(plans, i);
    const uint32_t raw = static_cast<uint32_t>(file.size());
    const uint32_t rawSize = static_cast<uint32_t>(binary::AlignUp(s.raw.size(), kFileAlignment));
    const size_t header = layout.sectionTable + 40 * i;
    for (size_t k = 0; k < s.name.size() && k < 8; ++k) file[header + k] = s.name[k];
    binary::PutU32(file, header + 8,
                   s.virtualSize ? s.virtualSize : static_cast<uint32_t>(s.raw.size()));
    binary::PutU32(file, header + 12, rva);
    binary::PutU32(file, header + 16, rawSize);
    binary::PutU32(file, header + 20, raw);
    binary::PutU32(file, header + 36, s.characteristics);
    file.insert(file.end(), s.raw.begin(), s.raw.end());
    file.resize(raw + size_t{rawSize}, 0);
    layout.rva.push_back(rva);
    layout.rawOffset.push_back(raw);
    imageEnd = rva + Extent(s);
  }
  binary::PutU32(file, opt + 56, imageEnd);
  file.insert(file.end(), overlay.begin(), overlay.end());
  if (layoutOut) *layoutOut = layout;
  return file;
}

// What the Windows loader would refuse in a file's section layout ("" when nothing): the first
// section right after the headers, each next one exactly where the one before ends in memory,
// SizeOfImage at the end of the last, file data aligned and inside the file.
inline std::string LoaderLayoutFault(const Bytes& file) {
  const char* const what = "layout read";
  const size_t pe = binary::ReadU32(file, 0x3C, what);
  const size_t opt = pe + 24;
  const uint16_t count = binary::ReadU16(file, pe + 6, what);
  const size_t table = opt + binary::ReadU16(file, pe + 20, what);
  const uint32_t sectionAlignment = binary::ReadU32(file, opt + 32, what);
  const uint32_t fileAlignment = binary::ReadU32(file, opt + 36, what);
  uint64_t expected = binary::AlignUp(binary::ReadU32(file, opt + 60, what), sectionAlignment);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t header = table + 40 * size_t{i};
    const uint32_t virtualSize = binary::ReadU32(file, header + 8, what);
    const uint32_t address = binary::ReadU32(file, header + 12, what);
    const uint32_t rawSize = binary::ReadU32(file, header + 16, what);
    const uint32_t rawOffset = binary::ReadU32(file, header + 20, what);
    const std::string name = "section " + std::to_string(i) + " ";
    if (address != expected) {
      return name + "at " + std::to_string(address) + ", expected " + std::to_string(expected);
    }
    if (rawSize % fileAlignment || rawOffset % fileAlignment) return name + "data not aligned";
    if (!binary::InRange(file.size(), rawOffset, rawSize)) return name + "data past the end";
    expected = address + binary::AlignUp(virtualSize ? virtualSize : rawSize, sectionAlignment);
  }
  if (binary::ReadU32(file, opt + 56, what) != expected) return "SizeOfImage not the end";
  return "";
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pe_fixture
