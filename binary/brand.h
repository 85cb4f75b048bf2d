// Branding: a copy of an executable with its icon group and version resource replaced.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "binary/byte_io.h"
#include "binary/version_resource.h"

namespace binary {

struct BrandOptions {
  bool hasIcon = false;
  Bytes icon;  // the .ico file's bytes
  bool hasVersion = false;
  VersionNumbers version{};
  std::vector<std::pair<std::string, std::string>> strings;  // version string name -> UTF-8 text
};

// Refusals say what they are about: the icon file, a text given, or (plain Error) the executable.
class IconError : public Error {
 public:
  using Error::Error;
};
class TextError : public Error {
 public:
  using Error::Error;
};

// The branded copy of `exe`. Throws Error (IconError, TextError) with a one-line reason
// when the executable is not one, is damaged or signed, or the icon or a text is bad.
Bytes Brand(const Bytes& exe, const BrandOptions& options);

}  // namespace binary
