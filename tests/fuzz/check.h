// Shared by the fuzz targets: an invariant that fails stops the run with the reason, so libFuzzer
// keeps the input as a crash artifact.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

namespace fuzz {

// The text of an input as the launcher would hold it: CStrings come from C strings (argv, the
// settings reader, the loader), so they never hold a zero byte.
inline std::string CText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  return text.substr(0, text.find('\0'));
}

// Splits an input into `count` texts at newlines; missing ones are empty, the last takes the rest.
inline void SplitInput(const std::string& input, size_t count, std::string* parts) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t end = i + 1 < count ? input.find('\n', start) : std::string::npos;
    if (start > input.size()) {
      parts[i].clear();
    } else if (end == std::string::npos) {
      parts[i] = input.substr(start);
      start = input.size() + 1;
    } else {
      parts[i] = input.substr(start, end - start);
      start = end + 1;
    }
  }
}

}  // namespace fuzz
