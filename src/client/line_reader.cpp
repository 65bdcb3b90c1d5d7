#include "client/line_reader.hpp"

#include <cstring>
#include <utility>

#include "platform/secure.hpp"

namespace divuroz {

namespace {
std::string_view withoutCarriageReturn(const char* data, std::size_t size) {
    if (size > 0 && data[size - 1] == '\r') --size;
    return {data, size};
}
}  // namespace

LineReader::~LineReader() { secureWipe(buffer_.data(), highWater_); }

Result<std::optional<std::string_view>> LineReader::next() {
    for (;;) {
        const char* pending = buffer_.data() + start_;
        const std::size_t pendingSize = end_ - start_;
        if (const void* feed = std::memchr(pending, '\n', pendingSize)) {
            const auto size = static_cast<std::size_t>(static_cast<const char*>(feed) - pending);
            start_ += size + 1;
            return withoutCarriageReturn(pending, size);
        }
        if (ended_) {
            start_ = end_;
            if (pendingSize > 0) {
                const std::string_view last = withoutCarriageReturn(pending, pendingSize);
                // A lone carriage return before a read failure is an empty
                // last line, not the empty line that ends the reply: it
                // carries nothing, and the failure follows at once.
                if (!last.empty() || !readFailure_) return last;
            }
            if (readFailure_) return fail(*std::exchange(readFailure_, std::nullopt));
            return std::nullopt;
        }
        // Keep the partial line at the front and read more behind it.
        if (start_ > 0) {
            std::memmove(buffer_.data(), pending, pendingSize);
            start_ = 0;
            end_ = pendingSize;
        }
        if (end_ == capacity) return fail("reply line too long");
        auto got = source_.read(buffer_.data() + end_, capacity - end_);
        if (!got) {
            readFailure_ = std::move(got.error());
            ended_ = true;
        } else if (*got == 0) {
            ended_ = true;
        } else {
            end_ += *got;
            if (end_ > highWater_) highWater_ = end_;
        }
    }
}

}  // namespace divuroz
