#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Result.hpp"

namespace ostrel {

// Why a file operation failed: the errno value and a one-line description naming the path.
struct FileError {
    int code = 0;
    std::string message;
    bool notFound() const;
    bool operator==(const FileError&) const = default;
};

using FileResult = Result<Unit, FileError>;

// The error of a call on `path` that failed with errno `code`: "<action> <path>: <the system's text for code>".
FileError errorFor(int code, std::string_view action, const std::filesystem::path& path);

// The largest file of each kind that is read back; a bigger one is unreadable.
struct ReadLimit {
    // Day files, the snapshot and the automatic-baseline pool (three days of ten-second windows).
    static constexpr std::size_t recordBytes = std::size_t{4} << 20;
    // The calibration profile, request files of the inbox and the device identifier.
    static constexpr std::size_t smallFileBytes = std::size_t{64} << 10;
    // Files whose size is their content's business (model packages, the append-only audit log, crash captures).
    static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();
};

// Tells one version of a file from another: rewriting, replacing, truncating or re-permitting a file
// changes at least one of these (times to the nanosecond the file system keeps).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t sizeBytes = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
    // Whether `other` is the same file (device and inode), whatever its size and times.
    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

// Whether a read follows a symbolic link in the last component of its path. Our own files may be
// links the user placed on purpose; files another program drops into our folders (the inbox's
// request files) are read only as what they are.
enum class Links { follow, refuse };

// Who may create names in a folder while a move there runs.
enum class FolderWriters {
    // Other processes may: a name seen free can be taken before it is used.
    many,
    // This process alone: it holds the folder's lock (one writer per folder) and makes one such move at a time,
    // so a name that lstat shows free stays free until the move takes it.
    thisProcessOnly,
};

// A lock (flock) a writer holds on its temporary, a file or a folder, from its making until after it is renamed or
// removed, so that what a writer that is gone (killed, crashed) left can be told from a temporary still being written:
// the lock of a leftover can be taken at once (removeLeftoverTemporaries). Released when destroyed.
class TemporaryHold {
public:
    TemporaryHold() = default;
    explicit TemporaryHold(int fd) : fd_(fd) {}
    ~TemporaryHold();
    TemporaryHold(TemporaryHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TemporaryHold& operator=(TemporaryHold&& other) noexcept;
    TemporaryHold(const TemporaryHold&) = delete;
    TemporaryHold& operator=(const TemporaryHold&) = delete;

    // The descriptor of what is held; -1 for nothing.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A temporary under a name nobody has had, held by its maker until this is destroyed.
struct HeldTemporary {
    std::filesystem::path path;
    TemporaryHold hold;
};

// What removeLeftoverTemporaries takes for a leftover: the kind of entry its writer makes, and the name it was made
// beside.
struct LeftoverForm {
    enum class Kind { file, folder } kind;
    // The file or entry the temporaries were made beside (".tmp-<beside>.ostrel-" and six letters or digits); empty:
    // any.
    std::string_view beside;
    // Which names are taken for a temporary's. Earlier versions named theirs ".tmp-<beside>." and six letters or
    // digits, a name a person may give a file of theirs as well: only in a folder that the program alone writes in
    // (the model cache) are such names its own.
    enum class Names { current, currentAndEarlier } names = Names::current;
};

// The one seam for the files the engine and the server own. Every write goes through here, so
// modes and atomic replacement are decided in one place:
// - folders we create get mode 0700 (existing ones are left as they are);
// - files we create get mode 0600 from creation (O_CREAT|O_EXCL|O_NOFOLLOW, never a later chmod);
// - a file is replaced whole in one way (writeAtomically, replaceUsersFile): a temporary under a name nobody has had,
//   and no person picks by chance (".tmp-<file name>.ostrel-" and six random letters or digits; unnamed while it is
//   written where the file system allows it), is given its mode on its descriptor, written whole, synced and renamed
//   over the file, then the folder is synced so that the rename outlasts a crash. Nothing is created, removed or
//   replaced by a fixed name: whatever else stands beside the file, at a ".tmp-" name too, stays as it is, but for the
//   temporaries of the same file that killed writers left (below). A folder that cannot be synced at all (a file system
//   without folder syncs) is no failure; a sync that fails after the rename is, though the file then holds the new
//   bytes: the old file is gone, and the new one may not outlast a crash. The temporary is held (TemporaryHold) until
//   after its rename or removal; one left behind by a writer that was killed between naming it and its rename (or
//   that wrote it named, on a file system without unnamed files) is removed by the first save of the same file in a
//   later process (each folder's leftovers of a file are looked for once a process, not at every save).
// - every open of a file, to read or to write, is non-blocking and takes only a regular file: a FIFO or a
//   device in a file's place is refused at once (EINVAL, "not a regular file"; a folder EISDIR) and never holds
//   the caller, who says what it always says of a file it cannot read or write. A terminal there never becomes the
//   controlling terminal of a process that has none (O_NOCTTY).
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Reads a whole file without ever blocking or reading without bound: the file is opened
    // non-blocking and must be a regular file (a FIFO, a device or a folder is refused with EINVAL or
    // EISDIR) of at most `maxBytes` (else EFBIG, also when it grows while being read). A missing file
    // gives an error with notFound(); with Links::refuse a link gives ELOOP.
    virtual Result<std::string, FileError> readFile(const std::filesystem::path& path, std::size_t maxBytes,
                                                    Links links = Links::follow) const;
    // Reads at most `length` bytes from `offset` on (fewer at the end of the file), with readFile's
    // refusal of anything but a regular file; for reading a long file from its end in bounded pieces.
    virtual Result<std::string, FileError> readRange(const std::filesystem::path& path, std::uint64_t offset,
                                                     std::size_t length) const;
    // The identity of the file at `path`, following links as readFile does by default.
    virtual Result<FileIdentity, FileError> identify(const std::filesystem::path& path) const;
    virtual FileResult createDirectories(const std::filesystem::path& path);
    // Replaces the file at `path` as named (a link there is replaced, not followed) with a new private file (0600,
    // whatever mode the file it replaces had) holding `bytes`, making missing folders (0700). For the files the engine
    // and the server own.
    virtual FileResult writeAtomically(const std::filesystem::path& path, std::string_view bytes);
    // A step run once a replacement's new file is whole and synced, just before it replaces the old one: for what
    // must happen only when the replacement goes ahead. When it fails, the old file stays and the replacement fails
    // with its error.
    using BeforeReplacing = std::function<FileResult()>;
    // writeAtomically for a file the user keeps, perhaps through links into folders of theirs (the settings file),
    // where every other name is someone else's: the write lands where the kernel resolves `path`, as a read through
    // it would (whereWritesLand). The new file keeps the permission bits and, where this process may give them, the
    // owner and group of the file it replaces (a process run as root over a user's file leaves it the user's; a group
    // this process is not in stays behind, the save goes on); a new file is 0600. No folder is made, and a file there
    // that this process may not write, that has no write permission for anyone (root included), or that is not a
    // regular file is left as it is: a file made read-only is the user's way of keeping it. Errors name the file
    // written.
    // Gives the identity of the file as this replacement left it, taken from its own new file: a write into the file by
    // another process just after the rename is not taken for this one's.
    virtual Result<FileIdentity, FileError> replaceUsersFile(const std::filesystem::path& path, std::string_view bytes,
                                                             const BeforeReplacing& beforeReplacing);
    FileResult replaceUsersFile(const std::filesystem::path& path, std::string_view bytes);
    // Syncs a folder, so that the names made, renamed and removed in it outlast a crash; errors as the system gives
    // them (a file system without folder syncs answers EINVAL or EROFS).
    virtual FileResult syncFolder(const std::filesystem::path& folder);
    // Makes a new empty folder (0700) beside `beside` under a name nobody has had, as a replacement's temporary gets
    // one. Not held: a folder meant to live under that name goes through createHeldFolder.
    virtual Result<std::filesystem::path, FileError> createFreshFolder(const std::filesystem::path& beside);
    // createFreshFolder, held until the result goes: for staging what is then renamed into `beside`'s place, or
    // renamed out of it. A folder that a removal of leftovers took between its making and its hold is made afresh.
    Result<HeldTemporary, FileError> createHeldFolder(const std::filesystem::path& beside);
    // Holds the folder at `path` (never through a link) as a temporary is held, for a folder that is to be renamed to
    // a temporary's name (set aside before its removal). EWOULDBLOCK while another holds it; ENOENT when the name no
    // longer leads to the folder that was locked.
    Result<TemporaryHold, FileError> holdFolder(const std::filesystem::path& path);
    // Removes the leftovers of this program's temporaries in `folder` and nothing else: entries named ".tmp-" and
    // `form.beside` (any name when empty), ".ostrel-" and six letters or digits (or as form.names allows), that
    // holdLeftover takes. A temporary
    // that a live writer holds, a link, anything of another kind or another user's, a file with a second name, and
    // every other name (".tmp-<file>." and six letters or digits, as earlier versions named theirs, is the user's now)
    // stay. Best effort: what cannot be looked at or removed stays as it is. Goes through the seam (list,
    // holdLeftover, remove, removeAll).
    void removeLeftoverTemporaries(const std::filesystem::path& folder, const LeftoverForm& form);
    // Holds the entry at `path` for its removal as a leftover of `kind`, when it is one: looked at without following a
    // link (a link, a device or a FIFO is never opened), it is a regular file with one name or a real folder, owned by
    // the user this process runs as, and its hold (flock) is taken at once, for its writer is gone, on what the name
    // still leads to. EWOULDBLOCK while a writer holds it (or the file system takes no lock), ENOENT when it is gone,
    // EPERM when it is another user's, EMLINK when the file has another name, EINVAL when it is of another kind.
    virtual Result<TemporaryHold, FileError> holdLeftover(const std::filesystem::path& path, LeftoverForm::Kind kind);
    // Whether a process has the file at `path` (links followed) open for writing, as a read lease tells it: the kernel
    // refuses one (EAGAIN) while any process has the file open for writing, and one granted is given back at once. Only
    // the file's owner (or root) may take a lease, and not every file system grants one: then nothing is known, and
    // the error says why (EACCES, EINVAL and the like). A missing file gives an error with notFound(); anything but a
    // regular file is refused as readFile refuses it, without waiting.
    virtual Result<bool, FileError> isOpenForWriting(const std::filesystem::path& path) const;
    // Creates a new file that must not exist yet and writes it whole.
    virtual FileResult createExclusive(const std::filesystem::path& path, std::string_view bytes);
    // Appends one line (a "\n" is added) with a single write on an O_APPEND descriptor; the file is created 0600,
    // never through a link.
    virtual FileResult appendLine(const std::filesystem::path& path, std::string_view line);
    // Writes a file in place, creating it 0600 or emptying an existing regular file (user exports).
    virtual FileResult writeDirect(const std::filesystem::path& path, std::string_view bytes);
    // The same, piece by piece, so that a large file is never held whole: `next` appends the next
    // piece to the empty text it is given and answers whether more pieces follow.
    virtual FileResult writeDirectInPieces(const std::filesystem::path& path,
                                           const std::function<bool(std::string& piece)>& next);
    virtual FileResult rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Renames only when nothing exists at `to` (else EEXIST), with the kernel's no-replace flag. Some
    // file systems (FUSE mounts, NFS) refuse that flag with EINVAL, ENOSYS or EOPNOTSUPP.
    virtual FileResult renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
    // Gives the entry at `from` (a link itself, never its target) the second name `to`; never replaces
    // (EEXIST). Folders and file systems without hard links refuse it (EPERM, EOPNOTSUPP and the like).
    virtual FileResult link(const std::filesystem::path& from, const std::filesystem::path& to);
    // A move that never replaces anything at `to` (else EEXIST): the no-replace rename or, where the file
    // system refuses its flag, a second name followed by the removal of the first. When the first name
    // cannot be removed the second is taken back, so `from` is either moved or left as it was.
    // Where the file system refuses hard links as well (EPERM, ENOSYS, EOPNOTSUPP), the move is refused with
    // the link's error, unless `writers` is thisProcessOnly: then `to` is checked free (nameTaken: only a name
    // lstat finds missing is free; any other failure of lstat refuses the move with that error) and `from` is
    // renamed onto it. Precondition of that last way: no other process creates names in the folder between the
    // check and the rename (the caller holds the folder's lock), for a name taken meanwhile would be replaced.
    FileResult moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                             FolderWriters writers = FolderWriters::many);
    // Removes a file; a missing file is not an error.
    virtual FileResult remove(const std::filesystem::path& path);
    // Removes a folder and everything in it; a missing folder is not an error.
    virtual FileResult removeAll(const std::filesystem::path& path);
    // Removes a folder only while it is empty (else ENOTEMPTY, and it stays as it is); a missing folder is not an
    // error.
    virtual FileResult removeEmptyFolder(const std::filesystem::path& path);
    // Names (not paths) of the entries of a folder; a missing folder gives an error with notFound().
    virtual Result<std::vector<std::string>, FileError> list(const std::filesystem::path& dir) const;
    // Whether anything has the name `path`, by lstat: a link counts, dangling or not. Only a name lstat finds
    // missing (ENOENT) is free; any other failure (EIO, ESTALE, EINTR on network and FUSE mounts) tells nothing
    // and is given as "cannot inspect <path>: ...".
    virtual Result<bool, FileError> nameTaken(const std::filesystem::path& path) const;
    // Whether the name `path` itself (a link never followed) is a regular file of the user this process runs as; a
    // link, a folder or another user's file is not. A missing name gives an error with notFound().
    virtual Result<bool, FileError> ownRegularFile(const std::filesystem::path& path) const;
    // nameTaken for callers to whom a name that cannot be inspected is as good as a missing one: never where
    // "missing" lets something be replaced.
    bool exists(const std::filesystem::path& path) const;

    // The process-wide real file system.
    static FileSystem& real();
};

// Whether a read failed for what the file is (too large, a folder, not a regular file) rather than for
// a fault that may pass (EIO and the like): such a file can never be read as it stands.
bool refusedForWhatItIs(const FileError& error);
// Why such a file was refused, for a line naming it: "a folder where a file should be", "not a regular
// file" or "larger than the read limit".
std::string_view refusalReason(const FileError& error);

// Whether `name` is one a temporary made beside `form.beside` gets (removeLeftoverTemporaries takes only such names).
bool namedAsLeftover(std::string_view name, const LeftoverForm& form);

// Where a write through `path` lands, resolved as the kernel resolves it for an open: the folder by its real place
// (links and ".." taken as the kernel takes them, never by name), then a link in the last component followed to where
// it points, its target taken against the real folder of the link, however many links follow (up to the kernel's
// bound, else ELOOP). The file itself need not exist; its folder must. Each link's target, taken as the kernel takes it,
// is added to `linksFollowed` when given, also when the walk ends in a failure (a link into a missing folder).
Result<std::filesystem::path, FileError> whereWritesLand(const std::filesystem::path& path,
                                                         std::vector<std::filesystem::path>* linksFollowed = nullptr);

}  // namespace ostrel
