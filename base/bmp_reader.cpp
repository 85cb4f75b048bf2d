// Decoding Windows bitmap files into top-down 0x00RRGGBB pixels, with every size checked first.
#include "base/bmp_reader.h"

namespace bmp {

namespace {

// Kept as uint64_t so that every sum that starts with it is done in 64 bits. The file header is 14
// bytes, and the pixel offset is read from byte 10 of it.
constexpr uint64_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitFields = 3;

// Little-endian reads. The caller must ensure that two or four bytes are readable at `p`.
uint32_t Read16(const unsigned char* p) { return p[0] | (uint32_t{p[1]} << 8); }

uint32_t Read32(const unsigned char* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// One colour channel of a bit-field pixel, scaled to eight bits.
struct Channel {
  // The raw mask as read. It is zero until Set succeeds.
  uint32_t mask = 0;
  // The position of the mask's lowest set bit.
  int shift = 0;
  // The mask shifted down to bit 0, which is the largest value the channel can hold. Extract
  // divides by it.
  uint32_t maximum = 0;

  // Masks must be non-empty runs of adjacent bits; anything else is not a bitmap Windows draws.
  bool Set(uint32_t value) {
    if (value == 0) return false;
    mask = value;
    shift = 0;
    while (((value >> shift) & 1) == 0) ++shift;
    maximum = value >> shift;
    return (maximum & (maximum + 1)) == 0;
  }

  uint32_t Extract(uint32_t pixel) const {
    // Rounds to the nearest 8-bit value, computing the product in 64 bits so that a full 32-bit
    // mask cannot wrap. For a 5-bit channel, 31 gives (7905 + 15) / 31 = 255, and 16 gives 4095 /
    // 31 = 132. Extract is valid only after Set succeeded, because maximum is then nonzero.
    return static_cast<uint32_t>((uint64_t{(pixel & mask) >> shift} * 255 + maximum / 2) / maximum);
  }
};

}  // namespace

// Reads only from `head` and judges the claimed sizes against `fileSize`. It is looser than
// DecodeBmp: any info header of 40 bytes or more is accepted, and so is any compression value.
bool BmpFitsFile(const unsigned char* head, size_t headSize, uint64_t fileSize) {
  // Needs the file header plus the 4-byte header-size field. A head longer than the file cannot be
  // a prefix of it.
  if (!head || headSize < kFileHeaderSize + 4 || headSize > fileSize) return false;
  if (head[0] != 'B' || head[1] != 'M') return false;
  const uint64_t pixelOffset = Read32(head + 10);
  const uint64_t headerSize = Read32(head + kFileHeaderSize);
  const bool core = headerSize == kCoreHeaderSize;
  if (!core && headerSize < kInfoHeaderSize) return false;
  // Ensures that every field read below, up to the colour count at header offset 32, lies inside
  // `head`.
  if (kFileHeaderSize + (core ? kCoreHeaderSize : kInfoHeaderSize) > headSize) return false;
  if (kFileHeaderSize + headerSize > fileSize) return false;
  const unsigned char* header = head + kFileHeaderSize;
  // Both sizes are signed in info headers, unsigned in core headers.
  const int64_t width =
      core ? int64_t{Read16(header + 4)} : int64_t{static_cast<int32_t>(Read32(header + 4))};
  int64_t height =
      core ? int64_t{Read16(header + 6)} : int64_t{static_cast<int32_t>(Read32(header + 8))};
  const uint64_t bitCount = core ? Read16(header + 10) : Read16(header + 14);
  const uint32_t compression = core ? kCompressionRgb : Read32(header + 16);
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || bitCount == 0 || bitCount > 32) return false;

  uint64_t tableSize = 0;
  // Example: a 4-bit bitmap with colorsUsed 0 gets 16 entries × 4 = 64 bytes, while an 8-bit
  // bitmap claiming 300 colours is clamped to 256 entries.
  if (bitCount <= 8) {
    const uint64_t colorsUsed = core ? 0 : Read32(header + 32);
    const uint64_t fullPalette = uint64_t{1} << bitCount;
    const uint64_t entries = colorsUsed == 0 || colorsUsed > fullPalette ? fullPalette : colorsUsed;
    tableSize = entries * (core ? 3 : 4);
  } else if (compression == kCompressionBitFields && headerSize == kInfoHeaderSize) {
    tableSize = 12;
  }
  if (kFileHeaderSize + headerSize + tableSize > fileSize) return false;

