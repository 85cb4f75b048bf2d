// The icon file reader of jlaunch-brand on hostile files: what it reads lies inside the file,
// and the icon group made of it lists every image with its size.
#include <vector>

#include "binary/icon_file.h"
#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const binary::Bytes file(data, data + size);
  std::vector<binary::IconImage> images;
  try {
    images = binary::ParseIconFile(file);
  } catch (const binary::Error&) {
    return 0;
  }
  FUZZ_CHECK(!images.empty() && images.size() <= 0xFFFF);
  size_t total = 0;
  for (const binary::IconImage& image : images) {
    FUZZ_CHECK(!image.data.empty() && image.planes != 0);
    total += image.data.size();
  }
  FUZZ_CHECK(total <= size * images.size());
  std::vector<binary::Resource> resources;
  binary::ReplaceIconGroup(resources, images);
  FUZZ_CHECK(resources.size() == images.size() + 1);
  const binary::Bytes& group = resources.back().data;
  FUZZ_CHECK(group.size() == 6 + 14 * images.size());
  const std::vector<uint16_t> ids = binary::GroupIconIds(group);
  for (size_t i = 0; i < images.size(); ++i) {
    FUZZ_CHECK(ids[i] == i + 1);
    FUZZ_CHECK(binary::ReadU32(group, 6 + 14 * i + 8, "") == images[i].data.size());
  }
  // Replacing again drops the first set: the group's icons are the only ones left.
  binary::ReplaceIconGroup(resources, images);
  FUZZ_CHECK(resources.size() == images.size() + 1);
  return 0;
}
