/*
 * Splits a descriptor's bytes into lines. fill() refills the 64 KiB buffer with one read and
 * resets the begin_/end_ window. next() consumes that window up to each newline, and leftover
 * bytes stay buffered for the following call. A zero-byte read sets atEnd_, after which next()
 * reports end once the window is empty.
 */
#include "LineReader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel {

LineReader::LineReader(int fd, std::size_t maxLineBytes) : fd_(fd), maxLineBytes_(maxLineBytes), buffer_(1 << 16) {}

bool LineReader::fill() {
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A client may hand us a non-blocking input: an empty pipe is no end of input, so wait
            // until it has more.
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        if (n < 0) {
            error_ = errno;
            return false;
        }
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        if (n == 0) atEnd_ = true;
        return true;
    }
}

LineReader::Outcome LineReader::next(std::string& line) {
    line.clear();
    bool sawAny = false;
    bool tooLong = false;
    bool terminated = false;
    while (!terminated) {
        if (begin_ == end_) {
            if (atEnd_) break;
            if (!fill()) return Outcome::failed;
            continue;
        }
        sawAny = true;
        const char* start = buffer_.data() + begin_;
        std::size_t available = end_ - begin_;
        const void* found = std::memchr(start, '\n', available);
        std::size_t take = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : available;
        // One byte beyond the limit is kept for the "\r" of a "\r\n" terminator.
        if (!tooLong && line.size() + take > maxLineBytes_ + 1) {
            tooLong = true;
            // Releasing the capacity keeps memory near one buffer: the rest of the overlong line
            // is still consumed up to its newline but never stored.
            line.clear();
            line.shrink_to_fit();
        }
        if (!tooLong) line.append(start, take);
        begin_ += take;
        if (found) {
            ++begin_;
            terminated = true;
        }
    }
    if (!sawAny) return Outcome::end;
    if (tooLong) return Outcome::tooLong;
    if (terminated && !line.empty() && line.back() == '\r') line.pop_back();
    // A line of maxLineBytes + 1 bytes gets past the streaming check. With a limit of 10, an
    // 11-byte line ending in "\r" shrinks to 10 and passes, while one without it is rejected here.
    if (line.size() > maxLineBytes_) return Outcome::tooLong;
    return Outcome::line;
}

}  // namespace ostrel
