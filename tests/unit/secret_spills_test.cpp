// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// No copy of a secret line outlives its check: when the shipped reader reads
// again after a line that held a secret, the point where the tool waits for
// the daemon's next bytes, no 8-byte window of the secret's 64 digits (nor
// of the 32 bytes they stand for) is left on the stack below the test's
// frame, in the reply buffer, or (on 64-bit Arm) in a vector register.
//
// The end-to-end check of the waiting tool reads its memory through
// /proc/PID/mem and its registers through ptrace, which under qemu-user see
// the emulator, not the program: the emulated program's stack is memory of
// qemu's like any other, and its vector registers are fields of qemu's CPU
// state. This check runs inside the program instead, so it holds on every
// kernel of the byte scans where the unit tests run: SSE2, the portable one
// (Debug) and NEON, the last under qemu-aarch64 (scripts/test-arm64-linux).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/reply_lines.hpp"
#include "client/reply_rules.hpp"
#include "domain/keys.hpp"
#include "memory_source.hpp"
#include "platform/secure.hpp"
#include "platform/vector_registers.hpp"

using namespace divuroz;

namespace {

constexpr std::size_t windowSize = 8;
// How far below the stack pointer of the read the stack is examined: far
// beyond the 2 KiB that the wipe of a secret line zeroes, as deep as any
// call the reader made before may have reached.
constexpr std::size_t depthBelowRead = 64 * 1024;
// How much of the stack below the test's frame is zeroed before each reply:
// every byte examined is mapped, and nothing an earlier test left there
// counts.
constexpr std::size_t primedDepth = 256 * 1024;

// The stack pointer of the caller: an inline function, so that it reads the
// caller's own.
[[gnu::always_inline]] inline const unsigned char* stackPointer() {
    const unsigned char* sp = nullptr;
#if defined(__x86_64__)
    __asm__ volatile("mov %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
    __asm__ volatile("mov %0, sp" : "=r"(sp));
#endif
    return sp;
}

// Copies memory byte by byte through a volatile pointer, which the compiler
// can neither drop nor turn into a call (a call's frame would overwrite the
// stack below, which is what is being copied). Exempt from
// AddressSanitizer: the stack below the stack pointer is no object of its.
[[gnu::noinline]] __attribute__((no_sanitize("address"))) void copyBytes(const volatile unsigned char* from,
                                                                         std::size_t size, unsigned char* to) {
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
}

// Zeroes the stack below the caller's frame, primedDepth deep.
[[gnu::noinline]] void zeroStackBelow() {
    unsigned char area[primedDepth];
    secureWipe(area, sizeof area);
    __asm__ volatile("" : : "r"(area) : "memory");
}

#if defined(__aarch64__)
constexpr std::size_t vectorRegisterBytes = 32 * 16;

// v0-v31, as they are after the clearing that the tool's read of a socket
// does before it waits (platform/io): it zeroes every vector register but
// the lower halves of v8-v15, which the reader's frames own and may still
// hold across the read. Stored to memory that is not the stack.
[[gnu::noinline]] void clearAndSaveVectorRegisters(unsigned char* to) {
    clearVectorRegisters();
    __asm__ volatile("st1 {v0.16b, v1.16b, v2.16b, v3.16b}, [%0], #64\n\t"
                     "st1 {v4.16b, v5.16b, v6.16b, v7.16b}, [%0], #64\n\t"
                     "st1 {v8.16b, v9.16b, v10.16b, v11.16b}, [%0], #64\n\t"
                     "st1 {v12.16b, v13.16b, v14.16b, v15.16b}, [%0], #64\n\t"
                     "st1 {v16.16b, v17.16b, v18.16b, v19.16b}, [%0], #64\n\t"
                     "st1 {v20.16b, v21.16b, v22.16b, v23.16b}, [%0], #64\n\t"
                     "st1 {v24.16b, v25.16b, v26.16b, v27.16b}, [%0], #64\n\t"
                     "st1 {v28.16b, v29.16b, v30.16b, v31.16b}, [%0], #64"
                     : "+r"(to)
                     :
                     : "memory");
}
#endif

// A byte source over a reply in heap memory that, at its first read after
// the line feed of the secret's line has been handed out, copies the stack
// from depthBelowRead below its own stack pointer up to the test's frame,
// the whole reply buffer and, on 64-bit Arm, the vector registers into heap
// memory, and then looks there for every window of the secret, which it
// compares with the heap copies of it. Its own frame is examined too: it
// holds pointers and counts only.
class SpillWatch final : public ByteSource {
public:
    SpillWatch(std::string_view reply, std::vector<std::size_t> pieces, std::string_view digits,
               std::string_view binary, std::size_t secretLineEnd)
        : source_(reply, std::move(pieces)),
          digits_(digits),
          binary_(binary),
          secretLineEnd_(secretLineEnd),
          stack_(primedDepth),
          buffer_(ReplyBuffer::capacity) {}

    // The test's frame, the top of the stack examined.
    void setTop(const void* top) { top_ = static_cast<const unsigned char*>(top); }

    Result<std::size_t> read(char* buffer, std::size_t size) override {
        if (!examined_ && source_.handedOut() >= secretLineEnd_) examine();
        // The reader's first read fills its buffer from the start; every
        // read fills it up to replyBytesHeld.
        if (bufferStart_ == nullptr) bufferStart_ = reinterpret_cast<unsigned char*>(buffer);
        if (reinterpret_cast<unsigned char*>(buffer + size) != bufferStart_ + replyBytesHeld) wrongBuffer_ = true;
        return source_.read(buffer, size);
    }

    bool examined() const { return examined_; }
    bool wrongBuffer() const { return wrongBuffer_; }
    // Where a window of the secret was found; empty when none was.
    const std::string& found() const { return found_; }

private:
    [[gnu::noinline]] void examine() {
        examined_ = true;
        const unsigned char* const sp = stackPointer();
        const unsigned char* const low = sp - depthBelowRead;
        const auto stackSize = static_cast<std::size_t>(top_ - low);
        if (top_ == nullptr || top_ <= sp || stackSize > stack_.size()) {
            found_ = "nothing: the stack between the read and the test's frame is out of reach";
            return;
        }
        copyBytes(low, stackSize, stack_.data());
        if (bufferStart_ != nullptr) copyBytes(bufferStart_, buffer_.size(), buffer_.data());
#if defined(__aarch64__)
        std::vector<unsigned char> registers(vectorRegisterBytes);
        clearAndSaveVectorRegisters(registers.data());
#endif
        for (const std::string_view secret : {digits_, binary_}) {
            for (std::size_t at = 0; at + windowSize <= secret.size() && found_.empty(); ++at) {
                const std::string_view window = secret.substr(at, windowSize);
                const std::string_view stack(reinterpret_cast<const char*>(stack_.data()), stackSize);
                if (const std::size_t where = stack.find(window); where != std::string_view::npos) {
                    const auto from = static_cast<std::ptrdiff_t>(where) - static_cast<std::ptrdiff_t>(depthBelowRead);
                    found_ = "on the stack at the read's stack pointer " + std::string(from < 0 ? "" : "+") +
                             std::to_string(from);
                }
                const std::string_view buffer(reinterpret_cast<const char*>(buffer_.data()), buffer_.size());
                if (const std::size_t where = buffer.find(window); where != std::string_view::npos) {
                    found_ = "in the reply buffer at " + std::to_string(where);
                }
#if defined(__aarch64__)
                const std::string_view vectors(reinterpret_cast<const char*>(registers.data()), registers.size());
                if (const std::size_t where = vectors.find(window); where != std::string_view::npos) {
                    found_ = "in v" + std::to_string(where / 16);
                }
#endif
            }
        }
#if defined(__aarch64__)
        secureWipe(registers.data(), registers.size());
#endif
        secureWipe(stack_.data(), stack_.size());
        secureWipe(buffer_.data(), buffer_.size());
    }

    doubles::MemorySource source_;
    std::string_view digits_;
    std::string_view binary_;
    std::size_t secretLineEnd_;
    const unsigned char* top_ = nullptr;
    const unsigned char* bufferStart_ = nullptr;
    std::vector<unsigned char> stack_;
    std::vector<unsigned char> buffer_;
    bool examined_ = false;
    bool wrongBuffer_ = false;
    std::string found_;
};

// Runs the shipped reader over the watch, from a frame of its own whose
// address is the top of the stack examined. Not a tail call: the outcome is
// made after the reader returns.
[[gnu::noinline]] std::string readWatched(SpillWatch& watch) {
    watch.setTop(__builtin_frame_address(0));
    const Result<> result = parseGetReply(watch);
    return result ? "ok" : result.error().message;
}

// A secret in wire form and the 32 bytes it stands for, on the heap, made
// from a seed. Out of line, so that its work is below the test's frame,
// where the stack is zeroed before the reply is read.
struct HeapSecret {
    std::string digits;
    std::string binary;
};
[[gnu::noinline]] HeapSecret makeSecret(std::uint64_t seed) {
    HeapSecret secret;
    secret.digits.reserve(keyWireSize);
    secret.binary.reserve(keyWireSize / 2);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < keyWireSize / 2; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const auto byte = static_cast<unsigned char>(state >> 56);
        secret.binary.push_back(static_cast<char>(byte));
        secret.digits.push_back("0123456789abcdef"[byte >> 4]);
        secret.digits.push_back("0123456789abcdef"[byte & 15]);
    }
    return secret;
}

// The reads of a reply, in order, in which "#" stands for the secret's 64
// digits, "[" for its first 32 and "]" for its last 32.
[[gnu::noinline]] std::vector<std::string> expand(const std::vector<std::string>& reads, std::string_view digits) {
    std::vector<std::string> expanded;
    for (const std::string& text : reads) {
        std::string out;
        out.reserve(text.size() + keyWireSize);
        for (const char c : text) {
            if (c == '#') {
                out += digits;
            } else if (c == '[') {
                out += digits.substr(0, keyWireSize / 2);
            } else if (c == ']') {
                out += digits.substr(keyWireSize / 2);
            } else {
                out += c;
            }
        }
        expanded.push_back(std::move(out));
    }
    return expanded;
}

void wipe(std::string& text) { secureWipe(text.data(), text.size()); }

const std::string peerKey(64, 'b');
const std::string peer = "public_key=" + peerKey + "\n";

}  // namespace

