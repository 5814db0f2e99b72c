#include "Foundation/ProcessLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ostrel {

namespace {

// The existing file, or a new one created private; never through a link, and never as a controlling terminal (a
// terminal node in its place is refused once looked at). A creation lost to another process opens that one's file
// instead.
int openLockFile(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
        const int created = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (created >= 0 || errno != EEXIST) return created;
    }
    return -1;
}

}  // namespace

ProcessLock::~ProcessLock() {
    if (fd_ >= 0) ::close(fd_);
}

ProcessLock::Claim ProcessLock::claim() {
    const int fd = openLockFile(path_);
    if (fd < 0) return unavailable(errorFor(errno, "cannot open", path_));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return unavailable(errorFor(code, "cannot inspect", path_));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return unavailable(FileError{EINVAL, "cannot lock " + path_.string() + ": not a regular file"});
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) return Claim::heldElsewhere;
        return unavailable(errorFor(code, "cannot lock", path_));
    }
    fd_ = fd;
    return Claim::ours;
}

ProcessLock::Claim ProcessLock::unavailable(FileError failure) {
    failure_ = std::move(failure);
    return Claim::unavailable;
}

}  // namespace ostrel
