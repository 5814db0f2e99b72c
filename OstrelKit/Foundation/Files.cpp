#include "Foundation/Files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include <fmt/format.h>

namespace ostrel {

namespace fs = std::filesystem;

FileError errorFor(int code, std::string_view action, const fs::path& path) {
    return FileError{code, std::string(action) + " " + path.string() + ": " + std::strerror(code)};
}

namespace {

// The failure of a call on `path`, for a result of any kind.
Failure<FileError> fail(int code, std::string_view action, const fs::path& path) {
    return failure(errorFor(code, action, path));
}

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The file system does not offer the operation at all (EOPNOTSUPP and ENOTSUP are one value on Linux).
bool notOffered(int code) { return code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP; }

// Writes all bytes, continuing after partial writes and interrupted calls; returns 0 or an errno.
int writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// How a file is opened by openRegular: the open's flags and mode, and the actions its errors name.
struct OpenAs {
    int flags;
    mode_t mode = 0;
    std::string_view openAction = "cannot open";
    // What was to be done with the file, for refusing what it is: "cannot read <path>: not a regular file".
    std::string_view useAction;
};

// Opens `path` only as a regular file and never waits in the open: non-blocking, so that a FIFO, which would wait
// for its other end, or a device answers at once; then its descriptor says what it is. A folder is EISDIR;
// anything else that is not a regular file is EINVAL, also a FIFO without a reader and a socket, which the open
// itself refuses with ENXIO. The descriptor then blocks again, as the caller's reads and writes expect. A terminal in
// a file's place is refused as well, and the open never makes it this process's controlling terminal.
Result<int, FileError> openRegular(const fs::path& path, const OpenAs& as, struct stat& st) {
    auto notRegular = [&] {
        return failure(FileError{EINVAL, fmt::format("{} {}: not a regular file", as.useAction, path.string())});
    };
    const int raw = ::open(path.c_str(), as.flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, as.mode);
    if (raw < 0) {
        if (errno == ENXIO) return notRegular();
        return failure(errorFor(errno, as.openAction, path));
    }
    Descriptor fd(raw);
    if (::fstat(fd.get(), &st) != 0) return failure(errorFor(errno, "cannot inspect", path));
    if (S_ISDIR(st.st_mode)) return failure(errorFor(EISDIR, as.useAction, path));
    if (!S_ISREG(st.st_mode)) return notRegular();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return failure(errorFor(errno, "cannot open", path));
    return fd.release();
}

// What a new file takes before its bytes go in, set on its descriptor: its permission bits and, where this process may
// give them, an owner and a group. A replacement of the user's file keeps the replaced file's; anything else is
// private.
struct NewFileAttributes {
    mode_t mode = 0600;
    std::optional<uid_t> owner;
    std::optional<gid_t> group;
};

// Gives an open new file its attributes, writes `bytes` and syncs them; 0 or an errno. An owner or group this process
// may not give (only root gives a file away; a group must be one of the process's) is left to the file system: the file
// keeps the mode and the save goes on. The mode comes last, as a change of owner may clear some of its bits.
int writeNewFile(int fd, std::string_view bytes, const NewFileAttributes& attributes) {
    const uid_t owner = attributes.owner.value_or(static_cast<uid_t>(-1));
    const gid_t group = attributes.group.value_or(static_cast<gid_t>(-1));
    const bool given = attributes.owner || attributes.group;
    if (given && ::fchown(fd, owner, group) != 0 && attributes.owner && attributes.group)
        (void)::fchown(fd, static_cast<uid_t>(-1), group);
    if (::fchmod(fd, attributes.mode) != 0) return errno;
    if (const int code = writeAll(fd, bytes); code != 0) return code;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Creates a new private file, never through a link, never over an existing file; its descriptor.
Result<int, FileError> createNew(const fs::path& path) {
    struct stat st {};
    return openRegular(path,
                       {.flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                        .mode = 0600,
                        .openAction = "cannot create",
                        .useAction = "cannot write"},
                       st);
}

// Creates a new private file and writes it whole.
FileResult createAndWrite(const fs::path& path, std::string_view bytes) {
    auto opened = createNew(path);
    if (!opened) return failure(opened.error());
    Descriptor fd(opened.value());
    int code = writeNewFile(fd.get(), bytes, NewFileAttributes{});
    if (code == 0 && ::close(fd.release()) != 0) code = errno;
    if (code != 0) {
        ::unlink(path.c_str());
        return fail(code, "cannot write", path);
    }
    return Unit{};
}

}  // namespace

bool FileError::notFound() const { return code == ENOENT; }

bool refusedForWhatItIs(const FileError& error) {
    return error.code == EFBIG || error.code == EINVAL || error.code == EISDIR;
}

std::string_view refusalReason(const FileError& error) {
    switch (error.code) {
        case EISDIR:
            return "a folder where a file should be";
        case EFBIG:
            return "larger than the read limit";
        default:
            return "not a regular file";
    }
}

namespace {

OpenAs readOnly(Links links) {
    return {.flags = O_RDONLY | (links == Links::refuse ? O_NOFOLLOW : 0), .useAction = "cannot read"};
}

}  // namespace

Result<std::string, FileError> FileSystem::readRange(const fs::path& path, std::uint64_t offset,
                                                     std::size_t length) const {
    struct stat st {};
    auto opened = openRegular(path, readOnly(Links::follow), st);
    if (!opened) return failure(opened.error());
    Descriptor fd(opened.value());
    std::string data(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = ::pread(fd.get(), data.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(errorFor(errno, "cannot read", path));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

Result<std::string, FileError> FileSystem::readFile(const fs::path& path, std::size_t maxBytes, Links links) const {
    struct stat st {};
    auto opened = openRegular(path, readOnly(links), st);
    if (!opened) return failure(opened.error());
    Descriptor fd(opened.value());
    auto tooLarge = [&] {
        return failure(FileError{EFBIG, fmt::format("cannot read {}: larger than {} bytes", path.string(), maxBytes)});
    };
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge();
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(errorFor(errno, "cannot read", path));
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > maxBytes - data.size()) return tooLarge();
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

namespace {

FileIdentity identityOf(const struct stat& st) {
    auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return FileIdentity{std::uint64_t{st.st_dev}, std::uint64_t{st.st_ino}, std::int64_t{st.st_size}, ns(st.st_mtim),
                        ns(st.st_ctim)};
}

}  // namespace

Result<FileIdentity, FileError> FileSystem::identify(const fs::path& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failure(errorFor(errno, "cannot inspect", path));
    return identityOf(st);
}

FileResult FileSystem::createDirectories(const fs::path& path) {
    fs::path prefix;
    for (const auto& part : path) {
        prefix /= part;
        if (part.empty() || part == "/") continue;
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) return fail(errno, "cannot create folder", prefix);
        struct stat st {};
        if (::stat(prefix.c_str(), &st) != 0) return fail(errno, "cannot inspect", prefix);
        if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR, "cannot create folder", prefix);
    }
    return Unit{};
}

namespace {

// The folder that holds `path`: "." for a bare name.
fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// A temporary's name: this prefix, the name of what it was made beside, this mark and six of these letters or digits.
// The mark carries the program's name, so that no name a person gives a file of theirs (".tmp-settings.ini.backup")
// is ever taken for one.
constexpr std::string_view temporaryPrefix = ".tmp-";
constexpr std::string_view temporaryMark = ".ostrel-";
constexpr std::string_view freshLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t freshLetterCount = 6;
// How often a fresh name is drawn again while the names drawn are taken.
constexpr int freshNameAttempts = 16;

// The mark before the six letters or digits in the names earlier versions gave their temporaries.
constexpr std::string_view earlierTemporaryMark = ".";

// Whether `name` is a temporary's name made beside `beside` (beside any name when `beside` is empty), with `mark`
// before its six letters or digits.
bool namedAsTemporary(std::string_view name, std::string_view beside, std::string_view mark) {
    const std::size_t suffixLength = mark.size() + freshLetterCount;
    if (!name.starts_with(temporaryPrefix) || name.size() <= temporaryPrefix.size() + suffixLength) return false;
    const std::string_view suffix = name.substr(name.size() - suffixLength);
    const bool fresh = suffix.starts_with(mark) &&
                       std::all_of(suffix.begin() + static_cast<std::ptrdiff_t>(mark.size()), suffix.end(),
                                   [](char c) { return freshLetters.find(c) != std::string_view::npos; });
    const std::string_view between =
        name.substr(temporaryPrefix.size(), name.size() - temporaryPrefix.size() - suffixLength);
    return fresh && (beside.empty() || between == beside);
}

// Whether `name` is a temporary's as `form` takes them.
bool namedAsTemporary(std::string_view name, const LeftoverForm& form) {
    return namedAsTemporary(name, form.beside, temporaryMark) ||
           (form.names == LeftoverForm::Names::currentAndEarlier &&
            namedAsTemporary(name, form.beside, earlierTemporaryMark));
}

// Whether `name` still leads (without following a link) to the file or folder open at `fd`.
bool stillNamed(int fd, const fs::path& name) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Takes the hold of what is open at `fd` under `name`: 0, EWOULDBLOCK while another holds it, or ENOENT when the name
// no longer leads to it. A temporary just made is refused either way only when a removal of leftovers took the name
// for one meanwhile (it holds the temporary, or has removed it): then another name is drawn, and the removal, not its
// maker, takes away what it holds. On a file system without locks (the lock refused, not held by another) nothing is
// held, and nothing there is ever taken for a leftover.
int takeHold(int fd, const fs::path& name) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return EWOULDBLOCK;
    return stillNamed(fd, name) ? 0 : ENOENT;
}

// Makes a new entry beside `target` under a name nobody has had: ".tmp-<name>.ostrel-" and six random letters or
// digits, drawn afresh while a name is taken. `take` makes the entry under the name it is given, never over anything,
// and answers its hold (empty for an entry not held) or an errno (EEXIST: the name was taken).
Result<HeldTemporary, int> underFreshName(const fs::path& target,
                                          const std::function<Result<TemporaryHold, int>(const fs::path&)>& take) {
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, freshLetters.size() - 1);
    int code = EEXIST;
    for (int attempt = 0; attempt < freshNameAttempts && code == EEXIST; ++attempt) {
        std::string name = std::string(temporaryPrefix) + target.filename().string() + std::string(temporaryMark);
        for (std::size_t i = 0; i < freshLetterCount; ++i) name.push_back(freshLetters[pick(source)]);
        const fs::path fresh = folderOf(target) / name;
        auto taken = take(fresh);
        if (taken) return HeldTemporary{fresh, std::move(taken).value()};
        code = taken.error();
    }
    return failure(code);
}

// A temporary beside `target` that holds `bytes`, synced, with its attributes, under a name nobody else had, held until
// the result goes; an errno on failure, with nothing left behind. Written unnamed where the file system allows it, so
// that a process killed while it writes leaves nothing in the folder; named only once it is whole, just before it is
// renamed. A named temporary that a killed writer left is a leftover (removeLeftoverTemporaries).
Result<HeldTemporary, int> writeFreshTemporary(const fs::path& target, std::string_view bytes,
                                               const NewFileAttributes& attributes) {
    const int unnamed = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        Descriptor fd(unnamed);
        // Held before it has a name, so that no removal of leftovers ever takes it for one (nobody else can hold it).
        (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
        if (const int code = writeNewFile(fd.get(), bytes, attributes); code != 0) return failure(code);
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        auto named = underFreshName(target, [&](const fs::path& name) -> Result<TemporaryHold, int> {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return failure(errno);
            return TemporaryHold{};
        });
        if (named) {
            named.value().hold = TemporaryHold(fd.release());
            return named;
        }
        // No /proc to name it through: a named one is written instead.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // Unnamed files are known here; what refused this one (no room, no write permission) refuses any file.
        return failure(errno);
    }
    return underFreshName(target, [&](const fs::path& name) -> Result<TemporaryHold, int> {
        auto opened = createNew(name);
        if (!opened) return failure(opened.error().code);
        Descriptor fd(opened.value());
        if (takeHold(fd.get(), name) != 0) return failure(EEXIST);
        if (const int code = writeNewFile(fd.get(), bytes, attributes); code != 0) {
            ::unlink(name.c_str());  // while still held
            return failure(code);
        }
        return TemporaryHold(fd.release());
    });
}

// A folder that cannot be synced at all rather than one whose sync failed: a file system without folder syncs (EINVAL,
// EROFS and the like) or a folder this process may not open to read (a mode of 0300). A save there is as lasting as
// the file system makes it.
bool folderSyncUnavailable(int code) {
    return code == EINVAL || code == EROFS || code == EACCES || code == EPERM || notOffered(code);
}

// Removes the leftovers of `target`'s temporaries at the first save of it in this process, and not at later ones: a
// leftover comes from a writer that was killed, so one process finds each at its first look, and a folder of thousands
// of files is not listed again at every save.
void removeLeftoversOnce(FileSystem& files, const fs::path& target) {
    // The files swept so far. Never destroyed: a save at the process's very end still asks.
    struct Swept {
        std::mutex mutex;
        std::set<fs::path> files;
    };
    static auto* swept = new Swept;
    const fs::path key = fs::absolute(target).lexically_normal();
    {
        const std::lock_guard lock(swept->mutex);
        if (!swept->files.insert(key).second) return;
    }
    const std::string name = target.filename().string();
    files.removeLeftoverTemporaries(folderOf(target), {LeftoverForm::Kind::file, name});
}

// The identity of the new file open at `fd` as its rename over the old one left it. The rename gives it a new change
// time, so it is taken again after the rename, and kept only where the file is still what this writer wrote (same size
// and modification time): a write by another process that came between is never taken for this one's, and the identity
// taken before the rename, which no later look at the file matches, stands instead.
FileIdentity identityAfterRename(int fd, const FileIdentity& beforeRename) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return beforeRename;
    const FileIdentity after = identityOf(st);
    const bool onlyRenamed = after.sameFile(beforeRename) && after.sizeBytes == beforeRename.sizeBytes &&
                             after.modifiedNs == beforeRename.modifiedNs;
    return onlyRenamed ? after : beforeRename;
}

// The one way a file is replaced whole: a temporary under a fresh name beside `target` (whose folder exists), written
// whole and synced with its attributes, renamed over whatever has the name `target`, then the folder synced so that the
// rename outlasts a crash. Nothing else in the folder is created, removed or replaced, but for the leftovers of
// earlier temporaries of `target` that their writer left when it was killed. A sync that fails after the
// rename is reported, though the file holds the new bytes and stays so (the old file is gone): they may not outlast a
// crash. Gives the identity of the file as this replacement left it (identityAfterRename).
Result<FileIdentity, FileError> replaceWhole(FileSystem& files, const fs::path& target, std::string_view bytes,
                                             const NewFileAttributes& attributes,
                                             const FileSystem::BeforeReplacing& beforeReplacing = {}) {
    removeLeftoversOnce(files, target);
    const auto temporary = writeFreshTemporary(target, bytes, attributes);
    if (!temporary) return fail(temporary.error(), "cannot write", target);
    // Held until it is renamed or removed.
    const fs::path& written = temporary.value().path;
    if (beforeReplacing) {
        if (FileResult ready = beforeReplacing(); !ready) {
            ::unlink(written.c_str());
            return failure(ready.error());
        }
    }
    struct stat st {};
    if (::fstat(temporary.value().hold.fd(), &st) != 0) {
        const int code = errno;
        ::unlink(written.c_str());
        return fail(code, "cannot inspect", written);
    }
    const FileIdentity beforeRename = identityOf(st);
    if (::rename(written.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(written.c_str());
        return fail(code, "cannot replace", target);
    }
    const FileIdentity replaced = identityAfterRename(temporary.value().hold.fd(), beforeRename);
    if (auto synced = files.syncFolder(folderOf(target)); !synced && !folderSyncUnavailable(synced.error().code))
        return fail(synced.error().code, "cannot sync the folder of", target);
    return replaced;
}

}  // namespace

FileResult FileSystem::writeAtomically(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) {
        if (auto made = createDirectories(path.parent_path()); !made) return made;
    }
    const auto replaced = replaceWhole(*this, path, bytes, NewFileAttributes{});
    if (!replaced) return failure(replaced.error());
    return Unit{};
}

