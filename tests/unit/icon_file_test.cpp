// Icon files for jlaunch-brand: every kind of image read, damaged files refused, and the icon
// group of an executable replaced without touching icons another group still uses.
#include "binary/icon_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using binary::Bytes;
using binary::IconImage;
using binary::Resource;
using binary::ResourceName;

// One image of a test icon file: side and entryBits are written into its directory entry, and data
// holds the image bytes. An entryBits of 0 leaves the bit count for the parser to find in the
// image.
struct Image {
  uint8_t side;  // 0 for 256
  uint16_t entryBits;
  Bytes data;
};

// Builds a 40-byte bitmap header (header size 40, width side, height 2 * side for the colour and
// mask rows, one plane, the given bits), then filler. Example: Dib(16, 4) adds 16*16*4/8 + 16*4 =
// 128 + 64 = 192 bytes of 0x5A, 232 bytes in all.
Bytes Dib(int side, uint16_t bits) {
  Bytes data(40, 0);
  binary::PutU32(data, 0, 40);
  binary::PutU32(data, 4, static_cast<uint32_t>(side));
  binary::PutU32(data, 8, static_cast<uint32_t>(2 * side));
  binary::PutU16(data, 12, 1);
  binary::PutU16(data, 14, bits);
  data.resize(data.size() + static_cast<size_t>(side * side * bits / 8 + side * 4), 0x5A);
  return data;
}

// The PNG signature, then an IHDR chunk of length 13 with big-endian width 256 and height 256, the
// bit depth, the colour type, and three zero bytes. With depth 8, colour type 6 (RGBA) means 32
// bits per pixel and colour type 2 (RGB) means 24.
Bytes Png(uint8_t depth, uint8_t colorType) {
  Bytes data = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0,     0,         13, 'I', 'H', 'D',
                'R',  0,   0,   1,   0,    0,    0,    1,    0, depth, colorType, 0,  0,   0};
  data.resize(data.size() + 40, 0x33);  // the rest is not looked at
  return data;
}

// Writes a 6-byte header (reserved 0, the type, the image count), one 16-byte entry per image,
// then the images back to back. The first image starts at 6 + 16 * count, so with two images it
// starts at 38, and each next offset adds the size of the one before.
Bytes Ico(const std::vector<Image>& images, uint16_t type = 1) {
  Bytes file;
  binary::AppendU16(file, 0);
  binary::AppendU16(file, type);
  binary::AppendU16(file, static_cast<uint16_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const Image& image : images) {
    file.push_back(image.side);
    file.push_back(image.side);
    file.push_back(0);
    file.push_back(0);
    // Planes are written as 1 only when entryBits is set, so an entry with entryBits 0 has both
    // planes and bits at 0.
    binary::AppendU16(file, image.entryBits ? 1 : 0);
    binary::AppendU16(file, image.entryBits);
    binary::AppendU32(file, static_cast<uint32_t>(image.data.size()));
    binary::AppendU32(file, offset);
    offset += static_cast<uint32_t>(image.data.size());
  }
  for (const Image& image : images) file.insert(file.end(), image.data.begin(), image.data.end());
  return file;
}

TEST(IconFile, ReadsEveryImageAndFillsInMissingDepths) {
  // Entries that leave planes and bits at 0 get them from the image itself.
  const std::vector<Image> images = {{16, 4, Dib(16, 4)},
                                     {32, 0, Dib(32, 8)},
                                     {0, 0, Png(8, 6)},
                                     {0, 0, Png(8, 2)},
                                     {48, 32, Dib(48, 32)}};
  const std::vector<IconImage> read = binary::ParseIconFile(Ico(images));
  ASSERT_EQ(read.size(), images.size());
  // 4 and 32 come from the entries, 8 from the second bitmap's header, 32 from the RGBA PNG and 24
  // from the RGB PNG.
  const uint16_t bits[] = {4, 8, 32, 24, 32};
  for (size_t i = 0; i < images.size(); ++i) {
    // Width is compared with the entry's byte, so it stays 0 for the 256-pixel PNGs.
    EXPECT_EQ(read[i].width, images[i].side) << i;
    EXPECT_EQ(read[i].bitCount, bits[i]) << i;
    EXPECT_EQ(read[i].planes, 1) << i;
    EXPECT_EQ(read[i].data, images[i].data) << i;
  }
}

