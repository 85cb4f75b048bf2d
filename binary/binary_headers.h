// A read-only look at an executable or library file's headers: the ELF class and machine, the PE
// machine and format, and the DLLs a PE file imports. Nothing is loaded or run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BinaryHeaders {
  enum class Format { kUnreadable, kUnknown, kElf, kPe };
  Format format = Format::kUnreadable;
  uint64_t size = 0;     // of the file, in bytes
  int bits = 0;          // 32 or 64; 0 when unknown
  unsigned machine = 0;  // ELF e_machine or PE Machine
  // The DLLs named by a PE file's import directory, in its order (delay-loaded ones are not
  // loaded with the file, so they are not listed).
  std::vector<std::string> imports;
  std::string problem;  // why the headers could not be read, when they could not
};

// Reads the headers from bytes in memory; every offset is checked against the size.
BinaryHeaders ParseBinaryHeaders(const std::vector<uint8_t>& bytes);
// Reads the file whole and parses it; kUnreadable when it cannot be read (a folder, say).
BinaryHeaders ReadBinaryHeaders(const std::string& path);

// "ELF 64-bit x86-64", "PE32+ (64-bit) x86-64", ...; the numbers are shown for unknown machines.
std::string DescribeBinary(const BinaryHeaders& headers);
// Whether a process of `process`'s kind can load `library`: same format, class and machine.
bool SameMachine(const BinaryHeaders& process, const BinaryHeaders& library);
