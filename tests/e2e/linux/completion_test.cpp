// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The shell completions as `cmake --install` installs them, against a socket
// directory in the test namespace: bash's completion function driven through
// COMP_WORDS and COMP_CWORD, and zsh's loaded by compinit and driven by key
// presses in a pseudo-terminal (zsh's zpty module), with what it offers read
// back from the command line.
//
// Each shell starts with an empty environment and none of its start-up files,
// and loads nothing but the completion (zsh also its own completion system,
// from zsh's own directories only). Its PATH is one empty directory: a
// completion that tried to run a program would find none, and the shell
// would say so on standard error, which must stay empty. One socket is named
// "$(id).sock", so that a completion that let the shell expand a name would
// try to run `id`.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "daemons.hpp"
#include "fixtures.hpp"
#include "linux/test_namespace.hpp"
#include "process.hpp"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const std::string scratch = scratchDir;
// The build is installed with this DESTDIR and prefix, so that a completion
// directory configured as an absolute path lands in the scratch directory too.
const std::string installRoot = scratch + "/root";
const std::string prefix = "/prefix";
const std::string noPrograms = scratch + "/no-programs";
// HOME, and the working directory in which file names are completed.
const std::string home = scratch + "/home";
const std::string socketDirectory = fixtures::socketDir;

// Where the install puts a directory of this build's configuration.
std::string installed(const std::string& dir) {
    return installRoot + (dir.starts_with('/') ? dir : prefix + "/" + dir);
}
const std::string bashFile = installed(DIVUROZ_BASH_COMPLETION_DIR) + "/divuroz";
const std::string zshFunctions = installed(DIVUROZ_ZSH_COMPLETION_DIR);

enum class Kind { Socket, LinkToSocket, Regular, Fifo, Directory };

struct Entry {
    std::string name;
    Kind kind;
};

// A socket, a link to it, a plain file and dot-names, among others: each
// entry that is a socket itself names an interface, less its last extension.
const Entry socketEntries[] = {
    {"wg0.sock", Kind::Socket},        {"wg0", Kind::Socket},  // wg0 again
    {"a.b.sock", Kind::Socket},        {"wg1.", Kind::Socket},       {"my wg.sock", Kind::Socket},
    {".dot.sock", Kind::Socket},       {".sock", Kind::Socket},  // leaves no name
    {"a:b.sock", Kind::Socket},        {"$(id).sock", Kind::Socket}, {"it's.sock", Kind::Socket},
    {"~root.sock", Kind::Socket},  // a user's home directory, were its tilde left bare
    {"link.sock", Kind::LinkToSocket}, {"file.sock", Kind::Regular}, {"pipe.sock", Kind::Fifo},
    {"dir.sock", Kind::Directory},
};

// The interface names, quoted for the shell.
const std::vector<std::string> interfaceWords = {
    "\\$\\(id\\)", ".dot", "a.b", "a:b", "it\\'s", "my\\ wg", "wg0", "wg1", "\\~root",
};

class Completion : public NamespaceTest {
protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const RunResult install = runProgram(DIVUROZ_CMAKE_COMMAND,
                                             {"-E", "env", "DESTDIR=" + installRoot, DIVUROZ_CMAKE_COMMAND, "--install",
                                              DIVUROZ_BUILD_DIR, "--prefix", prefix});
        ASSERT_EQ(install.status, 0) << install;
        for (const std::string& dir : {noPrograms, home, home + "/keys", home + "/my dir"}) {
            ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0) << dir << ": " << std::strerror(errno);
        }
        for (const char* file : {"wg0.key", "my key", ".hidden.key", "keys/gateway.key"}) {
            ASSERT_TRUE(std::ofstream(home + "/" + file)) << file;
        }
        for (const Entry& entry : socketEntries) {
            const std::string path = socketDirectory + "/" + entry.name;
            switch (entry.kind) {
                case Kind::Socket: createDeadSocket(path); break;
                case Kind::LinkToSocket: ASSERT_EQ(::symlink("wg0.sock", path.c_str()), 0); break;
                case Kind::Regular: ASSERT_TRUE(std::ofstream(path)) << path; break;
                case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
                case Kind::Directory: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
            }
        }
    }

    // The shell's path, or "" after skipping (failing in CI) without it.
    static std::string shell(const std::string& name) {
        std::string path = findExecutable(name);
        if (path.empty()) skipOrFail(name + " is not installed");
        return path;
    }
};

