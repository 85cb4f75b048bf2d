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
  // Each image has bytes of its own after the directory: entries that share bytes (all at offset
  // 0, say) would make a small file ask for its size again per entry.
  struct Place {
    uint64_t offset, size;
  };
  std::vector<Place> places;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16u * i;
    const uint32_t size = ReadU32(file, entry + 8, kCut);
    const uint32_t offset = ReadU32(file, entry + 12, kCut);
    if (size == 0) throw Error("damaged icon file (an empty image)");
    if (!InRange(file.size(), offset, size)) throw Error(kCut);
    places.push_back({offset, size});
  }
  std::vector<Place> sorted = places;
  std::sort(sorted.begin(), sorted.end(),
            [](const Place& a, const Place& b) { return a.offset < b.offset; });
  uint64_t taken = 6 + 16ull * count;  // the header and the directory
  for (const Place& place : sorted) {
    if (place.offset < taken) {
      throw Error("damaged icon file (images overlap each other or the directory)");
    }
    taken = place.offset + place.size;
  }

  CopyBudget budget(file.size());
  std::vector<IconImage> images;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16u * i;
    budget.Take(sizeof(IconImage) + places[i].size, "damaged icon file (too large)");
    IconImage image;
    image.width = file[entry];
    image.height = file[entry + 1];
    image.colorCount = file[entry + 2];
    image.planes = ReadU16(file, entry + 4, kCut);
    image.bitCount = ReadU16(file, entry + 6, kCut);
    image.data = Slice(file, places[i].offset, places[i].size, kCut);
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
  // The first group in directory order is the one the shell shows; each language's copy of it is
  // replaced, as the shell takes the copy of the user's language.
  const Resource* first = nullptr;
  for (const Resource& r : resources) {
    if (!isType(r, kRtGroupIcon)) continue;
    if (!first || r.name < first->name || (r.name == first->name && r.language < first->language)) {
      first = &r;
    }
  }
  const ResourceName groupName = first ? first->name : ResourceName::Id(1);
  struct Language {
    uint16_t id;
    uint32_t codePage;
  };
  std::vector<Language> languages;
  std::set<uint16_t> unused;
  if (!first) languages.push_back({kDefaultLanguage, 0});
  for (const Resource& r : resources) {
    if (isType(r, kRtGroupIcon) && r.name == groupName) {
      languages.push_back({r.language, r.codePage});
      const std::vector<uint16_t> old = GroupIconIds(r.data);
      unused.insert(old.begin(), old.end());
    }
  }
  for (const Resource& r : resources) {
    if (isType(r, kRtGroupIcon) && !(r.name == groupName)) {
      for (uint16_t id : GroupIconIds(r.data)) unused.erase(id);
    }
  }
  resources.erase(
      std::remove_if(resources.begin(), resources.end(),
                     [&](const Resource& r) {
                       return (isType(r, kRtGroupIcon) && r.name == groupName) ||
                              (isType(r, kRtIcon) && !r.name.named && unused.count(r.name.id));
                     }),
      resources.end());
  std::set<uint16_t> taken;
  for (const Resource& r : resources) {
    if (isType(r, kRtIcon) && !r.name.named) taken.insert(r.name.id);
  }
  // Ids run from 1 to 65535; the counter is wider so that it cannot wrap back to a taken one.
  std::vector<uint16_t> ids;
  uint32_t next = 1;
  for (size_t i = 0; i < images.size(); ++i) {
    while (next <= 0xFFFF && taken.count(static_cast<uint16_t>(next))) ++next;
    if (next > 0xFFFF) throw Error("too many icon images (no free icon id left)");
    ids.push_back(static_cast<uint16_t>(next++));
  }
  // Each language gets its own copy of the images: bounded like the readers' copies, so that a
  // group in thousands of languages cannot multiply a large icon by as many.
  uint64_t inputBytes = 0, imageBytes = 0;
  for (const Resource& r : resources) inputBytes += r.data.size();
  for (const IconImage& image : images) imageBytes += image.data.size();
  CopyBudget budget(static_cast<size_t>(inputBytes + imageBytes));
  for (const Language& language : languages) {
    budget.Take(imageBytes + sizeof(Resource) * (images.size() + 1),
                "the icon group has too many languages to copy the icon into each");
    for (size_t i = 0; i < images.size(); ++i) {
      Resource icon;
      icon.type = ResourceName::Id(kRtIcon);
      icon.name = ResourceName::Id(ids[i]);
      icon.language = language.id;
      icon.codePage = language.codePage;
      icon.data = images[i].data;
      resources.push_back(std::move(icon));
    }
    Resource group;
    group.type = ResourceName::Id(kRtGroupIcon);
    group.name = groupName;
    group.language = language.id;
    group.codePage = language.codePage;
    group.data = GroupIconDirectory(images, ids);
    resources.push_back(std::move(group));
  }
}

}  // namespace binary
