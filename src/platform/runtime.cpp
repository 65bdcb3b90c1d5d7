// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// What the shipped binary takes in place of parts of the C++ runtime. It is
// linked into divuroz alone: divuroz_core, which the tests and the fuzzers
// link, keeps the library's own versions, and the sanitizer builds, whose
// runtime brings its own operator new, leave this file out.
//
// The tool throws and catches nothing and is compiled without exceptions.
// Even so, the library's operator new and the helpers that libstdc++'s
// headers call to throw (std::__throw_length_error and the like) would link
// the whole exception runtime: the unwinder, the pool of exceptions with its
// static initialiser, the verbose terminate handler with its demangler and
// stdio, and with them some thirty symbols that the dynamic linker binds at
// every start (-z now). Here an allocation that fails ends the process with a
// line on standard error and abort(), as an uncaught std::bad_alloc did; a
// misuse of the library that it would report by throwing is a fault in the
// code and stops the process the same way. A Linux build with libstdc++
// refuses to link any object that still throws (CMakeLists.txt), so a helper
// that the headers call and this file does not define fails the build.
//
// Where the static libsodium is linked, libsodium's own X25519 code names
// sodium_is_zero, whose object would bring the library's initialisation, its
// guarded allocator and its random source with their imports: unless the
// wipe is libsodium's, which needs that object anyway, that one function is
// defined here instead.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/secure.hpp"

namespace {

void say(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

[[noreturn]] void outOfMemory() {
    say("divuroz: out of memory\n");
    std::abort();
}

void* allocate(std::size_t size) {
    // Every allocation, even of no bytes, gets an address of its own.
    void* block = std::malloc(size == 0 ? 1 : size);  // NOLINT(cppcoreguidelines-no-malloc): this is operator new
    if (block == nullptr) outOfMemory();
    return block;
}

}  // namespace

// NOLINTBEGIN(cppcoreguidelines-no-malloc, misc-new-delete-overloads): the
// replaceable global allocation functions, on the C library's allocator.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The forms that may fail give the C library's null pointer back.
void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t& /*unused*/) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept { std::free(block); }
// NOLINTEND(cppcoreguidelines-no-malloc, misc-new-delete-overloads)

#if defined(__GLIBCXX__)
// libstdc++'s headers call these where the library would throw; its own
// versions throw. Only the ones that the tool's code calls, in a Release or
// a Debug build, are defined. (libc++ keeps the members of std::string that
// throw in its library, compiled with exceptions: a libc++ build links its
// exception runtime all the same, and nothing of libc++'s is replaced.)
namespace {

[[noreturn]] void libraryFault(const char* what) {
    say("divuroz: broken expectation: ");
    say(what);
    say("\n");
    std::abort();
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier, cert-dcl58-cpp, cert-dcl50-cpp, cert-dcl37-c, cert-dcl51-cpp): the
// library's own names, declared by <bits/functexcept.h>.
namespace std {
void __throw_bad_alloc() { outOfMemory(); }
void __throw_bad_array_new_length() { outOfMemory(); }
void __throw_length_error(const char* what) { libraryFault(what); }
void __throw_logic_error(const char* what) { libraryFault(what); }
// The format names the bounds that were broken; its values are left out.
void __throw_out_of_range_fmt(const char* format, ...) { libraryFault(format); }
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier, cert-dcl58-cpp, cert-dcl50-cpp, cert-dcl37-c, cert-dcl51-cpp)
#endif

#if defined(DIVUROZ_STATIC_SODIUM) && !defined(DIVUROZ_WIPE_WITH_SODIUM)
// 1 when the n bytes at `bytes` are all zero, else 0, as libsodium's: in time
// independent of the bytes (the accumulator is volatile, so no early exit).
// NOLINTNEXTLINE(readability-identifier-naming): libsodium's name and signature
extern "C" int sodium_is_zero(const unsigned char* bytes, const std::size_t n) {
    volatile unsigned char any = 0;
    for (std::size_t i = 0; i < n; ++i) any = any | bytes[i];
    const unsigned value = any;
    return static_cast<int>(1U & ((value - 1U) >> 8U));
}
#endif
