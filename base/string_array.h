// An ordered, growable array of CString; elements may be empty and duplicates stay.
#pragma once

#include <vector>

#include "base/cstring.h"

class CStringArray {
 public:
  int GetSize() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  const CString& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
  CString& operator[](int index) { return items_[static_cast<size_t>(index)]; }
  void Add(const CString& item) { items_.push_back(item); }
  void RemoveAt(int index) { items_.erase(items_.begin() + index); }
  void InsertAt(int index, const CString& item) { items_.insert(items_.begin() + index, item); }
  void RemoveAll() { items_.clear(); }

  // Index of the first element equal (case-sensitively, as the platform compares) to `text`, or -1.
  int Find(const char* text) const;

 private:
  std::vector<CString> items_;
};

// Splits `text` at every occurrence of `separator`; pieces are neither trimmed nor filtered, and an
// empty text gives one empty piece.
void SplitString(CStringArray& pieces, const CString& text, const CString& separator);