TEST(IconFile, DamagedFilesAreRefused) {
  // The entries sit at 6 and 22, each with its size at +8 and its offset at +12. The first image
  // lies at 38..1166 (40 + 1024 + 64 = 1128 bytes) and the 69-byte PNG after it.
  const Bytes good = Ico({{16, 32, Dib(16, 32)}, {0, 32, Png(8, 6)}});
  Bytes imagePastEnd = good;
  // The second image now starts 10 bytes before the end but keeps its 69-byte size, so it runs 59
  // bytes past the end.
  binary::PutU32(imagePastEnd, 6 + 16 + 12, static_cast<uint32_t>(good.size() - 10));
  Bytes hugeOffset = good;
  // An offset 16 below 2^32: adding the image size to it wraps in 32-bit arithmetic, so this row
  // needs the end checked without wrapping.
  binary::PutU32(hugeOffset, 6 + 12, 0xFFFFFFF0u);
  Bytes emptyImage = good;
  // The first entry's image size becomes 0.
  binary::PutU32(emptyImage, 6 + 8, 0);
  Bytes notAnImage = good;
  binary::PutU32(notAnImage, 6 + 32, 12);  // the first image's header: too small for an icon
  Bytes sharedBytes = good;                // the second image inside the first
  // The second image shrinks to 8 bytes and moves 40 bytes into the first image, past its header
  // and into its pixels.
  binary::PutU32(sharedBytes, 6 + 16 + 8, 8);
  binary::PutU32(sharedBytes, 6 + 16 + 12, binary::ReadU32(good, 6 + 12, "") + 40);
  Bytes overTheDirectory = good;  // the first image starting in the directory
  // Offset 22 is the second directory entry, inside the directory that spans bytes 6 to 38.
  binary::PutU32(overTheDirectory, 6 + 12, 6 + 16);
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } rows[] = {
      {"empty", {}, "not an icon"},
      {"a bitmap", {'B', 'M', 0, 0, 0, 0, 0, 0}, "not an icon"},
      {"a cursor", Ico({{16, 32, Dib(16, 32)}}, 2), "not an icon"},
      {"only the header start", {0, 0, 1, 0}, "cut"},
      {"no images", Ico({}), "without images"},
      {"cut in the directory", Bytes(good.begin(), good.begin() + 20), "cut"},
      {"cut in the last image", Bytes(good.begin(), good.end() - 1), "cut"},
      {"image past the end", imagePastEnd, "cut"},
      {"image offset huge", hugeOffset, "cut"},
      {"empty image", emptyImage, "empty image"},
      {"image neither bitmap nor PNG", notAnImage, "neither"},
      {"two images sharing bytes", sharedBytes, "overlap"},
      {"an image over the directory", overTheDirectory, "overlap"},
  };
  // Every row must throw binary::Error with the row's word in its message. A row that parses
  // records a failure, and the loop goes on to the next row.
  for (const auto& row : rows) {
    try {
      binary::ParseIconFile(row.file);
      ADD_FAILURE() << row.name << ": accepted";
    } catch (const binary::Error& e) {
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos)
          << row.name << ": " << e.what();
    }
  }
}

TEST(IconFile, EntriesAllPointingAtTheFileItselfAreRefusedWithoutCopyingIt) {
  // 65,535 entries, each an image of the whole 1 MB file from offset 0: the file's first bytes
  // (00 00 01 00) read as a 65,536-byte bitmap header, so each passes as a bitmap; 69 GB of
  // copies if each were taken.
  const uint16_t count = 0xFFFF;
  Bytes file;
  binary::AppendU16(file, 0);
  binary::AppendU16(file, 1);
  binary::AppendU16(file, count);
  // The size is 6 + 16 * 65,535 = 1,048,566 bytes, both the length of the file and the image size
  // in every entry.
  const uint32_t size = 6 + 16u * count;
  for (uint16_t i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) file.push_back(0);
    binary::AppendU16(file, 1);
    binary::AppendU16(file, 32);
    binary::AppendU32(file, size);
    // Offset 0 makes each image the whole file, so each one overlaps the directory and every other
    // image, and the parser must refuse before it copies any.
    binary::AppendU32(file, 0);
  }
  ASSERT_EQ(file.size(), size);
  try {
    binary::ParseIconFile(file);
    FAIL() << "accepted";
  } catch (const binary::Error& e) {
    EXPECT_NE(std::string(e.what()).find("overlap"), std::string::npos) << e.what();
  }
}

