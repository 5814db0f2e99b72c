#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Files.hpp"
#include "Foundation/OstrelJSON.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

// A settings file that another process had open for writing as a save replaced it, kept beside under a second name
// where that process's later writes land (a kept copy). Remembered beyond the process that kept it: its writer may
// write into it, and close it, long after.
struct WriterCopy {
    // The copy, beside the file the settings path led to.
    std::filesystem::path copy;
    // The settings file it was kept for, as the program names it.
    std::filesystem::path settings;
    // The file the copy is: a name that leads elsewhere since is no longer this copy.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // What the save had read of it, told by its size and digest: a copy holding just that keeps nothing of the writer's.
    std::uint64_t readBytes = 0;
    std::string readSha256;
    // The user chose a keep period in the program since it was kept: whatever it holds, the choice stands.
    bool keepPeriodChosenSince = false;

    // The copy `copy` of `settings`, the file `identity` shows, kept when the save had read `textRead`.
    static WriterCopy of(std::filesystem::path copy, std::filesystem::path settings, const FileIdentity& identity,
                         std::string_view textRead);
    // Whether this entry of the record names a copy the program keeps, the only kind it acts on: a kept-copy name
    // (keptCopySuffix) of the file the settings path leads to, beside that file, named plainly (absolute, no "." or
    // ".." among its parts).
    enum class Standing {
        ours,
        // Any other name: a file of the user's, wherever it is, is never the program's to move or remove.
        notOurs,
        // Its name leads to the very file the settings path leads to: a save is between keeping it and replacing that
        // file, and it holds nothing the settings file does not.
        theSettingsFile,
    };
    // The error where it cannot be told now: the settings path leads nowhere (a link into a volume that is away).
    Result<Standing, FileError> standing(const FileSystem& files) const;
    // What the file named `at` holds, looked at as this copy; the error says why it cannot be looked at or read.
    enum class Holds {
        notOurs,          // `at` is a link, or no regular file of this user's: never this program's copy
        other,            // `at` leads to no file, or to another file than this copy
        held,             // `openForWriting` said a process has it open for writing: it is not read then
        onlyWhatWasRead,  // just what the save had read
        more,             // more, or other, than the save had read
    };
    // `openForWriting`, where given, is asked once `at` is known to be this copy and before it is read, so that a
    // writer that closed it before the question has its writes in what is read.
    Result<Holds, FileError> holdsAt(const FileSystem& files, const std::filesystem::path& at,
                                     const std::function<bool()>& openForWriting = {}) const;
    // Whether the copy, no longer under its name (Holds::other), is gone: the folder it was kept in is there, on the
    // volume the copy was kept on. Otherwise it is out of sight, not gone (the folder is missing, or is the empty mount
    // point of a volume that is away), and the error says so.
    FileResult seenGone(const FileSystem& files) const;
    // The folders beside the copy's name that a look moves it into out of reach (".tmp-<copy>.ostrel-" and six letters
    // or digits): while it is there, it counts as where it was.
    std::vector<std::filesystem::path> privateFolders(const FileSystem& files) const;
    // Whether `identity` is the file this copy is.
    bool is(const FileIdentity& identity) const;

    OstrelJSON::Json toJson() const;
    // Throws DecodeError for any other form.
    static WriterCopy fromJson(const OstrelJSON::Json& json);

    bool operator==(const WriterCopy&) const = default;
};

// What the program remembers of the copies it kept for writers, in its data folder. Every change reads the record,
// changes it and replaces it whole through the kit's writer, one change at a time in this process.
class WriterCopies {
public:
    static constexpr const char* fileName = "settings-writer-copies.json";

    explicit WriterCopies(const std::filesystem::path& support, FileSystem& files = FileSystem::real());

    // Every copy remembered, in the order they were kept; none where there is no record. A record that is there but
    // cannot be read or decoded is the error: a copy may be remembered there.
    Result<std::vector<WriterCopy>, FileError> all() const;
    // Remembers `copy`. Where a copy is remembered under its name already, that one stays remembered and EEXIST is the
    // error. A record that cannot be read is not replaced (its copies would be forgotten): that is the error.
    FileResult remember(const WriterCopy& copy);
    // Forgets the copy at `copy`; nothing where it is not remembered.
    FileResult forget(const std::filesystem::path& copy);
    // The user chose a keep period in the program: every copy remembered now lets deletion go.
    FileResult keepPeriodChosen();

    const std::filesystem::path& file() const { return file_; }

private:
    template <typename Change>
    FileResult change(Change&& change);

    std::filesystem::path file_;
    FileSystem& files_;
};

// Gives the file at `landing` a kept-copy name beside it for its writer (keepSecondName), as the copy `copyAt(name)`
// says, remembered in `record` where there is one before the name is made, and forgotten again where the name is not
// made: no ending of the process leaves a copy the record does not know. A name the record remembers for another copy
// is passed over as taken, and that copy stays remembered.
Result<WriterCopy, FileError> keepWriterCopy(FileSystem& files, const std::filesystem::path& landing,
                                             std::optional<WriterCopies>& record,
                                             const std::function<WriterCopy(const std::filesystem::path&)>& copyAt);

// A copy remembered that may hold what the save that kept it had not read.
struct CopyHoldingWrites {
    WriterCopy copy;
    // Why it cannot be looked at or read, where it cannot: it may hold anything.
    std::optional<FileError> unreadable;
    bool operator==(const CopyHoldingWrites&) const = default;
};
// The copies remembered that hold what the save that kept them had not read (their writer wrote on into them), and no
// keep period was chosen in the program since: one of them may hold the keep period the user meant. A copy that cannot
// be read counts as one, and so does one out of sight (WriterCopy::seenGone) or whose settings path leads nowhere now;
// one moved out of reach by a look counts as where it was; one gone, and an entry that names no copy of the program's
// (WriterCopy::standing), do not. The record's error where it cannot be read.
Result<std::vector<CopyHoldingWrites>, FileError> copiesHoldingWrites(const WriterCopies& copies,
                                                                      const FileSystem& files = FileSystem::real());
// The same of the copies already read from the record (WriterCopies::all).
Result<std::vector<CopyHoldingWrites>, FileError> copiesHoldingWrites(
    const Result<std::vector<WriterCopy>, FileError>& remembered, const FileSystem& files = FileSystem::real());

// The data folder where this process remembers the copies it keeps for writers; nothing until set (a process without
// one remembers them only while it runs). Set once, before the first save of the settings.
void rememberWriterCopiesIn(const std::filesystem::path& support);
std::optional<WriterCopies> processWriterCopies();

}  // namespace ostrel
