// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The client resolves names itself instead of through the platform.
#include <netdb.h>
#include <string>