TEST(SecretSpills, NoWindowOfASecretLineAtTheNextRead) {
#if !defined(__x86_64__) && !defined(__aarch64__)
    GTEST_SKIP() << "the stack pointer is read on x86-64 and 64-bit Arm only";
#endif
#if defined(DOUBLES_ADDRESS_SANITIZER)
    if (__asan_get_current_fake_stack() != nullptr) {
        GTEST_SKIP() << "AddressSanitizer keeps locals on a fake stack of its own, which this check does not see";
    }
#endif
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // the read that follows the secret's line is the one examined
    } cases[] = {
        {"private_key at interface level", {"private_key=#\n", "listen_port=51820\n" + peer + "\n"}},
        {"a peer's last preshared_key",
         {"listen_port=51820\n" + peer + "preshared_key=" + std::string(64, '0') +
              "\npublic_key=" + std::string(64, 'c') + "\nendpoint=192.0.2.1:51820\npreshared_key=#\n",
          "allowed_ip=198.51.100.0/24\n\n"}},
        {"private_key at peer level", {peer + "private_key=#\n", "endpoint=192.0.2.1:51820\n\n"}},
        {"preshared_key before the first public_key", {"listen_port=51820\npreshared_key=#\n", peer + "\n"}},
        // The secret's line arrives in two reads: its first part is moved to
        // the front of the buffer, and what is left of it further back must
        // be wiped as well.
        {"private_key in two reads", {"listen_port=51820\nprivate_key=[", "]\n", peer + "\n"}},
        // A carriage return takes the line past the vouched path to the full
        // scan and the value's own check; a part of the next line waits.
        {"preshared_key ending in a carriage return",
         {peer + "preshared_key=#\r\nallowed_ip=198.5", "1.100.0/24\r\n\r\n"}},
    };
    std::uint64_t seed = 0x5eed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeapSecret secret = makeSecret(seed++);
        std::vector<std::string> reads = expand(c.reads, secret.digits);
        std::string reply;
        std::vector<std::size_t> pieces;
        for (const std::string& text : reads) {
            reply += text;
            pieces.push_back(text.size());
        }
        const std::size_t secretLineEnd = reply.find('\n', reply.find(secret.digits) + keyWireSize) + 1;
        SpillWatch watch(reply, pieces, secret.digits, secret.binary, secretLineEnd);
        zeroStackBelow();
        EXPECT_EQ(readWatched(watch), "ok");
        EXPECT_TRUE(watch.examined()) << "no read came after the secret's line";
        EXPECT_FALSE(watch.wrongBuffer()) << "a read did not fill the reply buffer up to its end";
        EXPECT_EQ(watch.found(), "") << "a window of the secret was found";
        wipe(reply);
        for (std::string& text : reads) wipe(text);
        wipe(secret.digits);
        wipe(secret.binary);
    }
    zeroStackBelow();
}