FileResult FileSystem::syncFolder(const fs::path& folder) {
    const int raw = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) return fail(errno, "cannot open", folder);
    Descriptor fd(raw);
    if (::fsync(fd.get()) != 0) return fail(errno, "cannot sync", folder);
    return Unit{};
}

Result<fs::path, FileError> FileSystem::createFreshFolder(const fs::path& beside) {
    const auto made = underFreshName(beside, [](const fs::path& name) -> Result<TemporaryHold, int> {
        if (::mkdir(name.c_str(), 0700) != 0) return failure(errno);
        return TemporaryHold{};
    });
    if (!made) return failure(errorFor(made.error(), "cannot create a folder beside", beside));
    return made.value().path;
}

Result<HeldTemporary, FileError> FileSystem::createHeldFolder(const fs::path& beside) {
    for (int attempt = 0; attempt < freshNameAttempts; ++attempt) {
        auto made = createFreshFolder(beside);
        if (!made) return failure(made.error());
        auto held = holdFolder(made.value());
        if (held) return HeldTemporary{std::move(made).value(), std::move(held).value()};
        const int code = held.error().code;
        // A removal of leftovers took it between its making and its hold; that removal takes it away.
        if (code == EWOULDBLOCK || code == ENOENT) continue;
        ::rmdir(made.value().c_str());
        return failure(errorFor(code, "cannot create a folder beside", beside));
    }
    return failure(errorFor(EEXIST, "cannot create a folder beside", beside));
}