// A shell with nothing in its environment but a PATH without programs, HOME,
// and a TERM for zsh's line editor.
RunResult runShell(const std::string& shellPath, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-i", "PATH=" + noPrograms, "HOME=" + home, "TERM=vt100", shellPath};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(findExecutable("env"), all, {.timeout = 60s});
}

std::vector<std::string> sorted(std::vector<std::string> words) {
    std::ranges::sort(words);
    return words;
}

// ---- bash ----------------------------------------------------------------------

// The words that bash hands a completion function for `line` with the cursor
// at its end: the line split at unquoted white space, with an empty last word
// after a space. bash 4 and later also split a word where a run of unquoted
// characters of COMP_WORDBREAKS begins or ends (of those, only ":" and "="
// occur in these lines); bash 3.2 does not.
std::vector<std::string> compWords(const std::string& line, bool atBreaks) {
    std::vector<std::string> words;
    std::string piece;
    bool inWord = false;
    bool pieceIsBreak = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool quoted = quote != 0 || c == '\\' || c == '\'' || c == '"';
        if (!quoted && c == ' ') {
            if (inWord) words.push_back(piece);
            piece.clear();
            inWord = false;
            continue;
        }
        const bool isBreak = atBreaks && !quoted && (c == ':' || c == '=');
        if (inWord && isBreak != pieceIsBreak) {
            words.push_back(piece);
            piece.clear();
        }
        inWord = true;
        pieceIsBreak = isBreak;
        piece += c;
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\' && i + 1 < line.size()) {
            piece += line[++i];
        }
    }
    words.push_back(piece);  // empty after a space
    return words;
}

struct BashRun {
    std::vector<std::string> replies{};  // COMPREPLY
    std::string registration{};          // what `complete -p divuroz` printed
    std::string optionsBefore{};         // the shell's globbing options before loading the file
    std::string optionsAfter{};          // and after completing
    RunResult result;
};

// bash 3.2's printf %q leaves a tilde bare, where later versions quote one
// that the shell would expand (at the start of a word, after "=" or ":"). In
// the bash 3.2 mode, this takes the place of printf, and its %q does as
// bash 3.2's does.
const char* const bash32Printf = R"(
printf() {
    if [ "$#" = 4 ] && [ "$1" = -v ] && [ "$3" = %q ]; then
        local q out='' c i=0
        builtin printf -v q %q "$4"
        while [ "$i" -lt "${#q}" ]; do
            c=${q:i:1}
            i=$((i + 1))
            if [ "$c" = \\ ]; then
                c=${q:i:1}
                i=$((i + 1))
                [ "$c" = '~' ] || c=\\$c
            fi
            out=$out$c
        done
        eval "$2=\$out"
    else
        builtin printf "$@"
    fi
}
)";

// Loads the installed file into bash, after running `options`, and calls its
// function as bash's programmable completion would for `line`: with the words
// split as bash 4 and later split them (atBreaks), or as bash 3.2 splits
// them and with bash 3.2's printf %q. Prints the registration, the globbing
// options before and after, and COMPREPLY.
BashRun completeInBash(const std::string& bash, const std::string& line, bool atBreaks, const std::string& options) {
    const std::string script = (atBreaks ? "" : bash32Printf) + options + R"(
cd -- "$HOME" || exit 1
globbing() {
    for option in dotglob failglob nocasematch nullglob; do shopt -q $option && printf '%s ' $option; done
    printf '%s %s\n' "$-" "${GLOBIGNORE-(unset)}"
}
globbing
. "$1" || exit 1
complete -p divuroz
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
shift 2
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
_divuroz divuroz "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" || exit 1
globbing
for reply in ${COMPREPLY[@]+"${COMPREPLY[@]}"}; do printf '%s\0' "$reply"; done
)";
    std::vector<std::string> args = {"--norc", "--noprofile", "-c", script, "bash", bashFile, line};
    for (const std::string& word : compWords(line, atBreaks)) args.push_back(word);
    BashRun run{.result = runShell(bash, args)};
    const std::string& out = run.result.out;
    std::size_t start = 0;
    for (std::string* text : {&run.optionsBefore, &run.registration, &run.optionsAfter}) {
        const std::size_t end = std::min(out.find('\n', start), out.size());
        *text = out.substr(start, end - start);
        start = std::min(end + 1, out.size());
    }
    while (start < out.size()) {
        const std::size_t nul = std::min(out.find('\0', start), out.size());
        run.replies.push_back(out.substr(start, nul - start));
        start = nul + 1;
    }
    return run;
}

