// CString: the counted 8-bit string, scanned character by character in the system's code page.
#include "base/cstring.h"

#include <cstring>

#include "base/text.h"

// A null pointer gives the empty string.
CString::CString(const char* text) : text_(text ? text : "") {}

// A null pointer or a length of zero or less gives the empty string. Otherwise exactly `length`
// bytes are copied, zero bytes included.
CString::CString(const char* text, int length)
    : text_(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string()) {}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  // Count is clipped to the length, so Left(100) on "abc" gives "abc".
  return CString(text_.c_str(), count < GetLength() ? count : GetLength());
}

CString CString::Mid(int start) const { return Mid(start, GetLength() - start); }

CString CString::Mid(int start, int count) const {
  // A negative start counts as 0, and count is cut to what remains. For example, Mid(1, 50) on
  // "abc" gives "bc".
  if (start < 0) start = 0;
  if (start >= GetLength() || count <= 0) return CString();
  if (count > GetLength() - start) count = GetLength() - start;
  return CString(text_.c_str() + start, count);
}

CString& CString::operator+=(const CString& other) {
  text_ += other.text_;
  return *this;
}

CString& CString::operator+=(const char* other) {
  if (other) text_ += other;
  return *this;
}

CString& CString::operator+=(char c) {
  text_ += c;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

void CString::Replace(char from, char to) {
  const char* begin = text_.c_str();
  const char* end = begin + text_.size();
  // Stepping by NextChar means a trailing byte of a multi-byte character that equals `from` is
  // never replaced.
  for (const char* p = begin; p < end; p = text::NextChar(p)) {
    if (*p == from) text_[static_cast<size_t>(p - begin)] = to;
  }
}

int CString::Find(const CString& what, int start) const {
  // A start equal to the length is allowed, so an empty needle returns it there (see below).
  if (start < 0 || start > GetLength()) return -1;
  const char* begin = text_.c_str();
  const char* end = begin + text_.size();
  const size_t needle = what.text_.size();
  for (const char* p = begin + start; p < end; p = text::NextChar(p)) {
    // Stops once fewer bytes remain than the needle holds.
    if (static_cast<size_t>(end - p) < needle) break;
    if (std::memcmp(p, what.text_.data(), needle) == 0) return static_cast<int>(p - begin);
  }
  // Reached with an empty needle only when the loop never ran, that is when start equals the
  // length.
  if (needle == 0) return start;
  return -1;
}

int CString::FindChar(char c, int start) const {
  if (start < 0) return -1;
  const char* begin = text_.c_str();
  const char* end = begin + text_.size();
  for (const char* p = begin + start; p < end; p = text::NextChar(p)) {
    if (*p == c) return static_cast<int>(p - begin);
  }
  return -1;
}

int CString::ReverseFind(char c) const {
  int found = -1;
  const char* begin = text_.c_str();
  const char* end = begin + text_.size();
  // NextChar steps only forward, so the last match is found by scanning forward and keeping the
  // latest one.
  for (const char* p = begin; p < end; p = text::NextChar(p)) {
    if (*p == c) found = static_cast<int>(p - begin);
  }
  return found;
}

char* CString::GetBuffer(int minLength) {
  // Never shrinks the text. Bytes added by resize are zero, so ReleaseBuffer() finds an end even
  // if the caller writes nothing.
  if (minLength < GetLength()) minLength = GetLength();
  text_.resize(static_cast<size_t>(minLength));
  return &text_[0];
}

void CString::ReleaseBuffer(int length) {
  // Without a length, the text ends at the first zero byte. A given length can only shorten the
  // text, never lengthen it.
  if (length < 0) length = static_cast<int>(std::strlen(text_.c_str()));
  if (length < GetLength()) text_.resize(static_cast<size_t>(length));
}
