#pragma once
// A file system seam whose chosen operations fail, for faults that permission bits cannot make for root.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Files.hpp"

namespace ostrel::test {

// The real file system, with chosen operations failing or being recorded: the one seam through
// which tests reach faults that permission bits cannot make for root.
class FaultyFileSystem : public FileSystem {
public:
    std::set<std::filesystem::path> unreadable;   // readFile fails with EIO
    std::set<std::filesystem::path> unlistable;   // list fails with EACCES, as for a folder of mode 0300
    std::set<std::filesystem::path> unremovable;  // remove fails with removeError
    int removeError = EACCES;
    // nameTaken fails with the given errno, as lstat does on a failing network or FUSE mount.
    std::map<std::filesystem::path, int> uninspectable;
    bool renameFails = false;                     // rename fails with EIO
    int renameNoReplaceError = 0;                 // renameNoReplace fails with this errno, when set
    int linkError = 0;                            // link fails with this errno, when set
    std::vector<std::filesystem::path> created;   // every path given to createExclusive
    // createExclusive and createDirectories of these paths fail with the given errno, as on a volume with no free
    // inode (ENOSPC) or a read-only one (EROFS).
    std::map<std::filesystem::path, int> uncreatable;
    // replaceUsersFile of these paths fails with the given errno, as a save fails on a full disk (ENOSPC); every path
    // given to it is kept.
    std::map<std::filesystem::path, int> unreplaceable;
    std::vector<std::filesystem::path> replaced;
    // replaceUsersFile of these paths fails with the given errno once its step before replacing has gone through, as
    // when its rename fails: what that step made is there by then.
    std::map<std::filesystem::path, int> unrenameable;
    // replaceUsersFile of these paths fails with the given errno while a file with bytes stands there, or another
    // replacement of it is under way, as on a volume with room for one small file: it can be made, but never replaced,
    // for its replacement needs room beside it.
    std::map<std::filesystem::path, int> unreplaceableOnceMade;
    std::multiset<std::filesystem::path> replacing;  // replacements under way

