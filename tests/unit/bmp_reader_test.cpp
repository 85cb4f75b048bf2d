// The BMP reader against files built here, one per layout, and against damaged files; the smooth
// resampling of decoded pictures.
#include "base/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Colours that every layout stores exactly (channels all-off or all-on).
const uint32_t kColors[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                            0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};

// The masks that plain 16-bit pixels use.
const uint32_t k555[3] = {0x7C00, 0x03E0, 0x001F};

// A 5 × 3 picture: odd width, so rows need padding and the last byte of a packed row is partial.
constexpr int kWidth = 5;
constexpr int kHeight = 3;

// Picks a palette index from the position so that neighbouring pixels differ, wrapped to the
// colours available. At (2,1) with 8 colours, (2 + 2 + 2) % 8 = 6; with the 2 colours of a 1-bit
// palette, 6 % 2 = 0.
int ColorIndex(int x, int y, int colors) { return (x + 2 * y + x * y) % colors; }

// Describes one way of storing the picture; Encode writes it and the tests read it back.
struct Layout {
  const char* name;
  uint32_t headerSize;  // 12 core, 40/52/56/108/124 info
  int bitCount;
  uint32_t compression;  // 0 plain, 3 bit fields
  uint32_t masks[3];     // red, green, blue, for bit fields
  bool topDown;
  uint32_t colorsUsed;  // palette entries stored; 0 for the full palette
};

// Lets gtest name the layout in failure messages instead of dumping its bytes.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// Returns how many of kColors the picture may use: 8 for direct-colour depths, otherwise the
// stored palette entries capped at 8. A 1-bit palette gives 2; a 4-bit palette with colorsUsed 8
// gives 8; a full 8-bit palette gives min(256, 8) = 8.
int PaletteColors(const Layout& layout) {
  if (layout.bitCount > 8) return 8;
  const int full = 1 << layout.bitCount;
  const int stored = layout.colorsUsed ? static_cast<int>(layout.colorsUsed) : full;
  return stored < 8 ? stored : 8;
}

void Put16(std::vector<unsigned char>& out, size_t at, uint32_t value) {
  out[at] = static_cast<unsigned char>(value);
  out[at + 1] = static_cast<unsigned char>(value >> 8);
}

