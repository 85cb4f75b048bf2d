// Icon file reading and icon resource building.
#include "binary/icon_file.h"

#include <algorithm>
#include <set>

namespace binary {

namespace {

const char* const kCut = "cut icon file (an image runs past the end of the file)";
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint16_t kDefaultLanguage = 0x0409;  // what the resource compilers use by default

bool IsPng(const Bytes& image) {
  return image.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, image.begin());
}

// Bits per pixel of a PNG image, from its IHDR chunk; 0 when that cannot be read.
uint16_t PngBitCount(const Bytes& image) {
  if (image.size() < 26 || image[12] != 'I' || image[13] != 'H' || image[14] != 'D' ||
      image[15] != 'R') {
    return 0;
  }
  const uint8_t depth = image[24];
  switch (image[25]) {
    case 0:
    case 3:
      return depth;
    case 2:
      return static_cast<uint16_t>(depth * 3);
    case 4:
      return static_cast<uint16_t>(depth * 2);
    case 6:
      return static_cast<uint16_t>(depth * 4);
    default:
      return 0;
  }
}

}  // namespace

std::vector<IconImage> ParseIconFile(const Bytes& file) {
  if (file.size() < 6 || ReadU16(file, 0, "") != 0 || ReadU16(file, 2, "") != 1) {
    if (file.size() < 6 && file.size() >= 4 && file[0] == 0 && file[1] == 0 && file[2] == 1 &&
        file[3] == 0) {
      throw Error(kCut);
    }
    throw Error("not an icon file");
  }
  const uint16_t count = ReadU16(file, 4, kCut);
  if (count == 0) throw Error("icon file without images");
  if (!InRange(file.size(), 6, 16ull * count)) throw Error(kCut);
  std::vector<IconImage> images;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16u * i;
    IconImage image;
    image.width = file[entry];
    image.height = file[entry + 1];
    image.colorCount = file[entry + 2];
    image.planes = ReadU16(file, entry + 4, kCut);
    image.bitCount = ReadU16(file, entry + 6, kCut);
    const uint32_t size = ReadU32(file, entry + 8, kCut);
    const uint32_t offset = ReadU32(file, entry + 12, kCut);
    if (size == 0) throw Error("damaged icon file (an empty image)");
    image.data = Slice(file, offset, size, kCut);
    if (IsPng(image.data)) {
      if (image.bitCount == 0) image.bitCount = PngBitCount(image.data);
    } else {
      // A DIB: a BITMAPINFOHEADER, then the colours, then the pixels and the mask.
      const uint32_t headerSize = ReadU32(image.data, 0, kCut);
      if (headerSize < 40 || headerSize > image.data.size()) {
        throw Error("damaged icon file (an image is neither a bitmap nor a PNG)");
      }
      if (image.planes == 0) image.planes = ReadU16(image.data, 12, kCut);
      if (image.bitCount == 0) image.bitCount = ReadU16(image.data, 14, kCut);
    }
    if (image.planes == 0) image.planes = 1;
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<uint16_t> GroupIconIds(const Bytes& group) {
  const char* const damaged = "damaged executable (bad icon group)";
  const uint16_t count = ReadU16(group, 4, damaged);
  if (!InRange(group.size(), 6, 14ull * count)) throw Error(damaged);
  std::vector<uint16_t> ids;
  for (uint16_t i = 0; i < count; ++i) ids.push_back(ReadU16(group, 6 + 14u * i + 12, damaged));
  return ids;
}

Bytes GroupIconDirectory(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids) {
  Bytes group;
  AppendU16(group, 0);
  AppendU16(group, 1);
  AppendU16(group, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    group.push_back(image.width);
    group.push_back(image.height);
    group.push_back(image.colorCount);
    group.push_back(0);
    AppendU16(group, image.planes);
    AppendU16(group, image.bitCount);
    AppendU32(group, static_cast<uint32_t>(image.data.size()));
    AppendU16(group, ids.at(i));
  }
  return group;
}

void ReplaceIconGroup(std::vector<Resource>& resources, const std::vector<IconImage>& images) {
  auto isType = [](const Resource& r, uint16_t type) { return r.type == ResourceName::Id(type); };
  // The first group in directory order is the one the shell shows.
  const Resource* first = nullptr;
  for (const Resource& r : resources) {
    if (!isType(r, kRtGroupIcon)) continue;
    if (!first || r.name < first->name || (r.name == first->name && r.language < first->language)) {
      first = &r;
    }
  }
  Resource group;
  group.type = ResourceName::Id(kRtGroupIcon);
  group.name = ResourceName::Id(1);
  group.language = kDefaultLanguage;
  std::set<uint16_t> unused;
  if (first) {
    group.name = first->name;
    group.language = first->language;
    group.codePage = first->codePage;
    const std::vector<uint16_t> old = GroupIconIds(first->data);
    unused.insert(old.begin(), old.end());
    for (const Resource& r : resources) {
      if (isType(r, kRtGroupIcon) && &r != first) {
        for (uint16_t id : GroupIconIds(r.data)) unused.erase(id);
      }
    }
    const Resource* const replaced = first;
    size_t index = static_cast<size_t>(replaced - resources.data());
    resources.erase(resources.begin() + static_cast<ptrdiff_t>(index));
  }
  resources.erase(std::remove_if(resources.begin(), resources.end(),
                                 [&](const Resource& r) {
                                   return isType(r, kRtIcon) && !r.name.named &&
                                          unused.count(r.name.id);
                                 }),
                  resources.end());
  std::set<uint16_t> taken;
  for (const Resource& r : resources) {
    if (isType(r, kRtIcon) && !r.name.named) taken.insert(r.name.id);
  }
  std::vector<uint16_t> ids;
  uint32_t next = 1;
  for (const IconImage& image : images) {
    while (taken.count(static_cast<uint16_t>(next))) ++next;
    if (next > 0xFFFF) throw Error("too many icon images");
    ids.push_back(static_cast<uint16_t>(next));
    Resource icon;
    icon.type = ResourceName::Id(kRtIcon);
    icon.name = ResourceName::Id(static_cast<uint16_t>(next));
    icon.language = group.language;
    icon.codePage = group.codePage;
    icon.data = image.data;
    resources.push_back(std::move(icon));
    ++next;
  }
  group.data = GroupIconDirectory(images, ids);
  resources.push_back(std::move(group));
}

}  // namespace binary