Result<TemporaryHold, FileError> FileSystem::holdFolder(const fs::path& path) {
    const int raw = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (raw < 0) return failure(errorFor(errno, "cannot open", path));
    Descriptor fd(raw);
    if (const int code = takeHold(fd.get(), path); code != 0) return failure(errorFor(code, "cannot hold", path));
    return TemporaryHold(fd.release());
}

bool namedAsLeftover(std::string_view name, const LeftoverForm& form) {
    return namedAsTemporary(name, form);
}

void FileSystem::removeLeftoverTemporaries(const fs::path& folder, const LeftoverForm& form) {
    const auto names = list(folder);
    if (!names) return;
    for (const std::string& name : names.value()) {
        if (!namedAsLeftover(name, form)) continue;
        const fs::path path = folder / name;
        const auto held = holdLeftover(path, form.kind);
        if (!held) continue;
        // Removed while held, so that a writer that made the name just now draws another.
        (void)(form.kind == LeftoverForm::Kind::folder ? removeAll(path) : remove(path));
    }
}

namespace {

// What the writer makes, and what a leftover of `kind` may be: a regular file with one name or a real folder, this
// user's. 0, or why not (EINVAL, EPERM, EMLINK).
int whyNotALeftover(const struct stat& st, LeftoverForm::Kind kind) {
    const bool folder = kind == LeftoverForm::Kind::folder;
    if (!(folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) return EINVAL;
    if (st.st_uid != ::geteuid()) return EPERM;
    if (!folder && st.st_nlink != 1) return EMLINK;
    return 0;
}

}  // namespace

Result<TemporaryHold, FileError> FileSystem::holdLeftover(const fs::path& path, LeftoverForm::Kind kind) {
    const auto refused = [&](int code) { return failure(errorFor(code, "cannot hold", path)); };
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0) return refused(errno);
    if (const int code = whyNotALeftover(seen, kind)) return refused(code);
    // Opened as what lstat saw, never through a link and never waiting; looked at again through its descriptor, as a
    // name may have changed hands meanwhile.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (kind == LeftoverForm::Kind::folder ? O_DIRECTORY : 0);
    const int raw = ::open(path.c_str(), flags);
    if (raw < 0) return refused(errno);
    Descriptor fd(raw);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return refused(errno);
    if (const int code = whyNotALeftover(opened, kind)) return refused(code);
    // Its writer is gone when its lock is taken at once; a file system without locks keeps everything.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return refused(EWOULDBLOCK);
    if (!stillNamed(fd.get(), path)) return refused(ENOENT);
    return TemporaryHold(fd.release());
}

