// The PE reader and writer of jlaunch-brand on hostile files: a file that is read writes back
// to one that reads as the same tree, writing again gives the same bytes, and branding it either
// works or is refused with a reason.
#include <vector>

#include "binary/brand.h"
#include "binary/pe_image.h"
#include "check.h"

namespace {

bool SameTree(const std::vector<binary::Resource>& a, const std::vector<binary::Resource>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].type == b[i].type) || !(a[i].name == b[i].name) || a[i].language != b[i].language ||
        a[i].data != b[i].data) {
      return false;
    }
  }
  return true;
}

// A 1x1 PNG icon's directory and image header: enough for the icon reader.
const uint8_t kIcon[] = {0,  0,  1,  0,  1, 0,  1, 1,  0,   0,    1,   0,   32,
                         0,  29, 0,  0,  0, 22, 0, 0,  0,   0x89, 'P', 'N', 'G',
                         13, 10, 26, 10, 0, 0,  0, 13, 'I', 'H',  'D', 'R', 0,
                         0,  0,  1,  0,  0, 0,  1, 8,  6,   0,    0,   0,   0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const binary::Bytes file(data, data + size);
  binary::PeImage image;
  try {
    image = binary::PeImage::Parse(file);
  } catch (const binary::Error&) {
    return 0;
  }
  binary::Bytes written;
  try {
    written = image.Write();
  } catch (const binary::Error&) {
    return 0;  // no room for a new section, say
  }
  const binary::PeImage again = binary::PeImage::Parse(written);
  // The same tree, in directory order whatever order the file had it in.
  std::vector<binary::Resource> sorted = image.Resources();
  binary::SortResources(sorted);
  FUZZ_CHECK(SameTree(again.Resources(), sorted));
  FUZZ_CHECK(again.Is64() == image.Is64());
  FUZZ_CHECK(again.Write() == written);

  binary::BrandOptions options;
  options.hasIcon = true;
  options.icon.assign(kIcon, kIcon + sizeof kIcon);
  options.hasVersion = true;
  options.version = {1, 2, 3, 4};
  options.strings = {{"ProductName", "P\xC3\xA9"}};
  try {
    const binary::Bytes branded = binary::Brand(file, options);
    binary::PeImage::Parse(branded);
  } catch (const binary::Error&) {
  }
  return 0;
}
