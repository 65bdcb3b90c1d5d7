// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The failure that carries what a daemon answered instead of success.
#pragma once

#include <string_view>

#include "error.hpp"

namespace divuroz {

// A failure of the read step: "read: uapi: " and the answer ("uapi" names
// the configuration client that composes it).
Error replyFailure(std::string_view answer);

}  // namespace divuroz
