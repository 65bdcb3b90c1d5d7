// Opening files by path.
#pragma once

#include <string_view>

#include "error.hpp"
#include "platform/fd.hpp"

namespace divuroz {

// Opens the file for reading only, close-on-exec. Failure: "open PATH: reason",
// with the errno.
Result<UniqueFd> openForReading(std::string_view path);

}  // namespace divuroz
