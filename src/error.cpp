#include "error.hpp"

#include <cstring>

namespace divuroz {

std::string systemReason(int code) {
    std::string reason = std::strerror(code);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' &&
        (reason.size() < 2 || !(reason[1] >= 'A' && reason[1] <= 'Z'))) {
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    return reason;
}

Error Error::system(std::string_view context, int code) {
    std::string message(context);
    message += ": ";
    message += systemReason(code);
    return Error{std::move(message), code, false};
}

}  // namespace divuroz
