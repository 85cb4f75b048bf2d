// VS_VERSIONINFO reading, changing and writing.
#include "binary/version_resource.h"

#include <algorithm>
#include <cstring>

namespace binary {

namespace {

const char* const kDamaged = "damaged executable (bad version resource)";
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr size_t kFixedSize = 52;
// Bounds ParseBlock's recursion. A tree nested deeper than this is rejected as damaged instead of
// recursing further.
constexpr int kMaxDepth = 8;  // the format uses four levels
constexpr uint16_t kDefaultLanguage = 0x0409;

// Widens each byte to one UTF-16 unit, so the result is correct only for ASCII text.
std::u16string U(const char* ascii) { return std::u16string(ascii, ascii + strlen(ascii)); }

// Reads the block at `offset` within the parent's `end`, then the zero-ended key, the value after
// 4-byte alignment, and children up to this block's end. It reports the declared length through
// `length` so the caller can step past it. A child that claims more than its parent holds fails
// the check below.
VersionBlock ParseBlock(const Bytes& data, size_t offset, size_t end, int depth, size_t& length) {
  if (depth > kMaxDepth) throw Error(kDamaged);
  length = ReadU16(data, offset, kDamaged);
  // Six bytes is the smallest size that holds the length, value length and type fields. Comparing
  // against `end - offset` keeps the check free of addition overflow.
  if (length < 6 || length > end - offset) throw Error(kDamaged);
  const size_t blockEnd = offset + length;
  VersionBlock block;
  block.valueLength = ReadU16(data, offset + 2, kDamaged);
  block.type = ReadU16(data, offset + 4, kDamaged);
  size_t at = offset + 6;
  for (;;) {
    // The key's terminating zero must lie inside the block. A key that runs to the block's end is
    // damaged.
    if (at + 2 > blockEnd) throw Error(kDamaged);
    const uint16_t c = ReadU16(data, at, kDamaged);
    at += 2;
    if (c == 0) break;
    block.key.push_back(static_cast<char16_t>(c));
  }
  at = static_cast<size_t>(AlignUp(at, 4));
  // Some writers count a text value in bytes; what does not fit in the block is not its value.
  size_t valueBytes = block.type == 1 ? 2u * block.valueLength : block.valueLength;
  // The value is clamped to the block. A text block with valueLength 10 claims 20 bytes, but if
  // only 12 remain before blockEnd, the value keeps 12.
  if (at > blockEnd) {
    at = blockEnd;
    valueBytes = 0;
  }
  valueBytes = std::min(valueBytes, blockEnd - at);
  block.value.assign(data.begin() + static_cast<ptrdiff_t>(at),
                     data.begin() + static_cast<ptrdiff_t>(at + valueBytes));
  at = static_cast<size_t>(AlignUp(at + valueBytes, 4));
  while (at < blockEnd) {
    size_t childLength = 0;
    block.children.push_back(ParseBlock(data, at, blockEnd, depth + 1, childLength));
    at = static_cast<size_t>(AlignUp(at + childLength, 4));
  }
  return block;
}

// Writes a zero length first and patches it with PutU16 once the key, value and children are out.
// valueLength is written as stored, so whoever changes `value` must keep it in step.
void WriteBlock(const VersionBlock& block, Bytes& out) {
  const size_t start = out.size();
  AppendU16(out, 0);
  AppendU16(out, block.valueLength);
  AppendU16(out, block.type);
  for (char16_t c : block.key) AppendU16(out, c);
  AppendU16(out, 0);
  PadTo(out, 4);
  out.insert(out.end(), block.value.begin(), block.value.end());
  for (const VersionBlock& child : block.children) {
    // Padding goes before each child and never after the last one. A block's length therefore
    // excludes trailing padding, and the parent pads before the next sibling.
    PadTo(out, 4);
    WriteBlock(child, out);
  }
  const size_t length = out.size() - start;
  if (length > 0xFFFF) throw Error("version resource too large");
  PutU16(out, start, static_cast<uint16_t>(length));
}

// `offset` 8 is the file version and 16 the product version in the fixed part. MS 0x00010002 with
// LS 0x00030004 reads as 1.2.3.4. A fixed part shorter than 52 bytes gives all zeros.
VersionNumbers NumbersAt(const VersionBlock& root, size_t offset) {
  if (root.value.size() < kFixedSize) return VersionNumbers{};
  const uint32_t ms = ReadU32(root.value, offset, kDamaged);
  const uint32_t ls = ReadU32(root.value, offset + 4, kDamaged);
  return {static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms),
          static_cast<uint16_t>(ls >> 16), static_cast<uint16_t>(ls)};
}

VersionBlock TextBlock(const std::u16string& key, const std::u16string& text) {
  VersionBlock block;
  block.key = key;
  block.type = 1;
  block.SetText(text);
  return block;
}

// A version resource with nothing in it but the fixed part, one empty string table for US
// English/Unicode and the translation that names it.
VersionBlock EmptyVersionInfo() {
  // Offset 4 holds the fixed part's structure version 1.0. The other fields stay zero apart from
  // the two marked below.
  VersionBlock root;
  root.key = U("VS_VERSION_INFO");
  root.value.assign(kFixedSize, 0);
  PutU32(root.value, 0, kFixedSignature);
  PutU32(root.value, 4, 0x00010000);
  PutU32(root.value, 8 * 4, 0x00040004);  // dwFileOS: VOS_NT_WINDOWS32
  PutU32(root.value, 9 * 4, 1);           // dwFileType: VFT_APP
  root.valueLength = static_cast<uint16_t>(kFixedSize);
  VersionBlock strings;
  strings.key = U("StringFileInfo");
  strings.type = 1;
  VersionBlock table;
  // The key is the language 0x0409 and code page 0x04B0 (1200) in hex, the same pair the
  // Translation value below holds.
  table.key = U("040904b0");
  table.type = 1;
  strings.children.push_back(table);
  VersionBlock var;
  var.key = U("VarFileInfo");
  var.type = 1;
  VersionBlock translation;
  translation.key = U("Translation");
  AppendU16(translation.value, 0x0409);
  AppendU16(translation.value, 1200);
  translation.valueLength = 4;
  var.children.push_back(translation);
  root.children.push_back(strings);
  root.children.push_back(var);
  return root;
}

}  // namespace

