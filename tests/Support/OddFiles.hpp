#pragma once
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.hpp"

// Things that can stand where a program expects one of its own small files: the cases every reader
// of a stored file must survive without blocking, without reading without end and without crashing.
namespace ostrel::test {

enum class OddFile { fifo, linkToZeroDevice, overLimit, folder, linkToGoodFile };

struct OddFileCase {
    OddFile kind;
    const char* name;
    bool readable;  // whether a reader takes the content (only a link to a good regular file)
};

inline const std::vector<OddFileCase>& oddFileCases() {
    static const std::vector<OddFileCase> cases{
        {OddFile::fifo, "a FIFO", false},
        {OddFile::linkToZeroDevice, "a link to a zero device of the test's own", false},
        {OddFile::overLimit, "good text padded beyond the limit", false},
        {OddFile::folder, "a folder", false},
        {OddFile::linkToGoodFile, "a link to a good regular file", true},
    };
    return cases;
}

// The memory devices a test may make a node of: reading the null device gives nothing, the zero device gives zeros
// without end; both take every write.
enum class DeviceKind : unsigned { null = 3, zero = 5 };

// Makes a character device of the test's own at `path`, so that no test reaches a device of the system (as root, a
// save through a link to one would replace it). False where the machine refuses mknod (no CAP_MKNOD, as in many
// containers); the caller skips with that reason.
inline bool makeDeviceNode(const std::filesystem::path& path, DeviceKind kind = DeviceKind::null) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, static_cast<unsigned>(kind))) == 0;
}

// Puts `kind` at `path` (whose folder exists). `goodText` is a content the reader accepts; the file
// over the limit holds it followed by blanks up to one byte beyond `limitBytes`, so only the limit
// can refuse it. The links' targets live in `elsewhere`. False, with a line saying so, where the machine refuses
// the device node: the caller goes on with the other cases.
inline bool placeOddFile(OddFile kind, const std::filesystem::path& path, const std::string& goodText,
                         std::size_t limitBytes, const std::filesystem::path& elsewhere) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (kind) {
        case OddFile::fifo:
            if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
            break;
        case OddFile::linkToZeroDevice: {
            std::filesystem::create_directories(elsewhere);
            const auto device = elsewhere / "zero-device";
            std::filesystem::remove(device, ec);
            if (!makeDeviceNode(device, DeviceKind::zero)) {
                std::printf("skipped %s: this machine refuses mknod\n", path.string().c_str());
                return false;
            }
            std::filesystem::create_symlink(device, path);
            break;
        }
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
    return true;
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
