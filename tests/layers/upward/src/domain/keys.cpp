// SPDX-License-Identifier: MIT
// The domain reaches up into the client, a layer above its own.
#include "client/lookup.hpp"
