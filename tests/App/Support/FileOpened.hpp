#pragma once
// Tells when another process opens a file: an inotify watch on it, made before that process starts, so that a test
// acts only once the program has looked at the file, however slowly the machine starts it. With IN_ACCESS instead, when
// it has read bytes from it (a read at the end of the file reads none, and is not told).
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace ostrel::test {

class FileOpened {
public:
    explicit FileOpened(const std::filesystem::path& file, std::uint32_t events = IN_OPEN)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watching = fd_ >= 0 && ::inotify_add_watch(fd_, file.c_str(), events) >= 0;
    }
    ~FileOpened() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOpened(const FileOpened&) = delete;
    FileOpened& operator=(const FileOpened&) = delete;

    // Whether the file has been opened since the watch was made; never blocks, for a waitUntil.
    bool opened() {
        alignas(inotify_event) char events[4096];
        while (::read(fd_, events, sizeof events) > 0) seen_ = true;
        return seen_;
    }

    bool watching = false;

private:
    int fd_;
    bool seen_ = false;
};

}  // namespace ostrel::test