// Builds a resource of a numeric type: 3 for an icon, 14 for an icon group and 16 for version info
// in these tests.
Resource Res(uint16_t type, ResourceName name, uint16_t language, Bytes data) {
  Resource r;
  r.type = ResourceName::Id(type);
  r.name = name;
  r.language = language;
  r.data = std::move(data);
  return r;
}

// A group directory of blank images that carries only the given icon ids, in order.
Bytes Group(const std::vector<uint16_t>& ids) {
  std::vector<IconImage> images(ids.size());
  return binary::GroupIconDirectory(images, ids);
}

TEST(IconGroup, ReplacingKeepsTheGroupsNameAndIconsOtherGroupsUse) {
  ResourceName mainIcon;
  mainIcon.named = true;
  mainIcon.name = u"MAINICON";
  // MAINICON (first in directory order) uses icons 1, 2, 5; group 9 shares icon 2.
  std::vector<Resource> resources = {
      Res(3, ResourceName::Id(1), 0x407, {1}),
      Res(3, ResourceName::Id(2), 0x407, {2}),
      Res(3, ResourceName::Id(3), 0x407, {3}),
      Res(3, ResourceName::Id(5), 0x407, {5}),
      Res(14, ResourceName::Id(9), 0x407, Group({2, 3})),
      Res(14, mainIcon, 0x407, Group({1, 2, 5})),
      Res(16, ResourceName::Id(1), 0x407, {16}),
  };
  // Three 32-bit images of sides 16, 32 and 48, with 10, 11 and 12 data bytes of fill 0xA0, 0xA1
  // and 0xA2, so each can be told apart.
  std::vector<IconImage> images(3);
  for (size_t i = 0; i < images.size(); ++i) {
    images[i].width = images[i].height = static_cast<uint8_t>(16 * (i + 1));
    images[i].planes = 1;
    images[i].bitCount = 32;
    images[i].data = Bytes(10 + i, static_cast<uint8_t>(0xA0 + i));
  }
  binary::ReplaceIconGroup(resources, images);

  std::vector<uint16_t> iconIds;
  const Resource* group = nullptr;
  for (const Resource& r : resources) {
    if (r.type == ResourceName::Id(3)) iconIds.push_back(r.name.id);
    if (r.type == ResourceName::Id(14) && r.name == mainIcon) group = &r;
  }
  // Sorted so the check does not depend on where the replacement puts or appends icons.
  std::sort(iconIds.begin(), iconIds.end());
  // 1 and 5 went with the old group; 2 and 3 stay for group 9; the new ones take 1, 4, 5.
  EXPECT_EQ(iconIds, (std::vector<uint16_t>{1, 2, 3, 4, 5}));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->language, 0x407);
  // The ids come back in entry order, so newIds[i] must hold images[i].
  const std::vector<uint16_t> newIds = binary::GroupIconIds(group->data);
  EXPECT_EQ(newIds, (std::vector<uint16_t>{1, 4, 5}));
  for (size_t i = 0; i < newIds.size(); ++i) {
    for (const Resource& r : resources) {
      if (r.type == ResourceName::Id(3) && r.name.id == newIds[i]) {
        EXPECT_EQ(r.data, images[i].data);
        EXPECT_EQ(r.language, 0x407);
      }
    }
  }
  // GRPICONDIR: 6-byte header, 14-byte entries (sizes, planes, bits, bytes, id).
  ASSERT_EQ(group->data.size(), 6u + 14 * 3);
  // The second entry starts at 6 + 14: its width byte is 32, its bit count at +6 is 32, and its
  // byte count at +8 is 11, the data size of images[1].
  EXPECT_EQ(group->data[6 + 14], 32);
  EXPECT_EQ(binary::ReadU16(group->data, 6 + 14 + 6, ""), 32);
  EXPECT_EQ(binary::ReadU32(group->data, 6 + 14 + 8, ""), 11u);
}