  // Checked before the subtraction so that `room` cannot wrap.
  if (pixelOffset > fileSize) return false;
  const uint64_t room = fileSize - pixelOffset;
  if (compression != kCompressionRgb && compression != kCompressionBitFields) {
    // Compressed rows have no fixed size: the header's image size is all there is to go by.
    const uint64_t imageSize = core ? 0 : Read32(header + 20);
    // A zero image size gives nothing to measure, so the file is refused.
    return imageSize != 0 && imageSize <= room;
  }
  // Divided rather than multiplied: width and height may each be near 2^31.
  const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  return static_cast<uint64_t>(height) <= room / stride;
}

bool DecodeBmp(const unsigned char* data, size_t size, Bitmap& out) {
  // Cleared first so that every false return leaves `out` empty.
  out = Bitmap();
  // All arithmetic on sizes and offsets is done in 64 bits on values of at most 32 bits, so no sum
  // or product below can wrap.
  const uint64_t fileSize = size;
  // The 14-byte file header plus the 4-byte header-size field.
  if (!data || fileSize < kFileHeaderSize + 4) return false;
  if (data[0] != 'B' || data[1] != 'M') return false;
  const uint64_t pixelOffset = Read32(data + 10);
  const uint32_t headerSize = Read32(data + kFileHeaderSize);
  const bool core = headerSize == kCoreHeaderSize;
  // Info headers of versions 1 to 5 (40, 52, 56, 108, 124 bytes) share the first 40 bytes.
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    return false;
  }
  // The whole header must be present, so the info-header fields read below, which end at offset
  // 36, are in range.
  if (kFileHeaderSize + headerSize > fileSize) return false;
  const unsigned char* header = data + kFileHeaderSize;