Result<bool, FileError> FileSystem::isOpenForWriting(const fs::path& path) const {
    struct stat st {};
    auto opened = openRegular(path, readOnly(Links::follow), st);
    if (!opened) return failure(opened.error());
    Descriptor fd(opened.value());
    // A lease's holder gets a signal when another process opens the file for writing while it holds it; SIGIO, the
    // default one, would end this process. SIGURG is ignored unless caught, and nothing here catches it.
    if (::fcntl(fd.get(), F_SETSIG, SIGURG) != 0) return failure(errorFor(errno, "cannot lease", path));
    if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
        (void)::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
        return false;
    }
    if (errno == EAGAIN) return true;
    return failure(errorFor(errno, "cannot lease", path));
}

TemporaryHold::~TemporaryHold() {
    if (fd_ >= 0) ::close(fd_);
}

TemporaryHold& TemporaryHold::operator=(TemporaryHold&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Result<fs::path, FileError> whereWritesLand(const fs::path& path, std::vector<fs::path>* linksFollowed) {
    // The kernel's own bound on links followed in one lookup.
    constexpr int maxLinks = 40;
    fs::path at = fs::absolute(path);
    for (int links = 0; links <= maxLinks; ++links) {
        const fs::path name = at.filename();
        if (name.empty() || name == "." || name == "..") return failure(errorFor(EISDIR, "cannot write", at));
        char* real = ::realpath(at.parent_path().c_str(), nullptr);
        if (!real) return failure(errorFor(errno, "cannot write", at));
        const fs::path folder(real);
        std::free(real);
        at = folder / name;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT) return at;
            return failure(errorFor(errno, "cannot inspect", at));
        }
        if (!S_ISLNK(st.st_mode)) return at;
        std::error_code error;
        const fs::path target = fs::read_symlink(at, error);
        if (error) return failure(errorFor(error.value(), "cannot inspect", at));
        at = target.is_absolute() ? target : folder / target;
        if (linksFollowed) linksFollowed->push_back(at);
    }
    return failure(errorFor(ELOOP, "cannot write", path));
}

