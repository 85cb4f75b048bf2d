// CStringArray's search and SplitString, the general splitting of a text at a separator.
#include "base/string_array.h"

#include "base/text.h"

int CStringArray::Find(const char* text) const {
  for (int i = 0; i < GetSize(); ++i) {
    if (text::TextEquals(items_[static_cast<size_t>(i)].GetString(), text)) return i;
  }
  return -1;
}

void SplitString(CStringArray& pieces, const CString& text, const CString& separator) {
  pieces.RemoveAll();
  int start = 0;
  if (!separator.IsEmpty()) {
    for (int found = text.Find(separator, start); found >= 0; found = text.Find(separator, start)) {
      pieces.Add(text.Mid(start, found - start));
      start = found + separator.GetLength();
    }
  }
  pieces.Add(text.Mid(start));
}
