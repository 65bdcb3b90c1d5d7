#include "interface/interface.hpp"

namespace divuroz {

Result<> setPeer(std::string_view, std::string_view, std::string_view, std::string_view, std::string_view) {
    return fail("unsupported operation");
}

}  // namespace divuroz
