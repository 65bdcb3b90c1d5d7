// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The command line of the built binary where a daemon listens: the argument
// grammar must reach no socket. The rest of the grammar is in cli_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "daemons.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/test_namespace.hpp"
#include "outcomes.hpp"
#include "process.hpp"

using namespace e2e;
using namespace fixtures;

namespace {

const std::string unsupported = "unsupported operation";

// With a listening daemon in place, a faulty grammar would show by contacting it.
class CliInNamespace : public NamespaceTest {};

TEST_F(CliInNamespace, MisspelledSetFormsContactNoSocket) {
    TempDir dir;
    const std::string keyPath = dir.write("key", alice.privateText + "\n");
    FakeDaemon daemon("/run/wireguard/wg0.sock", {.chunks = {"errno=0\n\n"}});
    for (const auto& row : unsupportedForms(keyPath)) {
        if (row.args.size() < 11) continue;
        SCOPED_TRACE(row.name);
        expectFailure(runTool(row.args), unsupported);
        // The daemon serves one connection: stop at the first.
        ASSERT_FALSE(daemon.wasContacted());
    }
}

}  // namespace
