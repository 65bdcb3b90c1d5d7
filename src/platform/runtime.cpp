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
// code and stops the process the same way, with a line that names it
// ("divuroz: broken expectation: map::at"). Both take the one fatal path,
// platform/fatal.hpp. A Linux build with libstdc++ refuses to link any object
// that still throws (CMakeLists.txt), and every helper of
// <bits/functexcept.h> is defined below, so that any call of the library
// links, and none brings the library's own helpers, which throw.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/fatal.hpp"

namespace {

[[noreturn]] void outOfMemory() { divuroz::abortWithLine({"out of memory"}); }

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
// versions throw. (libc++ keeps the members of std::string that throw in its
// library, compiled with exceptions: a libc++ build links its exception
// runtime all the same, and nothing of libc++'s is replaced.)
namespace {

[[noreturn]] void libraryFault(const char* what) { divuroz::abortWithLine({"broken expectation: ", what}); }

// The helpers that carry an error code give it after the name.
[[noreturn]] void libraryFault(const char* what, int code) {
    const divuroz::DecimalText number(static_cast<unsigned long>(code < 0 ? -static_cast<long>(code) : code));
    divuroz::abortWithLine({"broken expectation: ", what, code < 0 ? " -" : " ", number.view()});
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier, cert-dcl58-cpp, cert-dcl50-cpp, cert-dcl37-c, cert-dcl51-cpp): the
// library's own names, declared by <bits/functexcept.h>.
namespace std {
void __throw_bad_alloc() { outOfMemory(); }
void __throw_bad_array_new_length() { outOfMemory(); }
void __throw_bad_exception() { libraryFault("bad_exception"); }
void __throw_bad_cast() { libraryFault("bad_cast"); }
void __throw_bad_typeid() { libraryFault("bad_typeid"); }
void __throw_bad_function_call() { libraryFault("bad_function_call"); }
void __throw_logic_error(const char* what) { libraryFault(what); }
void __throw_domain_error(const char* what) { libraryFault(what); }
void __throw_invalid_argument(const char* what) { libraryFault(what); }
void __throw_length_error(const char* what) { libraryFault(what); }
void __throw_out_of_range(const char* what) { libraryFault(what); }
// The format names the bounds that were broken; its values are left out.
void __throw_out_of_range_fmt(const char* format, ...) { libraryFault(format); }
void __throw_runtime_error(const char* what) { libraryFault(what); }
void __throw_range_error(const char* what) { libraryFault(what); }
void __throw_overflow_error(const char* what) { libraryFault(what); }
void __throw_underflow_error(const char* what) { libraryFault(what); }
void __throw_ios_failure(const char* what) { libraryFault(what); }
void __throw_ios_failure(const char* what, int code) { libraryFault(what, code); }
void __throw_system_error(int code) { libraryFault("system_error", code); }
void __throw_future_error(int code) { libraryFault("future_error", code); }
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier, cert-dcl58-cpp, cert-dcl50-cpp, cert-dcl37-c, cert-dcl51-cpp)
#endif
