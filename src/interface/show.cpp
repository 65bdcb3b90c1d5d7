/*
 * Answers each show request with "unsupported operation", whatever interface is named.
 */
#include "interface/interface.hpp"

namespace divuroz {

Result<> show(std::string_view) { return fail("unsupported operation"); }

}  // namespace divuroz