FileResult FileSystem::replaceUsersFile(const fs::path& path, std::string_view bytes) {
    const auto replaced = replaceUsersFile(path, bytes, {});
    if (!replaced) return failure(replaced.error());
    return Unit{};
}

Result<FileIdentity, FileError> FileSystem::replaceUsersFile(const fs::path& path, std::string_view bytes,
                                                             const BeforeReplacing& beforeReplacing) {
    const auto landing = whereWritesLand(path);
    if (!landing) return failure(landing.error());
    const fs::path& target = landing.value();
    NewFileAttributes attributes;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR, "cannot write", target);
        if (!S_ISREG(st.st_mode))
            return failure(FileError{EINVAL, "cannot write " + target.string() + ": not a regular file"});
        // The rename below would replace a file its folder lets us replace, write permission or not. Root may write
        // any file: one without a write bit for anyone is still the user's way of keeping it.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno, "cannot write", target);
        if ((st.st_mode & 0222) == 0) return fail(EACCES, "cannot write", target);
        // What the user gave the file stays: its permission bits (a backup tool's read, a group's), its owner (a
        // process run as root over it, by a sudo that keeps HOME) and its group.
        attributes = {.mode = st.st_mode & 0777, .owner = st.st_uid, .group = st.st_gid};
    } else if (errno != ENOENT) {
        return fail(errno, "cannot inspect", target);
    }
    return replaceWhole(*this, target, bytes, attributes, beforeReplacing);
}

