#pragma once
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.hpp"

// Things that can stand where a program expects one of its own small files: the cases every reader
// of a stored file must survive without blocking, without reading without end and without crashing.
namespace ostrel::test {

enum class OddFile { fifo, linkToDevZero, overLimit, folder, linkToGoodFile };

struct OddFileCase {
    OddFile kind;
    const char* name;
    bool readable;  // whether a reader takes the content (only a link to a good regular file)
};

inline const std::vector<OddFileCase>& oddFileCases() {
    static const std::vector<OddFileCase> cases{
        {OddFile::fifo, "a FIFO", false},
        {OddFile::linkToDevZero, "a link to /dev/zero", false},
        {OddFile::overLimit, "good text padded beyond the limit", false},
        {OddFile::folder, "a folder", false},
        {OddFile::linkToGoodFile, "a link to a good regular file", true},
    };
    return cases;
}

// Puts `kind` at `path` (whose folder exists). `goodText` is a content the reader accepts; the file
// over the limit holds it followed by blanks up to one byte beyond `limitBytes`, so only the limit
// can refuse it. The link's target lives in `elsewhere`.
inline void placeOddFile(OddFile kind, const std::filesystem::path& path, const std::string& goodText,
                         std::size_t limitBytes, const std::filesystem::path& elsewhere) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (kind) {
        case OddFile::fifo:
            if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
            break;
        case OddFile::linkToDevZero:
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        case OddFile::overLimit:
            writeAll(path, goodText + std::string(limitBytes + 1 - goodText.size(), ' '));
            break;
        case OddFile::folder:
            std::filesystem::create_directory(path);
            break;
        case OddFile::linkToGoodFile: {
            std::filesystem::create_directories(elsewhere);
            const auto target = elsewhere / path.filename();
            writeAll(target, goodText);
            std::filesystem::create_symlink(target, path);
            break;
        }
    }
}

// Makes a character device of the test's own at `path`, the kind of /dev/null (reads nothing, takes every write),
// so that no test reaches a device of the system. False where the machine refuses mknod (no CAP_MKNOD, as in
// many containers); the caller skips with that reason.
inline bool makeDeviceNode(const std::filesystem::path& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

// Ends the test process if it has not disarmed the guard within `seconds`: a read that blocks
// becomes a failed test instead of a run that never ends.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

}  // namespace ostrel::test
