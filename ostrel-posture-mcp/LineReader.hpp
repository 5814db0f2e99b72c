#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace ostrel {

// Reads lines from a descriptor without ever holding more than one line of at most `maxLineBytes`
// (terminator not counted) plus one read buffer. A line ends at "\n" or "\r\n"; the last line may
// lack a terminator. A longer line is skipped as it streams by and reported as tooLong.
class LineReader {
public:
    enum class Outcome { line, tooLong, end, failed };

    LineReader(int fd, std::size_t maxLineBytes);

    // The next line into `line` (Outcome::line), or why there is none. After `failed`, error() holds errno.
    Outcome next(std::string& line);
    int error() const { return error_; }

private:
    bool fill();

    int fd_;
    std::size_t maxLineBytes_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    int error_ = 0;
};

}  // namespace ostrel
