#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ExitStatus.hpp"
#include "SanitizerOptions.hpp"

// Runs the built server as a child process, the way an MCP client starts it: the input is written to
// its standard input (then closed) while standard output and standard error are collected.
namespace ostrel::test {

struct ServerOptions {
    // The program to run.
    std::string binary = OSTREL_MCP_BINARY;
    // Environment of the child, "NAME=value" each; nothing of the test's own environment is passed on but the
    // sanitizer options.
    std::vector<std::string> env;
    // Close our end of the child's standard output before it writes anything.
    bool closeOutput = false;
    // Hand the child a non-blocking standard input, and write the input only once the child waits for it, so
    // that it has met an empty pipe first.
    bool nonBlockingInput = false;
    // Run the child under this user id (root only), so that it has no passwd entry to fall back on.
    std::optional<uid_t> uid;
    // Cap the child's address space, in bytes.
    std::optional<rlim_t> addressSpaceBytes;
    // The hang guard: a child still running after this long is killed and the run marked timedOut.
    std::chrono::seconds deadline{120};
};

struct ServerRun {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or 128 + the signal that ended the child
    bool timedOut = false;
    // With a non-blocking input: the kernel showed nothing of the child's wait, so the input did not wait for it.
    bool waitUnseen = false;
    long peakRssKiB = 0;  // the child's largest resident set, as the kernel accounted it

    // The output split at line feeds; every reply ends with one.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::size_t start = 0;
        while (start < out.size()) {
            std::size_t end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            result.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        return result;
    }
};

// The text of /proc/<pid>/<name>; none when this process may not read it, the kernel has no such file, or the process
// is gone.
inline std::optional<std::string> procText(pid_t pid, const char* name) {
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0) return std::nullopt;
    return text;
}

// Whether the process is blocked in a wait for a file to become ready; none when the kernel shows this process
// nothing of where it is. Asked of the most exact source this process may read:
// - its current system call (/proc/<pid>/syscall, "running" while it runs), which needs the right to trace it: a yama
//   ptrace_scope above 1 or a child that cannot be dumped refuses it, and a kernel without it has no such file;
// - else its state (/proc/<pid>/stat, readable by anyone), 'S' while it sleeps, in whatever wait; and where its wait
//   channel (/proc/<pid>/wchan) names the kernel function it sleeps in, which needs only the right to read the
//   process, that one is a wait for a file (poll and select sleep in poll_schedule_timeout, epoll in ep_poll). Without
//   that right the channel reads "0", as for a process that runs; the state is then the only sign, and it is a sound
//   one for the server: its input is non-blocking, and the only wait it makes before it has read a request is the
//   poll on that input.
inline std::optional<bool> waitsInPoll(pid_t pid) {
    if (const std::optional<std::string> call = procText(pid, "syscall")) {
        long number = -1;
        std::from_chars(call->data(), call->data() + call->size(), number);
#ifdef SYS_poll
        if (number == SYS_poll) return true;
#endif
        return number == SYS_ppoll;
    }
    const std::optional<std::string> stat = procText(pid, "stat");
    // "<pid> (<name>) <state> ...", where the name may hold anything, a ')' included.
    const std::size_t nameEnd = stat ? stat->rfind(')') : std::string::npos;
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat->size()) return std::nullopt;
    if ((*stat)[nameEnd + 2] != 'S') return false;
    const std::optional<std::string> channel = procText(pid, "wchan");
    if (!channel || channel->empty() || *channel == "0") return true;
    return channel->find("poll") != std::string::npos;
}

// Whether the child has ended, leaving it to be reaped.
inline bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

inline ServerRun runServer(const std::string& input, const ServerOptions& options) {
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.nonBlockingInput) ::fcntl(in[0], F_SETFL, ::fcntl(in[0], F_GETFL) | O_NONBLOCK);
    std::string binary = options.binary;
    std::vector<char*> argv{binary.data(), nullptr};
    std::vector<std::string> env = withSanitizerOptions(options.env);
    std::vector<char*> envp = environmentBlock(env);

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (options.addressSpaceBytes) {
            rlimit limit{*options.addressSpaceBytes, *options.addressSpaceBytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (options.uid && (::setgid(*options.uid) != 0 || ::setuid(*options.uid) != 0)) ::_exit(125);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (options.closeOutput) ::close(out[0]);

    ServerRun run;
    const auto killAt = std::chrono::steady_clock::now() + options.deadline;
    std::thread writer([fd = in[1], &input, pid, killAt, waitForReader = options.nonBlockingInput, &run] {
        // However slow the child's start, the input arrives only once it waits on the empty pipe. A child that
        // ends or never waits gets nothing. Where nothing of its wait can be seen, the input goes at once, and the
        // run says so.
        while (waitForReader && !hasEnded(pid) && std::chrono::steady_clock::now() < killAt) {
            const std::optional<bool> polls = waitsInPoll(pid);
            if (!polls) run.waitUnseen = true;
            if (polls.value_or(true)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::size_t done = 0;
        while (done < input.size()) {
            ssize_t n = ::write(fd, input.data() + done, input.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the server is gone
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });

    std::vector<pollfd> fds;
    if (!options.closeOutput) fds.push_back({out[0], POLLIN, 0});
    fds.push_back({err[0], POLLIN, 0});
    char buffer[65536];
    while (!fds.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
        if (::poll(fds.data(), fds.size(), run.timedOut ? -1 : static_cast<int>(std::max<long>(left.count(), 0))) ==
            0) {
            // Killing the child closes its ends of the pipes, which ends this loop.
            ::kill(pid, SIGKILL);
            run.timedOut = true;
            continue;
        }
        for (std::size_t i = 0; i < fds.size();) {
            if (fds[i].revents == 0) {
                ++i;
                continue;
            }
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (fds[i].fd == err[0] ? run.err : run.out).append(buffer, static_cast<std::size_t>(n));
                fds[i].revents = 0;
                ++i;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                ::close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    writer.join();
    int status = 0;
    // The child's own resource use (what getrusage(RUSAGE_CHILDREN) adds up), for this one child only.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.peakRssKiB = usage.ru_maxrss;
    run.status = exitStatusOf(status);
    return run;
}

// The usual environment: the support folder named directly.
inline ServerOptions withSupport(const std::filesystem::path& supportDir) {
    ServerOptions options;
    options.env = {"OSTREL_SUPPORT_DIR=" + supportDir.string(), "PATH=/usr/bin:/bin"};
    return options;
}

}  // namespace ostrel::test
