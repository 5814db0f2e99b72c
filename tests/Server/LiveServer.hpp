#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../Support/ExitStatus.hpp"
#include "../Support/SanitizerOptions.hpp"

namespace ostrel::test {

// One running program (the server, or another for comparison) with pipes to its standard input and
// output, for a conversation: send requests, wait for their replies, send more. Its environment names the support
// folder and carries the sanitizer options; a test checks how it ended (exitStatus after finish).
class LiveServer {
public:
    LiveServer(std::string binary, const std::filesystem::path& supportDir) {
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> env = withSanitizerOptions({"OSTREL_SUPPORT_DIR=" + supportDir.string()});
        std::vector<char*> argv{binary.data(), nullptr};
        std::vector<char*> envp = environmentBlock(env);
        int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (rc != 0) throw std::runtime_error("cannot start " + binary);
    }
    ~LiveServer() {
        if (input_ >= 0) ::close(input_);
        ::close(output_);
        finish();
    }
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    void send(std::string_view text) {
        while (!text.empty()) {
            ssize_t n = ::write(input_, text.data(), text.size());
            if (n <= 0) throw std::runtime_error("server input closed");
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads until `count` more reply lines have arrived; returns the first of them.
    std::string receive(int count) {
        std::string first;
        bool firstDone = false;
        while (count > 0) {
            if (begin_ == end_) {
                ssize_t n = ::read(output_, buffer_, sizeof buffer_);
                if (n <= 0) throw std::runtime_error("server output closed");
                begin_ = 0;
                end_ = static_cast<std::size_t>(n);
            }
            const char* start = buffer_ + begin_;
            const char* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
            std::size_t take = newline ? static_cast<std::size_t>(newline - start) + 1 : end_ - begin_;
            if (!firstDone) first.append(start, take);
            begin_ += take;
            if (newline) {
                firstDone = true;
                --count;
            }
        }
        return first;
    }

    pid_t pid() const { return pid_; }
    // How the program ended, once finish() has waited for it: its exit status, or 128 + the signal that ended it;
    // -1 before. A sanitizer's report (a leak, an error) makes the server's non-zero.
    int exitStatus() const { return exitStatus_; }

    // Ends the program's input and waits for it to exit; returns the kernel's account of it, of which its CPU time
    // is its own (all zero once the program has been waited for).
    rusage finish() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        rusage usage{};
        int status = 0;
        if (pid_ > 0 && ::wait4(pid_, &status, 0, &usage) == pid_) {
            pid_ = -1;
            exitStatus_ = exitStatusOf(status);
        }
        return usage;
    }

private:
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    int input_ = -1;
    int output_ = -1;
    char buffer_[1 << 16];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace ostrel::test