// What bash must hand back for `line`, each time the words are split either
// way, with the globbing options that `options` sets left as they were.
void expectBashReplies(const std::string& bash, const std::string& line, const std::vector<std::string>& replies,
                       const std::string& options = "") {
    for (const bool atBreaks : {false, true}) {
        SCOPED_TRACE(printable(line) + (atBreaks ? " (bash 4 words)" : " (bash 3.2 words)"));
        const BashRun run = completeInBash(bash, line, atBreaks, options);
        EXPECT_EQ(run.result.status, 0) << run.result;
        EXPECT_EQ(run.result.err, "") << run.result;
        EXPECT_EQ(run.registration, "complete -o nospace -F _divuroz divuroz");
        EXPECT_EQ(run.optionsAfter, run.optionsBefore);
        EXPECT_EQ(sorted(run.replies), sorted(replies));
    }
}

// ---- zsh -----------------------------------------------------------------------

// Started as `zsh -f DRIVER ZSH SITE_FUNCTIONS OUT LINE...`: types each line
// into an interactive zsh in a pseudo-terminal and presses Tab, bound there to
// completion that inserts all matches at once (one match is inserted as Tab
// always inserts it); then a key whose widget writes the command line to
// OUT/N, the Nth line, clears it and reports back. The inner shell's
// standard error goes to OUT/stderr; it exits when all lines are done.
const char* const zshDriver = R"(zmodload zsh/zpty || exit 1
zsh=$1 site=$2 out=$3
shift 3
zpty inner $zsh -f -i || exit 1
zpty -w inner "exec 2>${(q)out}/stderr; cd -- \$HOME || exit 1"
zpty -w inner "fpath=( ${(q)site} \${(M)fpath:#*/functions/Completion*} ); autoload -Uz compinit; compinit -u -D"
zpty -w inner "zle -C all-matches complete-word _generic; zstyle ':completion:all-matches::::' completer _all_matches _complete; zstyle ':completion:all-matches:*' insert true; bindkey '^I' all-matches"
zpty -w inner "n=0; record() { print -rn -- \$BUFFER > ${(q)out}/\$((++n)); BUFFER=; zle -I; print -r -- recorded-\$n }; zle -N record; bindkey '^T' record"
i=0
for line in "$@"; do
  zpty -n -w inner "$line"$'\t\x14'
  zpty -r inner reply "*recorded-$((++i))*" || exit 1
done
# The inner shell ends by itself: closing its terminal under it would make
# its next look at the terminal fail, on the standard error being checked.
zpty -w inner exit
while zpty -r inner reply; do :; done
zpty -d inner
)";

struct ZshRun {
    std::vector<std::string> lines{};  // the command line after each Tab
    std::string innerErr{};            // the inner shell's standard error
    RunResult result;
};

ZshRun completeInZsh(const std::string& zsh, const std::vector<std::string>& lines) {
    const std::string driver = scratch + "/driver.zsh";
    const std::string out = scratch + "/zsh-out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    if (!(std::ofstream(driver) << zshDriver)) ADD_FAILURE() << "cannot write " << driver;
    std::vector<std::string> args = {"-f", driver, zsh, zshFunctions, out};
    args.insert(args.end(), lines.begin(), lines.end());
    ZshRun run{.result = runShell(zsh, args)};
    const auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    for (std::size_t i = 1; i <= lines.size(); ++i) run.lines.push_back(read(out + "/" + std::to_string(i)));
    run.innerErr = read(out + "/stderr");
    return run;
}

