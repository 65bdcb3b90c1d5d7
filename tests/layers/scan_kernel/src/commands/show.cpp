// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A command scans bytes with a kernel instead of through the framing.
#include "platform/scan/scan.hpp"
