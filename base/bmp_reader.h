// A reader for Windows bitmap files, for systems without one: the layouts that Windows itself loads
// from files (core and info headers up to version 5; 1, 4 and 8-bit palettes; 16, 24 and 32-bit
// pixels, plain or with bit-field masks; bottom-up and top-down). Compressed files are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmp {

struct Bitmap {
  int width = 0;
  int height = 0;
  // 0x00RRGGBB, the top row first.
  std::vector<uint32_t> pixels;
};

// The largest bitmap accepted, so that a hostile header cannot ask for a huge allocation.
constexpr int kMaxBitmapSide = 16384;
constexpr uint64_t kMaxBitmapPixels = uint64_t{1} << 24;

// Decodes a whole file held in memory. Any file it cannot read completely gives false and leaves
// `out` empty; it never reads outside [data, data + size).
bool DecodeBmp(const unsigned char* data, size_t size, Bitmap& out);

// The first bytes of a bitmap file that BmpFitsFile needs: file header, the longest info header
// and the three masks that may follow it.
constexpr size_t kBmpHeadSize = 14 + 124 + 12;

// Whether a file of `fileSize` bytes, starting with `head` (its first min(fileSize, kBmpHeadSize)
// bytes), holds everything its headers describe: colour table and pixel rows, or for compressed
// files the stated data size. Decides nothing about the format itself. Some bitmap loaders read
// past the end of a cut file instead of refusing it, so it is asked before they are.
bool BmpFitsFile(const unsigned char* head, size_t headSize, uint64_t fileSize);

// Resamples `in` to width × height with a bilinear filter on pixel centres (edges clamped), in
// 8-bit fixed point so that every build gives the same pixels. False, with `out` empty, for an
// empty source or a size outside the decoder's limits.
bool ScaleSmooth(const Bitmap& in, int width, int height, Bitmap& out);

}  // namespace bmp
