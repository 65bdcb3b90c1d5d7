#include "platform/files.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace divuroz {

Result<UniqueFd> openForReading(std::string_view path) {
    const std::string terminated(path);
    UniqueFd fd(::open(terminated.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        const int code = errno;
        return fail(Error::system(concat("open ", path), code));
    }
    return fd;
}

}  // namespace divuroz
