// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The domain reaches up into the client, a layer above its own.
#include "client/lookup.hpp"
