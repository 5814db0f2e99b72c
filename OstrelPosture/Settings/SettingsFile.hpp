#pragma once
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Foundation/Files.hpp"
#include "Foundation/Result.hpp"

namespace ostrel {

struct HeldSettings;

// The settings of one file as this process holds them, read through Qt and saved as every stored file is: by the
// kit's writer, never by Qt's save (which on this Qt commits a save whose write failed, emptying the file). Every
// SettingsFile of one path in the process shares what it holds, so what one stores the others read.
//
// What is held is what Qt read from the file when it was last read or saved, with the changes stored since. Each store
// saves all of it at once, under the lock of the file's folder (SettingsFolderLock), so that two processes storing at
// once lose nothing: a file that changed on disk since it was last read or saved is read again first, as Qt reads it,
// and the changes not saved yet are laid over it. A file is never replaced by what was held before it changed:
// - one that changed and cannot be read is not saved over; one from which Qt reads nothing is set aside as the launch
//   sets it aside, and the changes are saved without it;
// - whether it changed is told by its identity and its text: an edit of the same size within one tick of a coarse
//   file-system clock is read again too;
// - one that another process has open for writing may be in the middle of a rewrite in place (an editor truncates,
//   then writes): the save waits while that process changes it, and for one that held settings and reads empty, until
//   it holds text again; where the system cannot tell (SettingsRewrite), such a file waits until it holds text again,
//   or has stayed empty for a moment;
// - a save never replaces a file another process has open for writing without keeping that file beside under a second
//   name (a kept copy: ".kept", ".kept-2", ... beside the file the path leads to), where whatever its writer writes
//   later lands, with one line naming it; so a writer that has left the file unchanged for idleWriterAfter (it paused,
//   or keeps the file open without writing) no longer holds the save back, nor does one still at work as the process
//   ends. One copy for each file kept so, remembered in the process's record (WriterCopies) where it keeps one; a save
//   that fails after it made the copy takes the copy's name back. A copy whose writer has closed it without writing
//   anything more holds only what the save read, and goes at the next store, at the end or at a later launch
//   (WriterCopySweep); one that holds more stays, named by a line. Where no second name can be given or remembered,
//   the save waits as for a writer at work;
// - the save over a version with lines that are not settings (a "#" comment, a line without "=") keeps a copy of that
//   version beside it first, once the new file is whole and only then (keepCopy; never a second copy of the same
//   text), for those lines are not saved; where no copy can be made, it is not saved over.
// A store never waits for another process on the caller's thread (the window's): a save that finds the folder's lock
// held, or the file being written, waits, and is tried again from the event loop until it lands, and once more, for a
// bounded time, as the process ends (finishSettingsAtExit). A save that fails leaves the file whole and keeps the changes for the next store, and for the readers of the
// process until it quits. Each distinct fault is named once in an "OSTREL:" line with the reason.
class SettingsFile {
public:
    SettingsFile(std::shared_ptr<HeldSettings> held, FileSystem& files);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // The stored value of `key` as Qt reads it from the file ("section/key" outside [General]), or as this process
    // stored it; an invalid QVariant when there is none.
    QVariant value(const char* key) const;
    bool contains(const char* key) const;
    // Sets or removes one key and saves the file at once: a process that is killed later keeps it.
    void store(const char* key, const QVariant& value);
    // Whether a value the file holds for a key counts as one; one that does not is replaced as if there were none.
    using CountsAsValue = bool (*)(const QVariant& stored);
    // Stores `value` only where the file has no value for `key` (none that `counts`, when given): decided when the save
    // is made, against the file as that save reads it, so a value the file holds by then (one another process wrote
    // after this one read the file) is never replaced. Reads as stored while the file holds none.
    void storeWhereAbsent(const char* key, const QVariant& value, CountsAsValue counts = nullptr);
    void remove(const char* key);
    // Whether the file as last read holds lines that are not settings, which no save of this process has replaced yet: a value
    // the user meant to keep may be among them.
    bool skipsLines() const;

    // The file as it was named when opened (links not followed).
    const std::filesystem::path& file() const;

private:
    void save();

    std::shared_ptr<HeldSettings> held_;
    FileSystem& files_;
};

// The settings held for `file` in this process, read through Qt when nothing holds them yet, once no other process is
// rewriting it in place (readSettledSettings). A file Qt cannot read is named once in an "OSTREL:" line, and the
// settings start from defaults.
std::unique_ptr<SettingsFile> openSettingsFile(const std::filesystem::path& file,
                                               FileSystem& files = FileSystem::real());
std::unique_ptr<SettingsFile> openSettingsFile(const QString& file);

// A settings file as Qt reads it.
struct SettingsRead {
    // Every key with its value ("section/key" outside [General]).
    QVariantMap values;
    // Qt flagged lines it skipped (QSettings::FormatError) but read values from the rest.
    bool skipsLines = false;
    // The file's text as it was read.
    std::string text;
};

// Why a settings file cannot be read as settings.
struct SettingsUnreadable {
    // AccessError: it cannot be read at all; FormatError: Qt reads no value from it, and it is not empty.
    QSettings::Status status = QSettings::AccessError;
    // For AccessError, the system's reason when it gave one ("Permission denied").
    std::string reason;
};

// The settings file at `file` as Qt reads it. No file is no settings. A file Qt flags but reads values from is read as
// Qt reads it; only one it reads nothing from, or cannot read, is an error.
Result<SettingsRead, SettingsUnreadable> readSettingsFile(const std::filesystem::path& file,
                                                          FileSystem& files = FileSystem::real());

// The settings' part of the process's ending, run while everything it uses still stands: after the event loop has
// returned and before main returns (a process without an event loop runs it too), never from a static's destructor.
// The saves still waiting get a last try (saveWaitingSettings), then the launch's private settings folder goes. A
// process that ends without it (killed, _exit) keeps what it saved before.
void finishSettingsAtExit();
// The last try of the saves still waiting, each waiting a bounded time for another process's save, for a writer at work
// on the file to be done with it and for a file just emptied to be written; a writer still at work then gets the file
// it has open kept beside, and the save goes over it. One line names each save that does not land. Last, the copies
// kept for writers that have closed them without writing anything more go.
void saveWaitingSettings();

// Says `line` about the settings file `file` in one "OSTREL:" line, once per process for each distinct fault, whichever
// reader or writer meets it; nothing for a file whose faults are silenced.
void saySettingsFault(const std::filesystem::path& file, const std::string& line);
// Silences what would be said of `file`: the launch's stand-in speaks for the user's file, which has had its line.
void silenceSettingsFaults(const std::filesystem::path& file);

// What the lines of a settings file that hold no setting are, as the program's lines name them: Qt skips them, and a
// save, which writes only what Qt read, drops them.
inline constexpr std::string_view notSettingsLines = "comments, lines without \"=\"";

}  // namespace ostrel
