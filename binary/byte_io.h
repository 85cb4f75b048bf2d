// Bounds-checked little-endian reads and plain writes over byte buffers, for the PE, icon and
// version resource code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace binary {

using Bytes = std::vector<uint8_t>;

// Why a file was refused; the message is one line, fit to follow the file's name.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether [offset, offset + length) lies inside a buffer of `size` bytes, without overflow.
inline bool InRange(size_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

inline uint8_t ReadU8(const Bytes& bytes, uint64_t offset, const char* what) {
  if (!InRange(bytes.size(), offset, 1)) throw Error(what);
  return bytes[offset];
}

inline uint16_t ReadU16(const Bytes& bytes, uint64_t offset, const char* what) {
  if (!InRange(bytes.size(), offset, 2)) throw Error(what);
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t ReadU32(const Bytes& bytes, uint64_t offset, const char* what) {
  if (!InRange(bytes.size(), offset, 4)) throw Error(what);
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

inline Bytes Slice(const Bytes& bytes, uint64_t offset, uint64_t length, const char* what) {
  if (!InRange(bytes.size(), offset, length)) throw Error(what);
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(offset),
               bytes.begin() + static_cast<ptrdiff_t>(offset + length));
}

// Writes into a buffer the caller has already sized.
inline void PutU16(Bytes& bytes, size_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

inline void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
  PutU16(bytes, offset, static_cast<uint16_t>(value));
  PutU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

inline void AppendU16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendU32(Bytes& bytes, uint32_t value) {
  AppendU16(bytes, static_cast<uint16_t>(value));
  AppendU16(bytes, static_cast<uint16_t>(value >> 16));
}

inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// What a reader may copy out of one input (names, entries, images), in proportion to the input's
// size: a hostile file whose entries all point at the same bytes would otherwise multiply them
// (131,070 resource names on one 65,535-character string ask 17 GB of a 1 MB file). A sound file
// copies about its own size once; the factor leaves room for the bookkeeping around each copy.
class CopyBudget {
 public:
  explicit CopyBudget(size_t inputSize) : left_(16ull * inputSize + (1u << 20)) {}

  // Counts `bytes` about to be copied; throws Error with `what` once the budget is spent.
  void Take(uint64_t bytes, const char* what) {
    if (bytes > left_) throw Error(what);
    left_ -= bytes;
  }

 private:
  uint64_t left_;
};

// Pads with zero bytes up to a multiple of `alignment`.
inline void PadTo(Bytes& bytes, size_t alignment) {
  bytes.resize(static_cast<size_t>(AlignUp(bytes.size(), alignment)), 0);
}

}  // namespace binary
