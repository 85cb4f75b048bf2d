// The version resource (VS_VERSIONINFO): read as a tree of blocks, changed, written back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "binary/byte_io.h"
#include "binary/pe_image.h"

namespace binary {

// One block: a key, a value (binary, or UTF-16 text when type is 1) and child blocks.
struct VersionBlock {
  std::u16string key;
  uint16_t type = 0;
  uint16_t valueLength = 0;  // as stored: bytes for binary values, characters for text
  Bytes value;
  std::vector<VersionBlock> children;

  VersionBlock* Child(const std::u16string& name);
  const VersionBlock* Child(const std::u16string& name) const;
  std::u16string Text() const;  // a text value without its terminating zero
  void SetText(const std::u16string& text);
};

// Reads a version resource; throws Error when its blocks do not fit in one another.
VersionBlock ParseVersionInfo(const Bytes& data);

// Writes the tree with each block's length, its value's length and 32-bit alignment worked out.
Bytes WriteVersionInfo(const VersionBlock& root);

using VersionNumbers = std::array<uint16_t, 4>;

struct VersionChanges {
  bool setNumbers = false;
  VersionNumbers numbers{};  // file and product version; also their text forms
  std::vector<std::pair<std::u16string, std::u16string>> strings;  // name -> value
};

// The numbers in the fixed part (file version, product version).
VersionNumbers FileVersionOf(const VersionBlock& root);
VersionNumbers ProductVersionOf(const VersionBlock& root);

// Applies the changes to every string table of an existing version resource (or to a new one
// when `old` is null), keeping every other block and string as it was.
Bytes ChangeVersionInfo(const Bytes* old, const VersionChanges& changes);

// Changes RT_VERSION id 1 in every language it has, or adds it.
void ReplaceVersionResource(std::vector<Resource>& resources, const VersionChanges& changes);

// "A.B.C.D", each a decimal number up to 65535; false otherwise.
bool ParseVersionNumbers(const std::string& text, VersionNumbers& numbers);

}  // namespace binary
