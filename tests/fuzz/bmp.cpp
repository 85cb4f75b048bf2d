// The splash bitmap reader on hostile files: a decoded bitmap is within the limits and complete,
// a refused one leaves nothing behind, and bytes after the file change nothing.
#include <vector>

#include "check.h"
#include "base/bmp_reader.h"

namespace {

bool SameBitmap(const bmp::Bitmap& a, const bmp::Bitmap& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that ASan sees any read past the end.
  const std::vector<unsigned char> file(data, data + size);
  bmp::Bitmap bitmap;
  bitmap.width = 7;
  bitmap.pixels.assign(3, 1);
  const bool decoded = bmp::DecodeBmp(file.data(), file.size(), bitmap);
  if (!decoded) {
    FUZZ_CHECK(bitmap.width == 0 && bitmap.height == 0 && bitmap.pixels.empty());
  } else {
    FUZZ_CHECK(bitmap.width > 0 && bitmap.width <= bmp::kMaxBitmapSide);
    FUZZ_CHECK(bitmap.height > 0 && bitmap.height <= bmp::kMaxBitmapSide);
    FUZZ_CHECK(static_cast<uint64_t>(bitmap.width) * static_cast<uint64_t>(bitmap.height) <=
               bmp::kMaxBitmapPixels);
    FUZZ_CHECK(bitmap.pixels.size() ==
               static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height));
    for (const uint32_t pixel : bitmap.pixels) FUZZ_CHECK(pixel <= 0xFFFFFF);
  }

  // Trailing bytes can only supply data that was missing; what decoded decodes the same.
  std::vector<unsigned char> longer = file;
  longer.insert(longer.end(), 64, 0xA5);
  bmp::Bitmap again;
  const bool decodedLonger = bmp::DecodeBmp(longer.data(), longer.size(), again);
  if (decoded) FUZZ_CHECK(decodedLonger && SameBitmap(bitmap, again));
  return 0;
}
