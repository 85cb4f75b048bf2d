#include "base/string_array.h"

#include "platform/platform.h"

int CStringArray::Find(const char* text) const {
  for (int i = 0; i < GetSize(); ++i) {
    if (platform::TextEquals(items_[static_cast<size_t>(i)].GetString(), text)) return i;
  }
  return -1;
}
