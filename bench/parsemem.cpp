// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// parsemem FILE [ROUNDS]
//
// The get-reply parser alone, with the reply held in memory: FILE (a get reply
// as a daemon sends it, for instance saved with `rawget --print`) is read
// into memory once, then handed to parseGetReply through the tests' memory
// source (tests/support/memory_source.hpp), which copies it out in reads of
// at most 64 KiB, as a socket would, but with no socket and no other process. Beside it, in the same rounds, the floor
// of any reader: the same reads into a 64 KiB buffer with nothing parsed.
//
// Each of ROUNDS rounds (default 15) times one parse and one copy; the
// figures are medians over the rounds, and the fastest parse besides. Prints
// one line:
//   parsemem: BYTES bytes, parse MS ms (GB/s), copy MS ms (GB/s), parse/copy R;
//   fastest parse MS ms (GB/s)
// and exits 1 when the reply does not parse (its failure is printed).
//
// Instructions are counted on the two entry points below, whose plain C
// names valgrind's callgrind is given (--toggle-collect=parsemem_parse, and
// =parsemem_copy): one parse of the reply including the source's copies, and
// the same copies alone. bench/show.sh counts each in a run of its own,
// `parsemem FILE 1`, and takes the second from the first. Both build the
// same source from the same bytes, so that whatever the source costs is
// taken out of the parse whatever the source's class is called.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "client/reply_rules.hpp"
#include "memory_source.hpp"

// Kept out of line and out of any interprocedural optimisation, so that the
// symbol that callgrind names is the one that runs (g++ could otherwise call
// a specialised copy under another name).
#if defined(__clang__)
#define PARSEMEM_ENTRY extern "C" __attribute__((noinline, used))
#else
#define PARSEMEM_ENTRY extern "C" __attribute__((noinline, noipa, used))
#endif

namespace {

// Why the last parse failed.
std::string parseFailure;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

// One parse of the reply, from a source of its own; false if it fails.
PARSEMEM_ENTRY bool parsemem_parse(const char* data, std::size_t size) {
    doubles::MemorySource source(std::string_view(data, size));
    const auto result = divuroz::parseGetReply(source);
    if (!result) parseFailure = result.error().message;
    return result.has_value();
}

// The same source's reads of the whole reply into a 64 KiB buffer, nothing
// parsed.
PARSEMEM_ENTRY void parsemem_copy(const char* data, std::size_t size) {
    static char sink[65536];
    doubles::MemorySource source(std::string_view(data, size));
    while (*source.read(sink, sizeof sink) != 0) {
        // Keeps the copies from being optimised away.
        asm volatile("" : : "r"(sink) : "memory");
    }
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: parsemem FILE [ROUNDS]\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "parsemem: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::string reply{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const int rounds = argc == 3 ? std::atoi(argv[2]) : 15;
    if (rounds < 1) {
        std::fputs("parsemem: ROUNDS must be at least 1\n", stderr);
        return 2;
    }

    std::vector<double> parse, copy;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool parsed = parsemem_parse(reply.data(), reply.size());
        const auto t1 = std::chrono::steady_clock::now();
        if (!parsed) {
            std::fprintf(stderr, "parsemem: the reply does not parse: %s\n", parseFailure.c_str());
            return 1;
        }
        parsemem_copy(reply.data(), reply.size());
        const auto t2 = std::chrono::steady_clock::now();
        parse.push_back(seconds(t1 - t0));
        copy.push_back(seconds(t2 - t1));
    }
    const double p = median(parse), c = median(copy);
    const double best = *std::min_element(parse.begin(), parse.end());
    const double gb = static_cast<double>(reply.size()) / 1e9;
    std::printf("parsemem: %zu bytes, parse %.3f ms (%.2f GB/s), copy %.3f ms (%.2f GB/s), parse/copy %.2f;"
                " fastest parse %.3f ms (%.2f GB/s)\n",
                reply.size(), p * 1e3, gb / p, c * 1e3, gb / c, p / c, best * 1e3, gb / best);
    return 0;
}
