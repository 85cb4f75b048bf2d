// Branding an executable: parse, check, replace the icon group and the version, write back.
#include "binary/brand.h"

#include "binary/icon_file.h"
#include "binary/pe_image.h"
#include "binary/utf.h"

namespace binary {

Bytes Brand(const Bytes& exe, const BrandOptions& options) {
  PeImage image = PeImage::Parse(exe);
  // Branding changes the bytes the signature covers; the signature would no longer hold.
  if (image.HasCertificateTable()) {
    throw Error("the executable is signed (it has a certificate table): brand before signing");
  }
  VersionChanges changes;
  changes.setNumbers = options.hasVersion;
  changes.numbers = options.version;
  for (const auto& [name, text] : options.strings) {
    std::u16string key, value;
    std::string error;
    if (!Utf8ToUtf16(name, key, error) || !Utf8ToUtf16(text, value, error)) {
      throw TextError("the text for " + name + " is " + error);
    }
    changes.strings.emplace_back(key, value);
  }
  if (options.hasIcon) {
    std::vector<IconImage> images;
    try {
      images = ParseIconFile(options.icon);
    } catch (const Error& error) {
      throw IconError(error.what());
    }
    ReplaceIconGroup(image.Resources(), images);
  }
  if (changes.setNumbers || !changes.strings.empty()) {
    ReplaceVersionResource(image.Resources(), changes);
  }
  return image.Write();
}

}  // namespace binary