TEST(IconGroup, AnExecutableWithoutOneGetsGroupOne) {
  std::vector<Resource> resources;
  std::vector<IconImage> images(1);
  images[0].data = {1, 2, 3};
  binary::ReplaceIconGroup(resources, images);
  // An empty list gains one icon and one group, both with id 1, and the icon comes first.
  ASSERT_EQ(resources.size(), 2u);
  EXPECT_TRUE(resources[1].type == ResourceName::Id(14) &&
              resources[1].name == ResourceName::Id(1));
  EXPECT_TRUE(resources[0].type == ResourceName::Id(3) && resources[0].name == ResourceName::Id(1));
}

TEST(IconGroup, EveryLanguageOfTheGroupIsReplaced) {
  // Group 1 in German and French, sharing icon 1; Windows shows the copy of the user's language.
  std::vector<Resource> resources = {
      Res(3, ResourceName::Id(1), 0x407, {1}),
      Res(14, ResourceName::Id(1), 0x407, Group({1})),
      Res(14, ResourceName::Id(1), 0x40C, Group({1})),
  };
  std::vector<IconImage> images(2);
  images[0].data = {7};
  images[1].data = {8, 8};
  binary::ReplaceIconGroup(resources, images);
  std::vector<uint16_t> groupLanguages;
  std::vector<std::pair<uint16_t, uint16_t>> icons;  // (language, id)
  for (const Resource& r : resources) {
    if (r.type == ResourceName::Id(14)) {
      groupLanguages.push_back(r.language);
      // Both language copies of group 1 list the same new ids, 1 and 2.
      EXPECT_EQ(binary::GroupIconIds(r.data), (std::vector<uint16_t>{1, 2})) << r.language;
    }
    if (r.type == ResourceName::Id(3)) icons.emplace_back(r.language, r.name.id);
  }
  std::sort(groupLanguages.begin(), groupLanguages.end());
  // Each language gets its own icons under the same ids, so the old German icon 1 is replaced, not
  // kept beside the new one.
  std::sort(icons.begin(), icons.end());
  EXPECT_EQ(groupLanguages, (std::vector<uint16_t>{0x407, 0x40C}));
  EXPECT_EQ(icons, (std::vector<std::pair<uint16_t, uint16_t>>{
                       {0x407, 1}, {0x407, 2}, {0x40C, 1}, {0x40C, 2}}));
}

TEST(IconGroup, AGroupInThousandsOfLanguagesDoesNotMultiplyALargeIcon) {
  // 20,000 languages of one small group and a 1 MB image: 20 GB if each language took a copy.
  std::vector<Resource> resources;
  // Languages 1 to 20,000, each with a group of no icons.
  for (uint16_t language = 1; language <= 20000; ++language) {
    resources.push_back(Res(14, ResourceName::Id(1), language, Group({})));
  }
  std::vector<IconImage> images(1);
  // 1 << 20 = 1,048,576 bytes, large enough that a copy per language would be about 20 GB.
  images[0].data.assign(1 << 20, 0x42);
  try {
    binary::ReplaceIconGroup(resources, images);
    FAIL() << "copied into every language";
  } catch (const binary::Error& e) {
    EXPECT_NE(std::string(e.what()).find("too many languages"), std::string::npos) << e.what();
  }
}

TEST(IconGroup, NoFreeIconIdIsRefused) {
  // Every id from 0 to 65535 taken by icons no group uses: nothing is free for the new image.
  std::vector<Resource> resources;
  // The counter is uint32_t because a uint16_t could never pass 0xFFFF, and the loop would not
  // end.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    resources.push_back(Res(3, ResourceName::Id(static_cast<uint16_t>(id)), 0x409, {}));
  }
  std::vector<IconImage> images(1);
  images[0].data = {1};
  try {
    binary::ReplaceIconGroup(resources, images);
    FAIL() << "an id was found";
  } catch (const binary::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no free icon id"), std::string::npos) << e.what();
  }
}

}  // namespace