    Result<std::string, FileError> readFile(const std::filesystem::path& path, std::size_t maxBytes,
                                            Links links = Links::follow) const override {
        if (unreadable.count(path)) return failure(FileError{EIO, "cannot read " + path.string()});
        return FileSystem::readFile(path, maxBytes, links);
    }
    // Runs as the identity of a file is taken, before anything reads it: for a writer at work beside the program (an
    // editor that truncates the file, then writes it).
    std::function<void(const std::filesystem::path&)> whileIdentifying;
    // The file system's clock never ticks: identities carry no times, as within one tick of a coarse clock (ext4 on
    // kernels before 6.13 stamps at the timer's tick; ramfs), so only the device, the inode and the size tell two
    // versions apart.
    bool clockStopped = false;
    Result<FileIdentity, FileError> identify(const std::filesystem::path& path) const override {
        if (whileIdentifying) whileIdentifying(path);
        return withoutTimes(FileSystem::identify(path));
    }
    // Every folder given to list, in order.
    mutable std::vector<std::filesystem::path> listed;
    Result<std::vector<std::string>, FileError> list(const std::filesystem::path& dir) const override {
        listed.push_back(dir);
        if (unlistable.count(dir)) return failure(errorFor(EACCES, "cannot list", dir));
        return FileSystem::list(dir);
    }
    // isOpenForWriting of these paths fails with the given errno, as where the system cannot tell whether another
    // process has the file open for writing (EACCES: another user's file; EINVAL: a file system without leases).
    std::map<std::filesystem::path, int> leaseRefused;
    // Runs once isOpenForWriting has its answer, with the answer: for a writer at work beside the program, told when to
    // go on.
    std::function<void(const std::filesystem::path&, const Result<bool, FileError>&)> afterAskingForWriters;
    Result<bool, FileError> isOpenForWriting(const std::filesystem::path& path) const override {
        Result<bool, FileError> open = FileSystem::isOpenForWriting(path);
        if (auto it = leaseRefused.find(path); it != leaseRefused.end())
            open = failure(errorFor(it->second, "cannot lease", path));
        if (afterAskingForWriters) afterAskingForWriters(path, open);
        return open;
    }
    // Runs as a folder is synced, which a replacement does just after its rename: for another process that writes the
    // file right after a save of the program.
    std::function<void(const std::filesystem::path&)> whileSyncingFolder;
    FileResult syncFolder(const std::filesystem::path& folder) override {
        if (whileSyncingFolder) whileSyncingFolder(folder);
        return FileSystem::syncFolder(folder);
    }
    FileResult remove(const std::filesystem::path& path) override {
        if (unremovable.count(path)) return failure(errorFor(removeError, "cannot remove", path));
        return FileSystem::remove(path);
    }
    Result<bool, FileError> nameTaken(const std::filesystem::path& path) const override {
        if (auto it = uninspectable.find(path); it != uninspectable.end())
            return failure(errorFor(it->second, "cannot inspect", path));
        return FileSystem::nameTaken(path);
    }
    FileResult rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (renameFails) return failure(FileError{EIO, "cannot rename " + from.string()});
        return FileSystem::rename(from, to);
    }
    // Runs once a no-replace rename has moved `from` to `to`: for another process that acts on the file just then.
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> afterMoving;
    FileResult renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (renameNoReplaceError != 0) return failure(FileError{renameNoReplaceError, "cannot rename " + from.string()});
        FileResult moved = FileSystem::renameNoReplace(from, to);
        if (moved && afterMoving) afterMoving(from, to);
        return moved;
    }
    // Runs once a second name `to` is given to `from`: for what an ending of the process just then would leave.
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> afterLinking;
    FileResult link(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (linkError != 0) return failure(FileError{linkError, "cannot link " + from.string()});
        FileResult linked = FileSystem::link(from, to);
        if (linked && afterLinking) afterLinking(from, to);
        return linked;
    }
    FileResult createExclusive(const std::filesystem::path& path, std::string_view bytes) override {
        created.push_back(path);
        if (auto it = uncreatable.find(path); it != uncreatable.end())
            return failure(errorFor(it->second, "cannot create", path));
        return FileSystem::createExclusive(path, bytes);
    }
    using FileSystem::replaceUsersFile;
    Result<FileIdentity, FileError> replaceUsersFile(const std::filesystem::path& path, std::string_view bytes,
                                                     const BeforeReplacing& beforeReplacing) override {
        replaced.push_back(path);
        if (auto it = unreplaceable.find(path); it != unreplaceable.end())
            return failure(errorFor(it->second, "cannot write", path));
        // Room for one small file: the file standing there (an empty one holds none), or the new file of a
        // replacement under way, takes it.
        const auto holdsBytes = [&] {
            std::error_code missing;
            const auto size = std::filesystem::file_size(path, missing);
            return !missing && size > 0;
        };
        if (auto it = unreplaceableOnceMade.find(path);
            it != unreplaceableOnceMade.end() && (holdsBytes() || replacing.count(path)))
            return failure(errorFor(it->second, "cannot write", path));
        replacing.insert(path);
        const auto unrenamed = unrenameable.find(path);
        auto replacedNow = FileSystem::replaceUsersFile(path, bytes, [&]() -> FileResult {
            FileResult ready = beforeReplacing ? beforeReplacing() : FileResult(Unit{});
            if (ready && unrenamed != unrenameable.end()) return failure(errorFor(unrenamed->second, "cannot replace", path));
            return ready;
        });
        replacing.erase(path);
        return withoutTimes(std::move(replacedNow));
    }
    FileResult createDirectories(const std::filesystem::path& path) override {
        if (auto it = uncreatable.find(path); it != uncreatable.end())
            return failure(errorFor(it->second, "cannot create folder", path));
        return FileSystem::createDirectories(path);
    }

private:
    Result<FileIdentity, FileError> withoutTimes(Result<FileIdentity, FileError> identity) const {
        if (!clockStopped || !identity) return identity;
        FileIdentity timeless = identity.value();
        timeless.modifiedNs = timeless.changedNs = 0;
        return timeless;
    }
};

}  // namespace ostrel::test
