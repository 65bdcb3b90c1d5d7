// Reads a daemon's reply one line at a time as it arrives, holding at most
// 65,536 bytes: one line of 65,535 bytes and its line feed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "error.hpp"

namespace divuroz {

// Where the reply's bytes come from: a socket, or memory in tests.
class ByteSource {
public:
    // One read of at most `size` bytes; 0 means the end of the data.
    virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;

protected:
    ~ByteSource() = default;
};

class LineReader {
public:
    static constexpr std::size_t capacity = 65536;
    static constexpr std::size_t maxLineLength = capacity - 1;

    explicit LineReader(ByteSource& source) : source_(source) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();  // wipes the buffer: replies carry the private key

    // The next line without its line feed and one carriage return before it;
    // nullopt at the end of the data. Bytes left when the data ends form a
    // last line. A line longer than maxLineLength fails; a read failure is
    // returned after the bytes pending before it have been handed out as a
    // last line, unless that line is empty (a lone carriage return): then
    // the failure comes at once, so that no empty line stands in for the
    // end of a reply that broke off. The view stays valid until the next call.
    Result<std::optional<std::string_view>> next();

private:
    ByteSource& source_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::size_t highWater_ = 0;  // how much of the buffer has ever held data
    bool ended_ = false;
    std::optional<Error> readFailure_;
    std::array<char, capacity> buffer_;
};

}  // namespace divuroz