void Put32(std::vector<unsigned char>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Sets a channel's whole mask when that channel is on. This is exact only because every colour in
// kColors has each channel fully off or fully on.
uint32_t MaskedValue(uint32_t rgb, const uint32_t masks[3]) {
  return ((rgb & 0xFF0000) ? masks[0] : 0) | ((rgb & 0x00FF00) ? masks[1] : 0) |
         ((rgb & 0x0000FF) ? masks[2] : 0);
}

// Writes the picture in the layout, as a file would hold it.
std::vector<unsigned char> Encode(const Layout& layout, int width = kWidth, int height = kHeight) {
  // A 12-byte core header stores width and height in 16 bits and uses 3-byte palette entries
  // instead of 4.
  const bool core = layout.headerSize == 12;
  const int colors = PaletteColors(layout);
  // The number of palette entries written: colorsUsed if set, otherwise 2^bitCount, and none above
  // 8 bits.
  const size_t entries =
      layout.bitCount <= 8 ? (layout.colorsUsed ? layout.colorsUsed : 1u << layout.bitCount) : 0;
  const size_t entrySize = core ? 3 : 4;
  // Only after a 40-byte header do the three masks take 12 bytes of their own; longer headers hold
  // them inside.
  const bool masksAfter = layout.compression == 3 && layout.headerSize == 40;
  const size_t tableSize = entries * entrySize + (masksAfter ? 12 : 0);
  // Pixel data begins after the 14-byte file header, the info header and the palette or masks.
  const size_t offset = 14 + layout.headerSize + tableSize;
  // Rows are padded to whole 4-byte words. Five pixels at 1 bit give (5 + 31) / 32 * 4 = 4 bytes;
  // at 24 bits, (120 + 31) / 32 * 4 = 16 bytes, one of them padding.
  const size_t stride = (static_cast<size_t>(width) * layout.bitCount + 31) / 32 * 4;
  std::vector<unsigned char> out(offset + stride * height, 0);
  out[0] = 'B';
  out[1] = 'M';
  // Bytes 2, 10 and 14 hold the file size, the pixel-data offset and the info-header size.
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  Put32(out, 10, static_cast<uint32_t>(offset));
  Put32(out, 14, layout.headerSize);
  if (core) {
    Put16(out, 18, static_cast<uint32_t>(width));
    Put16(out, 20, static_cast<uint32_t>(height));
    Put16(out, 22, 1);
    Put16(out, 24, static_cast<uint32_t>(layout.bitCount));
  } else {
    Put32(out, 18, static_cast<uint32_t>(width));
    // A negative height marks rows stored top to bottom.
    Put32(out, 22, static_cast<uint32_t>(layout.topDown ? -height : height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<uint32_t>(layout.bitCount));
    Put32(out, 30, layout.compression);
    Put32(out, 46, layout.colorsUsed);
    // Right after a 40-byte header, or inside the longer ones: the same place either way.
    if (layout.compression == 3) {
      // Offset 54 is the first byte after a 40-byte info header, and also where the V3, V4 and V5
      // headers keep their masks.
      for (int i = 0; i < 3; ++i) Put32(out, 14 + 40 + 4 * i, layout.masks[i]);
    }
  }
  for (size_t i = 0; i < entries; ++i) {
    // Entries beyond the eighth get a colour no pixel uses, since ColorIndex stays below 8.
    const uint32_t rgb = i < 8 ? kColors[i] : 0x123456;
    unsigned char* entry = out.data() + 14 + layout.headerSize + i * entrySize;
    // Palette entries are stored blue, green, red.
    entry[0] = static_cast<unsigned char>(rgb);
    entry[1] = static_cast<unsigned char>(rgb >> 8);
    entry[2] = static_cast<unsigned char>(rgb >> 16);
  }
  for (int y = 0; y < height; ++y) {
    // Bottom-up files store the picture's last row first.
    const int storedRow = layout.topDown ? y : height - 1 - y;
    unsigned char* row = out.data() + offset + stride * storedRow;
    for (int x = 0; x < width; ++x) {
      const int index = ColorIndex(x, y, colors);
      const uint32_t rgb = kColors[index];
      switch (layout.bitCount) {
        case 1:
          // Packed pixels put the leftmost pixel in the highest bits: bit 7 at 1 bit, the high
          // nibble at 4 bits.
          row[x / 8] |= static_cast<unsigned char>(index << (7 - x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<unsigned char>(index << (x % 2 ? 0 : 4));
          break;
        case 8:
          row[x] = static_cast<unsigned char>(index);
          break;
        case 16: {
          // Plain 16-bit pixels use the 5-5-5 masks; bit-field files use their own masks.
          const uint32_t value = MaskedValue(rgb, layout.compression == 3 ? layout.masks : k555);
          row[x * 2] = static_cast<unsigned char>(value);
          row[x * 2 + 1] = static_cast<unsigned char>(value >> 8);
          break;
        }
        case 24:
          row[x * 3] = static_cast<unsigned char>(rgb);
          row[x * 3 + 1] = static_cast<unsigned char>(rgb >> 8);
          row[x * 3 + 2] = static_cast<unsigned char>(rgb >> 16);
          break;
        case 32: {
          // The fourth byte of plain 32-bit pixels is not colour; fill it to prove it is ignored.
          const uint32_t value =
              layout.compression == 3 ? MaskedValue(rgb, layout.masks) : (rgb | 0xAB000000);
          for (int i = 0; i < 4; ++i) row[x * 4 + i] = static_cast<unsigned char>(value >> (8 * i));
          break;
        }
      }
    }
  }
  return out;
}

class BmpLayoutTest : public testing::TestWithParam<Layout> {};

// Passes the first kBmpHeadSize bytes, or the whole file if it is shorter, together with the full
// size. This mirrors a caller that has read only the head.
bool FitsFile(const std::vector<unsigned char>& file) {
  const size_t head = file.size() < bmp::kBmpHeadSize ? file.size() : bmp::kBmpHeadSize;
  return bmp::BmpFitsFile(file.data(), head, file.size());
}

TEST_P(BmpLayoutTest, DecodesThePicture) {
  const Layout& layout = GetParam();
  std::vector<unsigned char> file = Encode(layout);
  EXPECT_TRUE(FitsFile(file));
  bmp::Bitmap bitmap;
  ASSERT_TRUE(bmp::DecodeBmp(file.data(), file.size(), bitmap));
  ASSERT_EQ(bitmap.width, kWidth);
  ASSERT_EQ(bitmap.height, kHeight);
  ASSERT_EQ(bitmap.pixels.size(), static_cast<size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The expected colour comes from the same ColorIndex and palette size the encoder used.
      EXPECT_EQ(bitmap.pixels[y * kWidth + x], kColors[ColorIndex(x, y, PaletteColors(layout))])
          << "at " << x << "," << y;
    }
  }
  // Dropping the last byte must make the file incomplete, even where that byte is only the last
  // row's padding.
  file.pop_back();
  EXPECT_FALSE(FitsFile(file));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpLayoutTest,
    testing::Values(
        Layout{"Palette1", 40, 1, 0, {}, false, 0},
        Layout{"Palette4ColorsUsed", 40, 4, 0, {}, false, 8},
        Layout{"Palette8", 40, 8, 0, {}, false, 0},
        Layout{"Palette8TopDown", 40, 8, 0, {}, true, 0}, Layout{"Core1", 12, 1, 0, {}, false, 0},
        Layout{"Core4", 12, 4, 0, {}, false, 0}, Layout{"Core8", 12, 8, 0, {}, false, 0},
        Layout{"Core24", 12, 24, 0, {}, false, 0}, Layout{"Rgb16", 40, 16, 0, {}, false, 0},
        Layout{"Rgb24", 40, 24, 0, {}, false, 0}, Layout{"Rgb24TopDown", 40, 24, 0, {}, true, 0},
        Layout{"Rgb32", 40, 32, 0, {}, false, 0},
        Layout{"Fields565", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, false, 0},
        Layout{"Fields565TopDown", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, true, 0},
        Layout{"Fields32Bgra", 40, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000}, false, 0},
        Layout{"V3Fields16", 56, 16, 3, {0x7C00, 0x03E0, 0x001F}, false, 0},
        Layout{"V4Rgb24", 108, 24, 0, {}, false, 0},
        Layout{"V5Fields32", 124, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, true, 0},
        Layout{"V5Palette4", 124, 4, 0, {}, false, 0}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Valid base files that the damage cases below patch.
const Layout kPlain24 = {"", 40, 24, 0, {}, false, 0};
const Layout kPalette8 = {"", 40, 8, 0, {}, false, 0};

// Channels narrower than eight bits are scaled so that their largest value is full intensity.
TEST(BmpReader, ScalesNarrowChannels) {
  const Layout layout = {"", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, false, 0};
  std::vector<unsigned char> file = Encode(layout, 1, 1);
  // red 16 of 31, green 32 of 63, blue 31 of 31
  Put16(file, file.size() - 4, (16u << 11) | (32u << 5) | 31u);
  bmp::Bitmap bitmap;
  ASSERT_TRUE(bmp::DecodeBmp(file.data(), file.size(), bitmap));
  EXPECT_EQ(bitmap.pixels[0], (132u << 16) | (130u << 8) | 255u);
}

// The completeness check also covers what only other loaders read: compressed files, by their
// stated data size, and sizes whose product would not fit in 64 bits.
TEST(BmpFitsFile, JudgesCompressedAndHugeFiles) {
  struct Row {
    const char* name;
    uint32_t compression;
    uint32_t imageSize;
    uint32_t width;
    uint32_t height;
    bool fits;
  };
  const Row rows[] = {
      {"rle8 data inside", 1, 40, 5, 3, true},
      {"rle8 data past the end", 1, 41, 5, 3, false},
      {"rle8 without a data size", 1, 0, 5, 3, false},
      {"widest and tallest", 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, false},
      {"tallest top-down", 0, 0, 5, 0x80000001, false},
  };
  for (const Row& row : rows) {
    std::vector<unsigned char> file = Encode(kPalette8);
    // Overwrites the compression (30), image data size (34), width (18) and height (22) of a valid
    // 8-bit file.
    Put32(file, 30, row.compression);
    Put32(file, 34, row.imageSize);
    Put32(file, 18, row.width);
    Put32(file, 22, row.height);
    // Room for exactly 40 bytes of pixel data.
    file.resize(14 + 40 + 1024 + 40);
    EXPECT_EQ(FitsFile(file), row.fits) << row.name;
  }
}

struct Damage {
  const char* name;
  void (*apply)(std::vector<unsigned char>& file);
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class BmpDamageTest : public testing::TestWithParam<Damage> {};

TEST_P(BmpDamageTest, IsRefused) {
  // Each damage patches this valid 24-bit file unless its lambda builds another one.
  std::vector<unsigned char> file = Encode(kPlain24);
  GetParam().apply(file);
  bmp::Bitmap bitmap;
  // The width is preset to 7 so the test can see that a failed decode resets the bitmap.
  bitmap.width = 7;
  EXPECT_FALSE(bmp::DecodeBmp(file.data(), file.size(), bitmap));
  EXPECT_EQ(bitmap.width, 0);
  EXPECT_TRUE(bitmap.pixels.empty());
}

// The patched offsets are 10 for the pixel offset, 14 for the header size, 18 for the width, 22
// for the height, 26 for the planes, 28 for the bit count and 30 for the compression. 0x80000000
// is the most negative 32-bit height, and 0x7FFFFFFF the widest width. TooManyPixels uses 1 bit
// per pixel so that 8192 × 2049 = 16,785,408 pixels fit in a file of about 2 MB.
INSTANTIATE_TEST_SUITE_P(
    Damages, BmpDamageTest,
    testing::Values(
        Damage{"Empty", [](std::vector<unsigned char>& f) { f.clear(); }},
        Damage{"FileHeaderOnly", [](std::vector<unsigned char>& f) { f.resize(14); }},
        Damage{"InfoHeaderCut", [](std::vector<unsigned char>& f) { f.resize(40); }},
        Damage{"LastPixelByteCut", [](std::vector<unsigned char>& f) { f.pop_back(); }},
        Damage{"PaletteCut",
               [](std::vector<unsigned char>& f) {
                 f = Encode(kPalette8);
                 // 14 + 40 + 100 ends partway through the 1024-byte palette.
                 f.resize(14 + 40 + 100);
               }},
        Damage{"FieldMasksCut",
               [](std::vector<unsigned char>& f) {
                 f = Encode({"", 40, 32, 3, {0xFF0000, 0xFF00, 0xFF}, false, 0});
                 // 14 + 40 + 6 keeps only half of the 12 mask bytes that follow a 40-byte header.
                 f.resize(14 + 40 + 6);
               }},
        Damage{"NotBm", [](std::vector<unsigned char>& f) { f[1] = 'A'; }},
        Damage{"HeaderSize41", [](std::vector<unsigned char>& f) { Put32(f, 14, 41); }},
        Damage{"HeaderSizeHuge", [](std::vector<unsigned char>& f) { Put32(f, 14, 0xFFFFFFF0); }},
        Damage{"ZeroWidth", [](std::vector<unsigned char>& f) { Put32(f, 18, 0); }},
        Damage{"NegativeWidth", [](std::vector<unsigned char>& f) { Put32(f, 18, 0xFFFFFFFB); }},
        Damage{"ZeroHeight", [](std::vector<unsigned char>& f) { Put32(f, 22, 0); }},
        Damage{"MostNegativeHeight",
               [](std::vector<unsigned char>& f) { Put32(f, 22, 0x80000000); }},
        Damage{"WidthTooLarge", [](std::vector<unsigned char>& f) { Put32(f, 18, 16385); }},
        Damage{"HeightTooLarge", [](std::vector<unsigned char>& f) { Put32(f, 22, 16385); }},
        // Complete, but more pixels than a splash needs: refused before anything is allocated.
        Damage{"TooManyPixels",
               [](std::vector<unsigned char>&
                      f) { f = Encode({"", 40, 1, 0, {}, false, 0}, 8192, 2049); }},
        Damage{"WidthOverflowsStride",
               [](std::vector<unsigned char>& f) { Put32(f, 18, 0x7FFFFFFF); }},
        Damage{"TwoPlanes", [](std::vector<unsigned char>& f) { Put16(f, 26, 2); }},
        Damage{"TwoBitPixels", [](std::vector<unsigned char>& f) { Put16(f, 28, 2); }},
        Damage{"RunLength8", [](std::vector<unsigned char>& f) { Put32(f, 30, 1); }},
        Damage{"FieldsOn24Bit", [](std::vector<unsigned char>& f) { Put32(f, 30, 3); }},
        Damage{"ZeroMask",
               [](std::vector<unsigned char>&
                      f) { f = Encode({"", 40, 32, 3, {0xFF0000, 0, 0xFF}, false, 0}); }},
        Damage{"SplitMask",
               [](std::vector<unsigned char>&
                      f) { f = Encode({"", 40, 16, 3, {0xF00F, 0x07E0, 0x0010}, false, 0}); }},
        Damage{"PixelsPastEnd", [](std::vector<unsigned char>& f) { Put32(f, 10, 60); }},
        Damage{"OffsetPastEnd", [](std::vector<unsigned char>& f) { Put32(f, 10, 0xFFFFFFFF); }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Builds a Bitmap directly, without decoding, as input for ScaleSmooth.
bmp::Bitmap Make(int width, int height, std::vector<uint32_t> pixels) {
  bmp::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels = std::move(pixels);
  return bitmap;
}

TEST(ScaleSmooth, BlendsNeighboursAndKeepsFlatAreasAndEdges) {
  // Two pixels, black and white, doubled: the outer pixels keep their colour (edges clamp), the
  // inner two lie a quarter of the way toward the other one.
  bmp::Bitmap out;
  ASSERT_TRUE(bmp::ScaleSmooth(Make(2, 1, {0x000000, 0xFFFFFF}), 4, 1, out));
  EXPECT_EQ(out.width, 4);
  EXPECT_EQ(out.height, 1);
  // 0x40 is 64, about a quarter of 255, and 0xBF is 191, a quarter below 255.
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0x000000, 0x404040, 0xBFBFBF, 0xFFFFFF}));

  // Channels do not bleed into each other, and vertical works as horizontal.
  ASSERT_TRUE(bmp::ScaleSmooth(Make(1, 2, {0xFF0000, 0x0000FF}), 1, 4, out));
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0xFF0000, 0xBF0040, 0x4000BF, 0x0000FF}));

  // A flat picture stays flat at any size, 150 % included.
  ASSERT_TRUE(bmp::ScaleSmooth(Make(3, 2, std::vector<uint32_t>(6, 0x123456)), 5, 3, out));
  EXPECT_EQ(out.pixels, std::vector<uint32_t>(15, 0x123456));

  // The same size gives the same picture.
  const bmp::Bitmap pattern = Make(3, 1, {0x010203, 0xA0B0C0, 0xFFFFFF});
  ASSERT_TRUE(bmp::ScaleSmooth(pattern, 3, 1, out));
  EXPECT_EQ(out.pixels, pattern.pixels);
}

TEST(ScaleSmooth, RefusesWhatCannotBeMade) {
  bmp::Bitmap out;
  // Refused, in order: an empty source, a zero target width, a side above kMaxBitmapSide, and 8192
  // × 8192 = 67,108,864 pixels.
  EXPECT_FALSE(bmp::ScaleSmooth(bmp::Bitmap(), 10, 10, out));
  EXPECT_FALSE(bmp::ScaleSmooth(Make(1, 1, {0}), 0, 10, out));
  EXPECT_FALSE(bmp::ScaleSmooth(Make(1, 1, {0}), bmp::kMaxBitmapSide + 1, 1, out));
  EXPECT_FALSE(bmp::ScaleSmooth(Make(1, 1, {0}), 8192, 8192, out));  // too many pixels
  // After the refusals, out holds no pixels.
  EXPECT_TRUE(out.pixels.empty());
}

}  // namespace