  int64_t width;
  int64_t height;
  uint32_t planes;
  uint32_t bitCount;
  uint32_t compression = kCompressionRgb;
  uint64_t colorsUsed = 0;
  if (core) {
    width = Read16(header + 4);
    height = Read16(header + 6);
    planes = Read16(header + 8);
    bitCount = Read16(header + 10);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return false;
  } else {
    width = static_cast<int32_t>(Read32(header + 4));
    height = static_cast<int32_t>(Read32(header + 8));
    planes = Read16(header + 12);
    bitCount = Read16(header + 14);
    compression = Read32(header + 16);
    colorsUsed = Read32(header + 32);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
      return false;
    }
  }
  // Only single-plane files are accepted.
  if (planes != 1) return false;
  // Bit-field masks are accepted only at 16 and 32 bits; any other compression is refused.
  if (compression != kCompressionRgb &&
      !(compression == kCompressionBitFields && (bitCount == 16 || bitCount == 32))) {
    return false;
  }
  // A negative height means the rows are stored top row first.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  // These limits come before any allocation, and they also make the int conversions at the pixel
  // loop exact.
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxBitmapPixels) {
    return false;
  }

  // Colours: a palette for up to 8 bits, masks for 16 and 32 bits.
  const uint64_t tableOffset = kFileHeaderSize + headerSize;
  std::vector<uint32_t> palette;
  Channel red;
  Channel green;
  Channel blue;
  if (bitCount <= 8) {
    // Example: 8 bits gives 256 palette slots.
    const uint64_t fullPalette = uint64_t{1} << bitCount;
    const uint64_t entries = colorsUsed == 0 || colorsUsed > fullPalette ? fullPalette : colorsUsed;
    const uint64_t entrySize = core ? 3 : 4;
    if (tableOffset + entries * entrySize > fileSize) return false;
    // Sized to the full 2^bitCount so that any index a pixel can hold is in range. Slots past
    // `entries` stay 0, which is black.
    palette.resize(static_cast<size_t>(fullPalette), 0);
    for (uint64_t i = 0; i < entries; ++i) {
      const unsigned char* entry = data + tableOffset + i * entrySize;
      palette[static_cast<size_t>(i)] =
          (uint32_t{entry[2]} << 16) | (uint32_t{entry[1]} << 8) | entry[0];
    }
  } else if (compression == kCompressionBitFields) {
    // A version 1 header is followed by the three masks; later versions hold them inside.
    const uint64_t masksOffset = headerSize == kInfoHeaderSize ? tableOffset : kFileHeaderSize + 40;
    if (masksOffset + 12 > fileSize) return false;
    if (!red.Set(Read32(data + masksOffset)) || !green.Set(Read32(data + masksOffset + 4)) ||
        !blue.Set(Read32(data + masksOffset + 8))) {
      return false;
    }
  } else if (bitCount == 16) {
    // 16-bit pixels without masks are 5-5-5. The return values are ignored because these constant
    // masks always pass.
    red.Set(0x7C00);
    green.Set(0x03E0);
    blue.Set(0x001F);
  } else {
    // 32-bit pixels without masks use the low three bytes; the top byte is dropped.
    red.Set(0x00FF0000);
    green.Set(0x0000FF00);
    blue.Set(0x000000FF);
  }

  // Rows are padded to four bytes.
  const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  // The pixelOffset test comes first so that the subtraction cannot wrap. Together they put every
  // row the loop reads inside `data`.
  if (pixelOffset > fileSize || stride * static_cast<uint64_t>(height) > fileSize - pixelOffset) {
    return false;
  }

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int row = 0; row < h; ++row) {
    const unsigned char* source = data + pixelOffset + stride * static_cast<uint64_t>(row);
    // Bottom-up files store the image's last row first: source row 0 goes to target row h-1.
    const int targetRow = topDown ? row : h - 1 - row;
    uint32_t* target = out.pixels.data() + static_cast<size_t>(targetRow) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) {
      uint32_t color;
      switch (bitCount) {
        case 1:
          // The leftmost pixel sits in the highest bit. For example, x = 9 reads byte 1, bit 6.
          color = palette[(source[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          // The high nibble holds the left pixel of each pair.
          color = palette[(source[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
          break;
        case 8:
          color = palette[source[x]];
          break;
        case 24: {
          const unsigned char* p = source + x * 3;
          // Stored in blue, green, red order.
          color = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
          break;
        }
        default: {
          // Only 16 and 32 bits reach this point, and red, green and blue are set for both.
          const uint32_t value = bitCount == 16 ? Read16(source + x * 2) : Read32(source + x * 4);
          color = (red.Extract(value) << 16) | (green.Extract(value) << 8) | blue.Extract(value);
          break;
        }
      }
      target[x] = color;
    }
  }
  // Set only after every row is written.
  out.width = w;
  out.height = h;
  return true;
}

}  // namespace bmp

namespace bmp {

namespace {

// For each target column (or row), the source index and its weight in 1/256 toward the next one.
struct Tap {
  // The left (or upper) source pixel.
  int index;
  // index + 1, or index itself at the last source pixel, so that reads never pass the edge.
  int next;
  // 0 to 255. A weight of 0 takes `index` alone.
  uint32_t weight;
};

// Example: source 4 to target 2. i = 0 gives 1×4×256/4 − 128 = 128, so index 0 with weight 128. i
// = 1 gives 768 − 128 = 640, so index 2, weight 128, next 3. Each output pixel is the average of a
// pair.
std::vector<Tap> Taps(int source, int target) {
  std::vector<Tap> taps(static_cast<size_t>(target));
  for (int i = 0; i < target; ++i) {
    // The target pixel's centre in source pixels, times 256, less half a pixel.
    int64_t position = (int64_t{2} * i + 1) * source * 256 / (int64_t{2} * target) - 128;
    // When enlarging, the first centres fall left of source pixel 0. For source 2, target 4, i = 0
    // gives −64, which is clamped here to pixel 0 with weight 0.
    if (position < 0) position = 0;
    Tap& tap = taps[static_cast<size_t>(i)];
    tap.index = static_cast<int>(position >> 8);
    tap.weight = static_cast<uint32_t>(position & 255);
    // Clamps the right edge. For source 2, target 4, i = 3 gives 320, so index 1, and the weight
    // is forced to 0.
    if (tap.index >= source - 1) {
      tap.index = source - 1;
      tap.weight = 0;
    }
    tap.next = tap.index + (tap.index < source - 1 ? 1 : 0);
  }
  return taps;
}

}  // namespace

bool ScaleSmooth(const Bitmap& in, int width, int height, Bitmap& out) {
  out = Bitmap();
  // `in` is assumed to hold in.width × in.height pixels; nothing checks pixels.size().
  if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0) return false;
  if (width > kMaxBitmapSide || height > kMaxBitmapSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxBitmapPixels) {
    return false;
  }
  const std::vector<Tap> columns = Taps(in.width, width);
  const std::vector<Tap> rows = Taps(in.height, height);
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const size_t stride = static_cast<size_t>(in.width);
  for (int y = 0; y < height; ++y) {
    const Tap& row = rows[static_cast<size_t>(y)];
    const uint32_t* top = &in.pixels[static_cast<size_t>(row.index) * stride];
    const uint32_t* bottom = &in.pixels[static_cast<size_t>(row.next) * stride];
    const uint32_t wy = row.weight;
    for (int x = 0; x < width; ++x) {
      const Tap& column = columns[static_cast<size_t>(x)];
      const uint32_t wx = column.weight;
      // The four weights sum to 65536. For a channel, 255 × 65536 plus the rounding 32768 still
      // fits in 32 bits, and the shift by 16 returns the result to 0–255.
      const uint32_t w00 = (256 - wx) * (256 - wy);
      const uint32_t w10 = wx * (256 - wy);
      const uint32_t w01 = (256 - wx) * wy;
      const uint32_t w11 = wx * wy;
      const uint32_t p00 = top[column.index];
      const uint32_t p10 = top[column.next];
      const uint32_t p01 = bottom[column.index];
      const uint32_t p11 = bottom[column.next];
      uint32_t pixel = 0;
      // Shifts 0, 8 and 16 handle blue, green and red; the top byte stays 0.
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t value =
            (((p00 >> shift) & 0xFF) * w00 + ((p10 >> shift) & 0xFF) * w10 +
             ((p01 >> shift) & 0xFF) * w01 + ((p11 >> shift) & 0xFF) * w11 + 32768) >>
            16;
        pixel |= value << shift;
      }
      out.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] = pixel;
    }
  }
  return true;
}

}  // namespace bmp
