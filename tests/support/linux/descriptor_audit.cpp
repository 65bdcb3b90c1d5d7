// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "linux/descriptor_audit.hpp"

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.hpp"

namespace e2e {
namespace {

using fixtures::socketDir;

// ---- the trace --------------------------------------------------------------

// One system call as strace wrote it: "PID name(arg, arg) = result ...".
struct Call {
    std::string line;
    std::string pid;
    std::string name;
    std::vector<std::string> args;
    std::optional<long long> result;  // none for "?"
};

// Splits the argument list at its top-level commas, minding quoted strings
// and nested (), [] and {}. `at` is just past the opening parenthesis; on
// return it is at the closing one, or at the end when there is none.
std::vector<std::string> splitArgs(const std::string& line, std::size_t& at) {
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (; at < line.size(); ++at) {
        const char c = line[at];
        if (quoted) {
            current += c;
            // The character after a backslash is taken along with it, so an escaped quote does not
            // end the string.
            if (c == '\\' && at + 1 < line.size()) {
                current += line[++at];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // A closing bracket at depth 0 is the call's own; `at` stays on it, where parseCall
            // starts looking for the result.
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0) {
            args.push_back(current);
            current.clear();
            // The space after a comma is dropped so that later comparisons, such as args[1] ==
            // "F_SETFD", need no trimming.
            if (at + 1 < line.size() && line[at + 1] == ' ') ++at;
            continue;
        }
        current += c;
    }
    // An empty last argument is kept if others came before it, but "()" gives an empty list rather
    // than one empty argument.
    if (!current.empty() || !args.empty()) args.push_back(current);
    return args;
}

// Reads one trace line, or returns none if no name followed by "(" comes after the process number.
// For `12 close(3) = 0` the pid is "12", the name "close", the only argument "3" and the result 0.
std::optional<Call> parseCall(const std::string& line) {
    Call call;
    call.line = line;
    std::size_t at = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) call.pid += line[at++];
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t nameStart = at;
    while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_')) ++at;
    if (at == nameStart || at >= line.size() || line[at] != '(') return std::nullopt;  // signals, exits
    call.name = line.substr(nameStart, at - nameStart);
    ++at;
    call.args = splitArgs(line, at);
    // The search starts at the closing parenthesis, so that a " = " inside a quoted argument is
    // not mistaken for the result.
    const std::size_t equals = line.find(" = ", at);
    if (equals != std::string::npos) {
        const std::string result = line.substr(equals + 3);
        char* end = nullptr;
        // Base 0 accepts decimal and 0x results alike, and text after the number is ignored: "-1
        // ENOENT (...)" gives -1. For "?" nothing is consumed, which leaves the result unset.
        const long long value = std::strtoll(result.c_str(), &end, 0);
        if (end != result.c_str()) call.result = value;
    }
    return call;
}

// Strips the quotes and the backslashes of escapes, keeping the character after each backslash as
// it is. Text that does not start with a quote, such as NULL, comes back unchanged.
std::string unquote(const std::string& text) {
    if (text.size() < 2 || text.front() != '"') return text;
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\' && i + 2 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The number at the start of an argument, or none if the argument is absent or starts with a word,
// as AT_FDCWD does. Where long has 64 bits, 4294967295 is narrowed to -1, which step() relies on
// for the upper end of close_range.
std::optional<int> fdArg(const Call& call, std::size_t index) {
    if (index >= call.args.size()) return std::nullopt;
    const std::string& text = call.args[index];
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return std::nullopt;
    return static_cast<int>(value);
}

// The descriptors in an array argument such as "[3, 4]".
std::vector<int> fdList(const std::string& text) {
    std::vector<int> fds;
    // For "[3, 4]" the loop reads 3, the comma, 4 and the bracket, then stops as no number
    // follows. Text after the bracket does no harm unless it starts with a number, so a caller may
    // pass the rest of a trace line.
    std::istringstream in(text.substr(text.find('[') + 1));
    int fd;
    char separator;
    while (in >> fd) {
        fds.push_back(fd);
        in >> separator;
    }
    return fds;
}

// Whether the flag arguments (everything but quoted strings) name a
// close-on-exec flag.
bool flagsSayCloseOnExec(const Call& call) {
    for (const auto& arg : call.args) {
        // Looking for the common part of the names covers O_CLOEXEC, SOCK_CLOEXEC, EFD_CLOEXEC and
        // the like; quoted arguments are passed over because a path could contain the same
        // letters.
        if (!arg.starts_with("\"") && arg.find("CLOEXEC") != std::string::npos) return true;
    }
    return false;
}

// ---- the audit ----------------------------------------------------------------

// Descriptors that every run makes, whatever the command: the program
// loader's files and, in a sanitizer build, the sanitizer runtime's. That
// runtime opens /proc files before main, and pipes to probe whether memory is
// readable (the dynamic type checks do so around virtual calls), both without
// close-on-exec and closed at once; they are held to every rule but that flag.
bool isLoaderFile(const std::string& path) {
    const std::string base = path.substr(path.rfind('/') + 1);
    return path == "/etc/ld.so.cache" || base.find(".so") != std::string::npos;
}

// Opens are recognised by path and pipes by call name, since created() gets an empty path for a
// pipe. In a build without the sanitizer this is false for every call.
bool isSanitizerRuntimeDescriptor(const Call& call, const std::string& path) {
    return sanitizerBuild && (path.starts_with("/proc/self/") || call.name == "pipe" || call.name == "pipe2");
}

// The state of one audit. Nothing resets it between traces, so each trace needs an Auditor of its
// own.
class Auditor {
public:
    Auditor(std::string keyPath, bool needsNoDescriptor)
        : keyPath_(std::move(keyPath)), needsNoDescriptor_(needsNoDescriptor) {}

    Audit run(const std::string& trace) {
        std::istringstream lines(trace);
        std::string line;
        std::set<std::string> pids;
        while (std::getline(lines, line)) {
            auto call = parseCall(line);
            if (!call) continue;
            pids.insert(call->pid);
            step(*call);
        }
        // A descriptor made by the last call in the trace has no next call to give it the flag, so
        // step() cannot report it.
        if (pendingFix_) fault("opened without close-on-exec: " + pendingFix_->second);
        if (pids.size() > 1) fault("the trace shows " + std::to_string(pids.size()) + " processes or threads");
        if (!audit_.exited) fault("the trace has no exit");
        expectNothingOpen("at exit");
        return audit_;
    }

private:
    // What is known of an open descriptor. `resource` is one Resource bit, or 0 for a descriptor
    // that is not one of the command's own resources; `order` grows with each descriptor made and
    // gives closed() the order of acquisition.
    struct Open {
        std::string line;  // the call that made it
        std::string path;  // for opened files
        unsigned resource = 0;
        std::size_t order = 0;
    };

    void fault(const std::string& text) { audit_.faults.push_back(text); }

    void expectNothingOpen(const std::string& when) {
        for (const auto& [fd, open] : open_) {
            fault("descriptor " + std::to_string(fd) + " still open " + when + "; opened by: " + open.line);
        }
    }

    // Records a new descriptor and checks the rules that apply at its making. The faults are
    // independent, so one call can cause several, and the descriptor is recorded even then, which
    // lets its closing be checked too.
    void created(int fd, const Call& call, bool closeOnExec, const std::string& path = "") {
        if (fd < 3) return;  // a standard stream put in place
        if (open_.count(fd)) fault("descriptor " + std::to_string(fd) + " replaced while open: " + call.line);
        Open entry{call.line, path, 0, ++order_};
        // keyPath_ is empty for commands without a key file, and so is the path of a pipe or
        // socket; without the emptiness test those would match each other and count as the key
        // file.
        if (!path.empty() && path == keyPath_) entry.resource = KeyFile;
        if (!path.empty() && path == socketDir) entry.resource = Directory;
        acquired(entry.resource, call);
        const bool runtime = isSanitizerRuntimeDescriptor(call, path);
        if (needsNoDescriptor_ && !runtime && !(!path.empty() && isLoaderFile(path))) {
            fault("opened although the command needs no descriptor: " + call.line);
        }
        if (!closeOnExec && !runtime) {
            // Not a fault yet: step() decides when it sees the following call.
            pendingFix_ = {fd, call.line};
        }
        open_[fd] = std::move(entry);
    }

    // The key file is the command's first resource and its last to go.
    void acquired(unsigned resource, const Call& call) {
        audit_.resources |= resource;
        // Descriptors with no resource bit pass freely, and so does the key file itself if it is
        // opened again.
        if (resource != 0 && resource != KeyFile && keyFileRelease_) {
            fault("acquired the " + resourceNames(resource) + " after the key file was released (" + *keyFileRelease_ +
                  "): " + call.line);
        }
    }

    // Forgets a descriptor, after checking that no resource acquired later is still open. With the
    // key file as number 1 in order, the directory 2 and the connection 3, closing the directory
    // while the connection is open is a fault; closing 3, 2, 1 is not.
    void closed(int fd, const Call& call) {
        auto found = open_.find(fd);
        if (found == open_.end()) {
            fault("closed a descriptor that was not open: " + call.line);
            return;
        }
        if (found->second.resource != 0) {
            for (const auto& [other, open] : open_) {
                if (open.resource != 0 && open.order > found->second.order) {
                    fault("released the " + resourceNames(found->second.resource) + " before the " +
                          resourceNames(open.resource) + " acquired after it: " + call.line);
                }
            }
        }
        if (found->second.resource == KeyFile) keyFileRelease_ = call.line;
        // Erased last, because the checks above still read the entry.
        open_.erase(found);
    }

    // Applies one call to the state. Calls that match no branch change nothing, except that they
    // use up the chance to fix a missing flag.
    void step(const Call& call) {
        const std::string& name = call.name;
        const auto result = call.result;
        // A failed call, or one whose result is unknown, has made no descriptor.
        const bool ok = result && *result >= 0;

        // A descriptor made without the flag must get it from the very next call.
        if (pendingFix_) {
            const bool fixes = name == "fcntl" && fdArg(call, 0) == pendingFix_->first && call.args.size() > 2 &&
                               call.args[1] == "F_SETFD" && call.args[2].find("FD_CLOEXEC") != std::string::npos;
            if (!fixes) fault("opened without close-on-exec: " + pendingFix_->second);
            // Cleared whether or not the flag was set, so that one descriptor gives at most one
            // such fault. A call that is not the fix is then handled as usual.
            pendingFix_.reset();
            if (fixes) return;
        }

        // Calls that make a descriptor and can be asked for close-on-exec through an argument.
        static const std::set<std::string> flagged = {
            "socket",          "accept4",        "dup3",         "epoll_create1", "inotify_init1", "eventfd2",
            "signalfd4",       "timerfd_create", "memfd_create", "memfd_secret",  "fanotify_init", "userfaultfd",
            "perf_event_open", "open_tree",      "fsopen",       "fsmount",       "fspick",        "open_by_handle_at"};
        // Calls with no way to ask for the flag, so their descriptors need the fcntl that follows.
        static const std::set<std::string> neverFlagged = {"dup",          "dup2",    "accept",  "epoll_create",
                                                           "inotify_init", "eventfd", "signalfd"};
        // Calls for which the kernel sets the flag by itself.
        static const std::set<std::string> alwaysFlagged = {"pidfd_open", "pidfd_getfd", "io_uring_setup"};

        if (name == "open" || name == "creat" || name == "openat" || name == "openat2") {
            if (!ok) return;
            // The openat calls take a directory descriptor first, which moves the path to the
            // second place.
            const std::size_t pathIndex = name.starts_with("openat") ? 1 : 0;
            const std::string path = pathIndex < call.args.size() ? unquote(call.args[pathIndex]) : "";
            created(static_cast<int>(*result), call, name != "creat" && flagsSayCloseOnExec(call), path);
        } else if (flagged.count(name) || neverFlagged.count(name) || alwaysFlagged.count(name)) {
            if (!ok) return;
            if (name == "dup2" || name == "dup3") {
                // Both calls silently close the target if it is open. Passing it to closed()
                // applies the release order to it and keeps created() from reporting a replaced
                // descriptor.
                if (open_.count(static_cast<int>(*result))) closed(static_cast<int>(*result), call);
            }
            const bool flag = alwaysFlagged.count(name) || (flagged.count(name) && flagsSayCloseOnExec(call));
            created(static_cast<int>(*result), call, flag);
        } else if (name == "pipe" || name == "pipe2" || name == "socketpair") {
            if (!ok) return;
            const bool flag = name != "pipe" && flagsSayCloseOnExec(call);
            // The kernel fills in the pair of descriptors, which is the fourth argument of
            // socketpair and the first of pipe.
            const std::size_t array = name == "socketpair" ? 3 : 0;
            if (array < call.args.size()) {
                for (int fd : fdList(call.args[array])) created(fd, call, flag);
            }
        } else if (name == "fcntl") {
            if (!ok || call.args.size() < 2) return;
            const auto fd = fdArg(call, 0);
            if (call.args[1] == "F_DUPFD" || call.args[1] == "F_DUPFD_CLOEXEC") {
                created(static_cast<int>(*result), call, call.args[1] == "F_DUPFD_CLOEXEC");
            } else if (call.args[1] == "F_SETFD" && fd && *fd >= 3 && call.args.size() > 2 &&
                       call.args[2].find("FD_CLOEXEC") == std::string::npos) {
                fault("cleared close-on-exec: " + call.line);
            }
        } else if (name == "recvmsg" || name == "recvmmsg") {
            // Descriptors passed by the peer.
            const auto rights = call.line.find("SCM_RIGHTS");
            if (!ok || rights == std::string::npos) return;
            const auto data = call.line.find("cmsg_data=", rights);
            const bool flag = call.line.find("MSG_CMSG_CLOEXEC") != std::string::npos;
            if (data != std::string::npos) {
                for (int fd : fdList(call.line.substr(data))) created(fd, call, flag);
            }
        } else if (name == "close") {
            const auto fd = fdArg(call, 0);
            // Standard streams are not in the map, and closed() would report them as not open.
            if (fd && *fd >= 3) closed(*fd, call);
        } else if (name == "close_range") {
            const auto first = fdArg(call, 0);
            const auto last = fdArg(call, 1);
            if (!ok || !first || !last) return;
            // With CLOSE_RANGE_CLOEXEC the call only marks the descriptors and closes none.
            const bool onlyFlag = call.args.size() > 2 && call.args[2].find("CLOEXEC") != std::string::npos;
            if (onlyFlag) return;
            // The numbers are collected first because closed() erases from the map, which would
            // invalidate the iterator of a loop over it.
            std::vector<int> inRange;
            for (const auto& [fd, open] : open_) {
                // A negative upper end is the largest unsigned value after narrowing and means no
                // limit.
                if (fd >= *first && (*last < 0 || fd <= *last)) inRange.push_back(fd);
            }
            // Going from the highest number down suits resources acquired with rising numbers:
            // with the key file on 3 and the directory on 4, 4 goes first and no fault arises.
            for (auto fd = inRange.rbegin(); fd != inRange.rend(); ++fd) closed(*fd, call);
        } else if (name == "connect") {
            const auto fd = fdArg(call, 0);
            auto found = fd ? open_.find(*fd) : open_.end();
            if (found != open_.end() &&
                call.line.find("sun_path=\"" + std::string(socketDir) + "/") != std::string::npos) {
                // A socket turns into a resource only here, once its address shows where it leads,
                // but keeps the order it got when it was made. The result is not consulted, so an
                // attempt that fails counts too.
                found->second.resource = Connection;
                acquired(Connection, call);
            }
        } else if ((name == "write" || name == "writev" || name == "pwrite64") && fdArg(call, 0) == 2) {
            // Only the first write to standard error is checked; later ones find errorLineWritten
            // set.
            if (!audit_.errorLineWritten) expectNothingOpen("when the error line was written (" + call.line + ")");
            audit_.errorLineWritten = true;
        } else if (name == "exit_group" || name == "exit") {
            audit_.exited = true;
        }
    }

    std::string keyPath_;
    bool needsNoDescriptor_;
    Audit audit_;
    std::map<int, Open> open_;
    std::size_t order_ = 0;
    // The descriptor still waiting for close-on-exec, with the call that made it.
    std::optional<std::pair<int, std::string>> pendingFix_;
    // The call that closed the key file, quoted in the fault if another resource is acquired after
    // it.
    std::optional<std::string> keyFileRelease_;
};

}  // namespace

std::string resourceNames(unsigned resources) {
    std::string names;
    auto add = [&](unsigned bit, const char* name) {
        // The separator is added only once a name is present: 5 has bits 1 and 4 set and gives
        // "key file, connection".
        if (resources & bit) names += names.empty() ? name : std::string(", ") + name;
    };
    add(KeyFile, "key file");
    add(Directory, "socket directory");
    add(Connection, "connection");
    return names.empty() ? "nothing" : names;
}

Audit auditDescriptors(const std::string& trace, const std::string& keyPath, bool needsNoDescriptor) {
    return Auditor(keyPath, needsNoDescriptor).run(trace);
}

RunResult runUnderDescriptorTrace(const std::string& strace, const std::string& log, const std::string& program,
                                  const std::vector<std::string>& args, const RunOptions& options) {
    // -f follows children, so that extra processes and threads show up in the trace, and -s 256
    // keeps longer strings whole than strace does by default. exit_group is named separately
    // because the two groups lack it and the audit reports a trace without an exit.
    std::vector<std::string> straceArgs = {"-f", "-qq", "-s", "256", "-o", log, "-e", "trace=%desc,%net,exit_group"};
    if (sanitizerBuild) {
        // LeakSanitizer cannot work under ptrace, and would then fail the run.
        const char* asanOptions = std::getenv("ASAN_OPTIONS");
        // -E sets the variable for the traced program only. The caller's options are kept, and
        // detect_leaks=0 comes last so that it overrides an earlier setting.
        straceArgs.insert(straceArgs.end(),
                          {"-E", std::string("ASAN_OPTIONS=") + (asanOptions ? asanOptions : "") + ":detect_leaks=0"});
    }
    // Ends strace's own options, so that what follows is taken as the program and its arguments.
    straceArgs.push_back("--");
    straceArgs.push_back(program);
    straceArgs.insert(straceArgs.end(), args.begin(), args.end());
    return runProgram(strace, straceArgs, options);
}

}  // namespace e2e
