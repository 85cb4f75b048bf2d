// Stand-ins for the parts of the C++ runtime that the launcher uses, linked into the executables
// only (the tests use the library's own). The launcher throws nothing and catches nothing. On
// Windows, libstdc++'s versions would link in exception classes, the old string and a demangler
// (over 100 KiB of a static exe) for reports that a GUI program never shows, and the exception
// unwinder; on Linux, they would mean loading libstdc++.so at start-up. Each error path ends the
// process as an uncaught exception would.
#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

extern "C" void __cxa_pure_virtual() { std::abort(); }

namespace __gnu_cxx {

// The default terminate handler: no demangled type name, no message, just the end.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

namespace std {

// All of them, so that libstdc++'s object defining them is never needed.
void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }

}  // namespace std

// The allocation functions stay calls, never inlined into the string members below: memory
// checkers such as valgrind replace them by name, and a pair of which one half was inlined would
// look mismatched to them.
#define JLAUNCH_NOT_INLINED __attribute__((noinline))

// Allocation that ends the process when memory runs out, as an uncaught std::bad_alloc would: the
// library's version throws it, and the throw alone links the unwinder in.
JLAUNCH_NOT_INLINED void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  std::abort();
}

// Also the library's nothrow version catches the exception of the other, so it needs the unwinder;
// std::stable_sort and CWindowModule call it.
JLAUNCH_NOT_INLINED void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}

// The tag that selects the nothrow version, defined in the same object of the library as the
// new-handler functions, which nothing here needs.
const std::nothrow_t std::nothrow{};

JLAUNCH_NOT_INLINED void operator delete(void* memory) noexcept { std::free(memory); }

JLAUNCH_NOT_INLINED void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

JLAUNCH_NOT_INLINED void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}

// libstdc++'s compiled std::string has exception cleanups, which bring in the unwinder; the same
// members instantiated here, without exceptions, stand in for it.
template class std::basic_string<char>;