FileResult FileSystem::createExclusive(const fs::path& path, std::string_view bytes) {
    return createAndWrite(path, bytes);
}

FileResult FileSystem::appendLine(const fs::path& path, std::string_view line) {
    if (path.has_parent_path()) {
        if (auto made = createDirectories(path.parent_path()); !made) return made;
    }
    struct stat st {};
    auto opened = openRegular(
        path, {.flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, .mode = 0600, .useAction = "cannot append to"}, st);
    if (!opened) return failure(opened.error());
    Descriptor fd(opened.value());
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line).push_back('\n');
    if (int code = writeAll(fd.get(), whole); code != 0) return fail(code, "cannot append to", path);
    return Unit{};
}

FileResult FileSystem::writeDirect(const fs::path& path, std::string_view bytes) {
    return writeDirectInPieces(path, [bytes](std::string& piece) {
        piece.assign(bytes);
        return false;
    });
}

FileResult FileSystem::writeDirectInPieces(const fs::path& path, const std::function<bool(std::string& piece)>& next) {
    // Emptied once it is known to be a regular file: O_TRUNC would act before the look at what it is.
    struct stat st {};
    auto opened = openRegular(path, {.flags = O_WRONLY | O_CREAT, .mode = 0600, .useAction = "cannot write"}, st);
    if (!opened) return failure(opened.error());
    Descriptor fd(opened.value());
    if (::ftruncate(fd.get(), 0) != 0) return fail(errno, "cannot write", path);
    std::string piece;
    for (bool more = true; more;) {
        piece.clear();
        more = next(piece);
        if (int code = writeAll(fd.get(), piece); code != 0) return fail(code, "cannot write", path);
    }
    if (::close(fd.release()) != 0) return fail(errno, "cannot write", path);
    return Unit{};
}

