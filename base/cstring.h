// A counted 8-bit string in the system's ANSI code page. Small on purpose: it offers exactly what
// the launcher needs, and every scan that must respect multi-byte characters goes through
// text::NextChar.
#pragma once

#include <string>

class CString {
 public:
  CString() = default;
  CString(const char* text);  // NOLINT: implicit on purpose, like the strings it stands in for
  CString(const char* text, int length);

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  const char* GetString() const { return text_.c_str(); }
  char operator[](int index) const { return text_[static_cast<size_t>(index)]; }
  void Empty() { text_.clear(); }

  CString Left(int count) const;
  CString Mid(int start) const;
  CString Mid(int start, int count) const;

  CString& operator+=(const CString& other);
  CString& operator+=(const char* other);
  CString& operator+=(char c);

  // Replaces every occurrence of one byte by another; single-byte characters only.
  void Replace(char from, char to);

  // Finds the first occurrence of `what` at or after `start`, stepping character by character.
  int Find(const CString& what, int start = 0) const;
  // Finds the first / last position of a single-byte character, stepping character by character.
  int FindChar(char c, int start = 0) const;
  int ReverseFind(char c) const;

  // Direct access for platform calls that fill a buffer; ReleaseBuffer cuts at the first zero
  // byte (or at `length` when given).
  char* GetBuffer(int minLength);
  void ReleaseBuffer(int length = -1);

  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
  friend bool operator!=(const CString& a, const CString& b) { return a.text_ != b.text_; }
  friend CString operator+(const CString& a, const CString& b);

 private:
  std::string text_;
};
