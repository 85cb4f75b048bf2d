// Icon (.ico) files, and the icon resources (RT_ICON images plus an RT_GROUP_ICON directory)
// made from them.
#pragma once

#include <cstdint>
#include <vector>

#include "binary/byte_io.h"
#include "binary/pe_image.h"

namespace binary {

// One image of an icon file, as its directory entry describes it; `data` is the image itself
// (a DIB with its mask, or a PNG file).
struct IconImage {
  uint8_t width = 0, height = 0;  // 0 means 256
  uint8_t colorCount = 0;
  uint16_t planes = 0, bitCount = 0;
  Bytes data;
};

// Reads an .ico file; throws Error when it is not one, or is cut. A directory entry that leaves
// the plane or bit count at 0 gets them from the image's own header.
std::vector<IconImage> ParseIconFile(const Bytes& file);

// The RT_ICON ids an RT_GROUP_ICON directory refers to; throws Error when it is damaged.
std::vector<uint16_t> GroupIconIds(const Bytes& group);

// An RT_GROUP_ICON directory for images stored as RT_ICON resources with these ids.
Bytes GroupIconDirectory(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids);

// Replaces the first icon group (keeping its name), in every language it has, by one of
// `images`: the RT_ICON resources only it used are removed, the new ones get the lowest free ids
// (the same ids in each language). Without an icon group, one is added as id 1. Throws Error when
// no id is free.
void ReplaceIconGroup(std::vector<Resource>& resources, const std::vector<IconImage>& images);

}  // namespace binary