FileResult FileSystem::rename(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno, "cannot rename", from);
    return Unit{};
}

FileResult FileSystem::renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return fail(errno, "cannot rename", from);
    return Unit{};
}

FileResult FileSystem::link(const fs::path& from, const fs::path& to) {
    // No AT_SYMLINK_FOLLOW: like a rename, this names the link itself, not what it points to.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return fail(errno, "cannot link", from);
    return Unit{};
}

FileResult FileSystem::moveNoReplace(const fs::path& from, const fs::path& to, FolderWriters writers) {
    auto renamed = renameNoReplace(from, to);
    if (renamed || (renamed.error().code != EINVAL && !notOffered(renamed.error().code))) return renamed;
    // The file system does not know the flag: a hard link is refused just as well where `to` exists.
    if (auto linked = link(from, to); !linked) {
        const int code = linked.error().code;
        if (writers != FolderWriters::thisProcessOnly || (code != EPERM && !notOffered(code))) return linked;
        // Neither way is offered. With no other writer in the folder, a name free now is still free at the rename.
        auto taken = nameTaken(to);
        if (!taken) return failure(taken.error());
        if (taken.value()) return fail(EEXIST, "cannot rename", from);
        return rename(from, to);
    }
    auto removed = remove(from);
    if (!removed) (void)remove(to);
    return removed;
}

FileResult FileSystem::remove(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(errno, "cannot remove", path);
    return Unit{};
}

FileResult FileSystem::removeAll(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec && ec.value() != ENOENT) return fail(ec.value(), "cannot remove", path);
    return Unit{};
}

FileResult FileSystem::removeEmptyFolder(const fs::path& path) {
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return fail(errno, "cannot remove", path);
    return Unit{};
}

Result<std::vector<std::string>, FileError> FileSystem::list(const fs::path& dir) const {
    DIR* handle = ::opendir(dir.c_str());
    if (!handle) return failure(errorFor(errno, "cannot list", dir));
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(handle)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(handle);
    return names;
}

Result<bool, FileError> FileSystem::nameTaken(const fs::path& path) const {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    return failure(errorFor(errno, "cannot inspect", path));
}

Result<bool, FileError> FileSystem::ownRegularFile(const fs::path& path) const {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failure(errorFor(errno, "cannot inspect", path));
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool FileSystem::exists(const fs::path& path) const {
    const auto taken = nameTaken(path);
    return taken && taken.value();
}

FileSystem& FileSystem::real() {
    static FileSystem instance;
    return instance;
}

}  // namespace ostrel