// The words that a Tab inserted in place of the last word of `typed`,
// leaving `after`: none when the line is unchanged. Inserted at once, all
// matches but the last lose a directory's slash, so several are compared
// without it.
std::vector<std::string> insertedWords(const std::string& typed, const std::string& after) {
    if (after == typed) return {};
    const std::string head = typed.substr(0, typed.size() - compWords(typed, false).back().size());
    if (!after.starts_with(head)) return {"(line changed before the word: " + printable(after) + ")"};
    std::vector<std::string> words = compWords(after.substr(head.size()), false);
    if (words.back().empty()) words.pop_back();
    if (words.size() > 1) {
        for (std::string& word : words) {
            if (word.ends_with('/')) word.pop_back();
        }
    }
    return words;
}

// ---- What both shells offer -----------------------------------------------------

struct Offer {
    std::string line;                  // typed, the cursor at its end
    std::vector<std::string> offered;  // whole words, quoted; a directory with its slash
};

const std::string setHead = "divuroz set wg0 private-key wg0.key ";

std::vector<Offer> offers() {
    return {
        {"divuroz ", {"genkey", "pubkey", "show", "set"}},
        {"divuroz s", {"show", "set"}},
        {"divuroz show ", interfaceWords},
        {"divuroz show my", {"my\\ wg"}},
        {"divuroz show .", {".dot"}},
        {"divuroz show wg0 ", {}},
        {"divuroz show x", {}},
        {"divuroz genkey ", {}},
        {"divuroz pubkey ", {}},
        {"divuroz nonsense ", {}},
        {"divuroz set ", interfaceWords},
        {"divuroz set wg", {"wg0", "wg1"}},
        {"divuroz set wg0 ", {"private-key"}},
        {"divuroz set wg0 peer", {}},
        {"divuroz set wg0 private-key ", {"keys/", "my\\ dir/", "my\\ key", "wg0.key"}},
        {"divuroz set wg0 private-key my\\ k", {"my\\ key"}},
        {"divuroz set wg0 private-key k", {"keys/"}},
        {"divuroz set wg0 private-key keys/", {"keys/gateway.key"}},
        {"divuroz set wg0 private-key .", {".hidden.key"}},
        {setHead, {"peer"}},
        {setHead + "peer ", {}},
        {setHead + "peer " + fixtures::bob.publicText + " ", {"endpoint"}},
        {setHead + "peer " + fixtures::bob.publicText + " endpoint ", {}},
        {setHead + "peer " + fixtures::bob.publicText + " endpoint [2001:db8::1]:51820 ", {"allowed-ips"}},
        {setHead + "peer " + fixtures::bob.publicText + " endpoint [2001:db8::1]:51820 allowed-ips ", {}},
        {setHead + "peer " + fixtures::bob.publicText + " endpoint [2001:db8::1]:51820 allowed-ips 2001:db8::/32 ",
         {"persistent-keepalive"}},
        {setHead + "peer " + fixtures::bob.publicText +
             " endpoint gateway.test:51820 allowed-ips 0.0.0.0/0 persistent-keepalive ",
         {"25"}},
        {setHead + "peer " + fixtures::bob.publicText +
             " endpoint gateway.test:51820 allowed-ips 0.0.0.0/0 persistent-keepalive 25 ",
         {}},
    };
}

// bash's replies for whole words: each followed by its space, a directory
// by nothing.
std::vector<std::string> bashReplies(const std::vector<std::string>& offered) {
    std::vector<std::string> replies;
    for (const std::string& word : offered) replies.push_back(word.ends_with('/') ? word : word + " ");
    return replies;
}

TEST_F(Completion, BashOffersAtEachPositionOnlyTheWordThatBelongsThere) {
    const std::string bash = shell("bash");
    if (bash.empty()) return;
    for (const Offer& offer : offers()) {
        expectBashReplies(bash, offer.line, bashReplies(offer.offered));
    }
}

