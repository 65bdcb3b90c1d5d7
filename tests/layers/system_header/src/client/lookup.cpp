// SPDX-License-Identifier: MIT
// The client resolves names itself instead of through the platform.
#include <netdb.h>
#include <string>
