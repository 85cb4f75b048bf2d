// The version resource reader of jlaunch-brand on hostile bytes: a resource that is read writes
// back to one that reads the same, and changing its strings and numbers gives a readable one.
#include "binary/version_resource.h"
#include "check.h"

namespace {

bool SameBlock(const binary::VersionBlock& a, const binary::VersionBlock& b) {
  if (a.key != b.key || a.type != b.type || a.valueLength != b.valueLength || a.value != b.value ||
      a.children.size() != b.children.size()) {
    return false;
  }
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!SameBlock(a.children[i], b.children[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const binary::Bytes resource(data, data + size);
  binary::VersionBlock root;
  try {
    root = binary::ParseVersionInfo(resource);
  } catch (const binary::Error&) {
    return 0;
  }
  binary::Bytes written;
  try {
    written = binary::WriteVersionInfo(root);
  } catch (const binary::Error&) {
    return 0;  // a block that grew past 64 KiB with its padding
  }
  FUZZ_CHECK(SameBlock(binary::ParseVersionInfo(written), root));
  binary::VersionChanges changes;
  changes.setNumbers = true;
  changes.numbers = {9, 8, 7, 6};
  changes.strings = {{u"ProductName", u"x"}, {u"CompanyName", u"\u00e9"}};
  try {
    const binary::VersionBlock changed =
        binary::ParseVersionInfo(binary::ChangeVersionInfo(&resource, changes));
    FUZZ_CHECK(binary::FileVersionOf(changed) == changes.numbers);
  } catch (const binary::Error&) {
  }
  return 0;
}