TEST_F(Completion, ZshOffersAtEachPositionOnlyTheWordThatBelongsThere) {
    const std::string zsh = shell("zsh");
    if (zsh.empty()) return;
    const std::vector<Offer> rows = offers();
    std::vector<std::string> lines;
    for (const Offer& offer : rows) lines.push_back(offer.line);
    const ZshRun run = completeInZsh(zsh, lines);
    ASSERT_EQ(run.result.status, 0) << run.result;
    EXPECT_EQ(run.result.err, "") << run.result;
    EXPECT_EQ(run.innerErr, "");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(printable(rows[i].line) + " became " + printable(run.lines[i]));
        std::vector<std::string> expected = rows[i].offered;
        if (expected.size() > 1) {
            for (std::string& word : expected) {
                if (word.ends_with('/')) word.pop_back();
            }
        }
        EXPECT_EQ(sorted(insertedWords(rows[i].line, run.lines[i])), sorted(expected));
    }
}

// Readline replaces only the text after the last unquoted word-break
// character, or after a quote still open, and closes that quote itself.
TEST_F(Completion, BashHandsBackTheRestOfTheWordAsReadlineReplacesIt) {
    const std::string bash = shell("bash");
    if (bash.empty()) return;
    const struct {
        std::string line;
        std::vector<std::string> replies;
    } rows[] = {
        {"divuroz show a:", {"b "}},
        {"divuroz show a\\:", {"a:b "}},
        {"divuroz show 'my", {"my wg"}},
        {"divuroz show 'it", {"it'\\''s"}},
        {"divuroz show \"", {"\\$(id)", ".dot", "a.b", "a:b", "it's", "my wg", "wg0", "wg1", "~root"}},
        {"divuroz show 'a:", {"a:b"}},
        {"divuroz show \\$", {"\\$\\(id\\) "}},
        {"divuroz show \\~", {"\\~root "}},
        // Only an expansion would tell what these stand for.
        {"divuroz show $", {}},
        {"divuroz set wg0 private-key $HOME/", {}},
        {"divuroz set wg0 private-key ~/k", {"~/keys/"}},
        {"divuroz set wg0 private-key 'my ", {"my dir/", "my key"}},
    };
    for (const auto& row : rows) expectBashReplies(bash, row.line, row.replies);
}

// A user's globbing options neither change what is offered nor are changed:
// failglob would fail a glob that matches nothing, nocasematch would let
// other letter case match, noglob (set -f) would list nothing, dotglob would
// show dot-names unasked, and GLOBIGNORE would hide entries.
TEST_F(Completion, BashOffersTheSameUnderTheUsersGlobbingOptionsAndLeavesThemAsTheyWere) {
    const std::string bash = shell("bash");
    if (bash.empty()) return;
    const std::string options =
        "shopt -s failglob nocasematch dotglob; set -f; GLOBIGNORE='/var/run/wireguard/wg*:keys'";
    for (const Offer& offer : std::vector<Offer>{
             {"divuroz show ", interfaceWords},
             {"divuroz show W", {}},
             {"divuroz S", {}},
             {"divuroz SHOW ", {}},
             {"divuroz set wg0 private-key ", {"keys/", "my\\ dir/", "my\\ key", "wg0.key"}},
             {"divuroz set wg0 private-key x", {}},
         }) {
        expectBashReplies(bash, offer.line, bashReplies(offer.offered), options);
    }
}

TEST_F(Completion, MissingSocketDirectoryCompletesNothingWithoutAnError) {
    const std::string bash = shell("bash");
    if (bash.empty()) return;
    const std::string zsh = shell("zsh");
    if (zsh.empty()) return;
    std::filesystem::remove_all(socketDirectory);
    const std::vector<std::string> lines = {"divuroz show ", "divuroz set "};
    for (const std::string& line : lines) expectBashReplies(bash, line, {});
    const ZshRun run = completeInZsh(zsh, lines);
    ASSERT_EQ(run.result.status, 0) << run.result;
    EXPECT_EQ(run.result.err, "") << run.result;
    EXPECT_EQ(run.innerErr, "");
    EXPECT_EQ(run.lines, lines);
}

}  // namespace