VersionBlock* VersionBlock::Child(const std::u16string& name) {
  for (VersionBlock& child : children) {
    if (child.key == name) return &child;
  }
  return nullptr;
}

const VersionBlock* VersionBlock::Child(const std::u16string& name) const {
  // Reuses the non-const search. That search only compares keys and changes nothing.
  return const_cast<VersionBlock*>(this)->Child(name);
}

// Reads little-endian units up to the first zero unit or the end of the value. An odd trailing
// byte is ignored.
std::u16string VersionBlock::Text() const {
  std::u16string text;
  for (size_t i = 0; i + 1 < value.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(value[i] | value[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void VersionBlock::SetText(const std::u16string& text) {
  value.clear();
  for (char16_t c : text) AppendU16(value, c);
  AppendU16(value, 0);
  // Text lengths count characters, including the zero. For example, "1.0" stores 4 here and 8
  // value bytes.
  valueLength = static_cast<uint16_t>(text.size() + 1);
}

VersionBlock ParseVersionInfo(const Bytes& data) {
  size_t length = 0;
  VersionBlock root = ParseBlock(data, 0, data.size(), 0, length);
  // The root's value must be the 52-byte fixed part beginning with its signature. Later PutU32
  // calls at offsets up to 20 rely on this size.
  if (root.value.size() < kFixedSize || ReadU32(root.value, 0, kDamaged) != kFixedSignature) {
    throw Error(kDamaged);
  }
  return root;
}

Bytes WriteVersionInfo(const VersionBlock& root) {
  Bytes out;
  WriteBlock(root, out);
  return out;
}

VersionNumbers FileVersionOf(const VersionBlock& root) { return NumbersAt(root, 8); }
VersionNumbers ProductVersionOf(const VersionBlock& root) { return NumbersAt(root, 16); }

Bytes ChangeVersionInfo(const Bytes* old, const VersionChanges& changes) {
  VersionBlock root = old ? ParseVersionInfo(*old) : EmptyVersionInfo();
  std::vector<std::pair<std::u16string, std::u16string>> strings = changes.strings;
  if (changes.setNumbers) {
    const VersionNumbers& n = changes.numbers;
    const uint32_t ms = uint32_t{n[0]} << 16 | n[1];
    const uint32_t ls = uint32_t{n[2]} << 16 | n[3];
    for (size_t at : {size_t{8}, size_t{16}}) {
      PutU32(root.value, at, ms);
      PutU32(root.value, at + 4, ls);
    }
    const std::string text = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." +
                             std::to_string(n[2]) + "." + std::to_string(n[3]);
    // These are appended after the caller's strings, so they are applied last and win over a
    // caller entry of the same name.
    strings.emplace_back(U("FileVersion"), U(text.c_str()));
    strings.emplace_back(U("ProductVersion"), U(text.c_str()));
  }
  if (!strings.empty()) {
    VersionBlock* info = root.Child(U("StringFileInfo"));
    // When there is no string part, a fresh one goes in front. A fresh VarFileInfo is added only
    // when the resource has none, so an existing translation is kept.
    if (!info) {
      const VersionBlock fresh = EmptyVersionInfo();
      if (!root.Child(U("VarFileInfo"))) root.children.push_back(*fresh.Child(U("VarFileInfo")));
      root.children.insert(root.children.begin(), *fresh.Child(U("StringFileInfo")));
      info = &root.children.front();
    }
    // An empty string part gets the US English table, so the strings have a table to go into.
    if (info->children.empty())
      info->children.push_back(
          *EmptyVersionInfo().Child(U("StringFileInfo"))->Child(U("040904b0")));
    for (VersionBlock& table : info->children) {
      for (const auto& [name, value] : strings) {
        // An existing string is rewritten as text even if it was stored as binary. A missing one
        // is appended after the table's other strings.
        if (VersionBlock* string = table.Child(name)) {
          string->type = 1;
          string->SetText(value);
        } else {
          table.children.push_back(TextBlock(name, value));
        }
      }
    }
  }
  return WriteVersionInfo(root);
}

void ReplaceVersionResource(std::vector<Resource>& resources, const VersionChanges& changes) {
  // Every language's copy: Windows reads the one of the user's language when there are several.
  bool found = false;
  for (Resource& r : resources) {
    // Only numbered type 16 with numbered name 1 matches. A version resource under a text name is
    // neither changed nor counted.
    if (r.type == ResourceName::Id(kRtVersion) && r.name == ResourceName::Id(1)) {
      r.data = ChangeVersionInfo(&r.data, changes);
      found = true;
    }
  }
  if (found) return;
  Resource version;
  version.type = ResourceName::Id(kRtVersion);
  version.name = ResourceName::Id(1);
  version.language = kDefaultLanguage;
  version.data = ChangeVersionInfo(nullptr, changes);
  resources.push_back(std::move(version));
}

bool ParseVersionNumbers(const std::string& text, VersionNumbers& numbers) {
  size_t at = 0;
  for (size_t part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    uint32_t value = 0;
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text[at] - '0');
      // The limit is checked after each digit, so "70000" stops at its fifth digit and `value`
      // never overflows.
      if (value > 0xFFFF) return false;
      ++at;
    }
    if (at == start) return false;
    numbers[part] = static_cast<uint16_t>(value);
  }
  return at == text.size();
}

}  // namespace binary
