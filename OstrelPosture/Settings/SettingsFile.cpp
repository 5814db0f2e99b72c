#include "Settings/SettingsFile.hpp"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"
#include "Foundation/SetAside.hpp"
#include "Settings/IniText.hpp"
#include "Settings/LaunchSettingsFolder.hpp"
#include "Settings/SettingsFolderLock.hpp"
#include "Settings/SettingsRewrite.hpp"
#include "Settings/SettingsSave.hpp"
#include "Settings/WriterCopySweep.hpp"

namespace ostrel {

namespace fs = std::filesystem;

// What the process holds of one settings file; every SettingsFile of the path shares it, under its mutex.
struct HeldSettings {
    std::mutex mutex;
    fs::path file;
    // As Qt read the file when it was last read or saved.
    QVariantMap read;
    // Stored since, not saved yet.
    QVariantMap added;
    std::set<QString> removed;
    // Stored only where the file has none: decided against the file as the save reads it, so that a value the file
    // holds by then (a slow writer's last part) is never replaced.
    struct WhereAbsent {
        QVariant value;
        // Whether a value the file holds counts as one; nothing: any value does.
        SettingsFile::CountsAsValue counts = nullptr;
        // Whether this value goes in over what `read` holds for `key`: where it holds none, or none that counts.
        bool goesIn(const QVariantMap& read, const QString& key) const {
            const auto stored = read.constFind(key);
            return stored == read.constEnd() || (counts && !counts(*stored));
        }
    };
    std::map<QString, WhereAbsent> whereAbsent;
    // Whether `read` is what the file held as `identity` says: false until a read succeeds.
    bool loaded = false;
    // The file as it was last read or saved; nothing when there was none.
    std::optional<FileIdentity> identity;
    // Its text then: an edit of the same size within one tick of a coarse file-system clock leaves the identity as it
    // was, but not the text.
    std::string text;
    // The file as last read holds lines Qt skipped, and no save has replaced it since.
    bool skipsLines = false;
    // No copy of that version has been kept yet: the next save keeps one of `text` first.
    bool uncopied = false;
    // The files another process had open for writing as a save replaced them, kept beside under a second name where
    // that process's later writes land (remembered in the process's record too, where it keeps one); removed again once
    // their writer has closed them without writing anything more (WriterCopySweep).
    std::vector<WriterCopy> keptForWriters;
    // The seam of the last store, through which a save that waits is tried again.
    FileSystem* files = nullptr;
    // A save waits to be tried again: another process's save held the folder's lock, another process was writing the
    // file, or the file had just been emptied by a writer that may still be at work.
    bool waiting = false;
    // What the save waits for, for the line at exit when it never lands.
    enum class WaitsFor { lock, writer, keptOpen, emptied } waitsFor = WaitsFor::lock;
    // Since when the save has waited for another process to close the file: said once it has lasted a while.
    std::optional<std::chrono::steady_clock::time_point> writerSince;
    // A try of the waiting save is due from the event loop.
    bool retryDue = false;
    // The file as it was when a save first had to wait for it (another process had it open for writing, or it had
    // just been emptied), and since when it has stayed so: a file that stays unchanged is not being rewritten, and a
    // save no longer waits for it once that has lasted a while (idleWriterAfter, rewritePause).
    struct Unchanged {
        std::optional<FileIdentity> identity;
        std::chrono::steady_clock::time_point since;
    };
    std::optional<Unchanged> unchanged;
};

namespace {

// Every settings file the process holds, by its absolute path.
struct HeldFiles {
    std::mutex mutex;
    std::map<fs::path, std::shared_ptr<HeldSettings>> byPath;
};

// Never destroyed: the saves tried at the process's very end reach them.
HeldFiles& heldFiles() {
    static auto* held = new HeldFiles;
    return *held;
}

std::shared_ptr<HeldSettings> heldFor(const fs::path& file) {
    HeldFiles& all = heldFiles();
    const std::lock_guard lock(all.mutex);
    auto& entry = all.byPath[fs::absolute(file).lexically_normal()];
    if (!entry) {
        entry = std::make_shared<HeldSettings>();
        entry->file = file;
    }
    return entry;
}

// Holds what Qt read as the file's settings.
void holdAsRead(HeldSettings& held, SettingsRead read, std::optional<FileIdentity> identity) {
    held.loaded = true;
    held.identity = identity;
    held.read = std::move(read.values);
    held.skipsLines = read.skipsLines;
    held.uncopied = read.skipsLines;
    held.text = std::move(read.text);
}

// Whether the file as it stands holds the text last read or saved: the same identity can hide a same-size edit made
// within one tick of the file system's clock. Where there was no file and is none, there is nothing to compare.
bool sameTextAsHeld(const HeldSettings& held, FileSystem& files) {
    if (!held.identity) return true;
    const auto bytes = files.readFile(held.file, ReadLimit::recordBytes);
    return bytes && bytes.value() == held.text;
}

// How the time a file has stayed unchanged is counted.
enum class UnchangedCount {
    // Since a save that waits first saw it so.
    watched,
    // That, or since its text last changed as the file system stamps it (every write does), whichever is longer, so
    // that a file long left alone is known as such at once.
    watchedOrStamped,
};

// How long the file has stayed as `identity` shows it, counted as `count` says.
std::chrono::nanoseconds unchangedFor(HeldSettings& held, const std::optional<FileIdentity>& identity,
                                      UnchangedCount count) {
    const auto now = std::chrono::steady_clock::now();
    if (!held.unchanged || held.unchanged->identity != identity) held.unchanged = HeldSettings::Unchanged{identity, now};
    const std::chrono::nanoseconds watched = now - held.unchanged->since;
    if (!identity || count == UnchangedCount::watched) return watched;
    const std::chrono::nanoseconds sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const std::chrono::nanoseconds stamped = sinceEpoch - std::chrono::nanoseconds(identity->modifiedNs);
    return std::max(watched, stamped);
}

// What a new read of the file came to.
struct ReadAgain {
    // Why it could not be read.
    std::optional<SettingsUnreadable> failed;
    // It has just been emptied, after it held settings: what is held stays for now.
    bool justEmptied = false;
    // Another process has it open for writing meanwhile: the emptied file is the middle of its rewrite.
    bool writerAtWork = false;
};

// Reads the file when nothing was read of it yet, or when it is not the one last read or saved (another process, or
// the user, changed it: its identity or its text differs), and holds what Qt read. A first read waits up to `settle`
// for another process's rewrite in place (readSettledSettings). A file that held settings and reads empty now may be in the middle of such a rewrite:
// what is held stays over it while another process has it open for writing, or, where the system cannot tell, until it
// has read empty for rewritePause.
ReadAgain readIfChanged(HeldSettings& held, FileSystem& files, std::chrono::milliseconds settle) {
    std::optional<FileIdentity> now = identityOf(held.file, files);
    if (held.loaded && now == held.identity && sameTextAsHeld(held, files)) return {};
    // Asked before the read: a writer that closes the file just after it was read empty is not taken for none.
    const FileWriters writers = held.loaded ? writersOf(held.file, files) : FileWriters::none;
    auto read = held.loaded ? readSettingsFile(held.file, files) : readSettledSettings(held.file, files, settle, &now);
    if (!read) return {.failed = read.error()};
    if (held.loaded && !held.read.isEmpty() && read.value().text.empty()) {
        // Emptied and open for writing is the middle of a rewrite however long it lasts: its writer's text, written
        // through that descriptor, would be lost with a file saved over it.
        if (writers == FileWriters::some || (writers == FileWriters::unknown &&
                                             unchangedFor(held, now, UnchangedCount::watchedOrStamped) < rewritePause))
            return {.failed = std::nullopt, .justEmptied = true, .writerAtWork = writers == FileWriters::some};
    }
    holdAsRead(held, std::move(read).value(), now);
    return {};
}

// On opening, so that a new opening sees what the file holds now. A file that cannot be read, or has just been
// emptied, leaves what is held as it is.
void readOnOpening(HeldSettings& held, FileSystem& files) {
    const auto read = readIfChanged(held, files, settleAtOpening);
    if (read.failed)
        saySettingsFault(held.file,
                         fmt::format("settings file {} cannot be {} — starting from defaults", held.file.string(),
                                     read.failed->status == QSettings::FormatError ? "parsed" : "read"));
}

QString keyText(const char* key) {
    return QString::fromUtf8(key);
}

}  // namespace

namespace {

// The faults said of each settings file, and the files none is said of: both live until the process ends, as saves
// tried at its exit may speak of them.
struct SaidFaults {
    std::mutex mutex;
    std::set<std::pair<fs::path, std::string>> said;
    std::set<fs::path> silenced;
};

SaidFaults& saidFaults() {
    static auto* said = new SaidFaults;
    return *said;
}

}  // namespace

void saySettingsFault(const fs::path& file, const std::string& line) {
    SaidFaults& faults = saidFaults();
    {
        const std::lock_guard lock(faults.mutex);
        if (faults.silenced.count(file) || !faults.said.emplace(file, line).second) return;
    }
    diagnose("OSTREL", line);
}

void silenceSettingsFaults(const fs::path& file) {
    SaidFaults& faults = saidFaults();
    const std::lock_guard lock(faults.mutex);
    faults.silenced.insert(file);
}

namespace {

// Every key of the INI file at `file` with its value, as Qt reads them, and whether Qt flagged lines it skipped.
Result<SettingsRead, SettingsUnreadable> parseWithQt(const fs::path& file, std::string text) {
    QSettings qt(QString::fromStdString(file.string()), QSettings::IniFormat);
    // Only this file: no system-wide or organisation-wide one behind it.
    qt.setFallbacksEnabled(false);
    SettingsRead read{.values = {}, .skipsLines = false, .text = std::move(text)};
    for (const QString& key : qt.allKeys()) read.values.insert(key, qt.value(key));
    // Qt reads the file at the first look into it, and only then knows whether it could. A file it flags is still
    // what it reads from it: a "#" comment, the usual one of INI files, is enough for the flag.
    switch (qt.status()) {
        case QSettings::NoError:
            return read;
        case QSettings::FormatError:
            if (read.values.isEmpty()) return failure(SettingsUnreadable{QSettings::FormatError, {}});
            read.skipsLines = true;
            return read;
        default:
            return failure(SettingsUnreadable{qt.status(), {}});
    }
}

// A name for a copy of a settings file that no file in this process has had: in the launch's private folder.
std::optional<fs::path> freshCopyName() {
    static std::atomic<unsigned> copies{0};
    const fs::path folder = launchSettingsFolder();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return folder / fmt::format("read-{}.ini", ++copies);
}

}  // namespace

Result<SettingsRead, SettingsUnreadable> readSettingsFile(const fs::path& file, FileSystem& files) {
    auto bytes = files.readFile(file, ReadLimit::recordBytes);
    if (!bytes) {
        if (bytes.error().notFound()) return SettingsRead{};
        return failure(SettingsUnreadable{QSettings::AccessError, std::strerror(bytes.error().code)});
    }
    // Qt keeps what it read of a file and reads it again only when its size or its time to the millisecond changed,
    // so a file rewritten at once with as many bytes would read as it was. A copy under a name of its own is read
    // afresh every time.
    if (const auto copy = freshCopyName(); copy && files.createExclusive(*copy, bytes.value())) {
        auto read = parseWithQt(*copy, std::move(bytes).value());
        (void)files.remove(*copy);
        return read;
    }
    return parseWithQt(file, std::move(bytes).value());
}

SettingsFile::SettingsFile(std::shared_ptr<HeldSettings> held, FileSystem& files)
    : held_(std::move(held)), files_(files) {
    const std::lock_guard lock(held_->mutex);
    readOnOpening(*held_, files_);
}

SettingsFile::~SettingsFile() {
    // A save that still waits is tried later through the real file system, which outlives every opening.
    const std::lock_guard lock(held_->mutex);
    if (held_->files == &files_) held_->files = &FileSystem::real();
}

QVariant SettingsFile::value(const char* key) const {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    if (held_->removed.count(name)) return {};
    if (auto added = held_->added.constFind(name); added != held_->added.constEnd()) return *added;
    const auto absent = held_->whereAbsent.find(name);
    if (absent != held_->whereAbsent.end() && absent->second.goesIn(held_->read, name)) return absent->second.value;
    return held_->read.value(name);
}

bool SettingsFile::contains(const char* key) const {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    if (held_->removed.count(name)) return false;
    return held_->added.contains(name) || held_->read.contains(name) || held_->whereAbsent.count(name);
}

bool SettingsFile::skipsLines() const {
    const std::lock_guard lock(held_->mutex);
    return held_->skipsLines;
}

void SettingsFile::store(const char* key, const QVariant& value) {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    held_->removed.erase(name);
    held_->added.insert(name, value);
    save();
}

void SettingsFile::storeWhereAbsent(const char* key, const QVariant& value, CountsAsValue counts) {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    held_->whereAbsent.insert_or_assign(name, HeldSettings::WhereAbsent{.value = value, .counts = counts});
    save();
}

void SettingsFile::remove(const char* key) {
    const QString name = keyText(key);
    const std::lock_guard lock(held_->mutex);
    held_->added.remove(name);
    held_->removed.insert(name);
    save();
}

const fs::path& SettingsFile::file() const {
    return held_->file;
}

namespace {

// Why the first save over a version with lines that are not settings keeps a copy of it, as the copy's line says it.
constexpr std::string_view notSettingsDropped =
    "it has lines that are not settings, such as comments and lines without \"=\", which a save drops";

// What keeps a save from going, as its line says it after the file's name.
void notSaved(const fs::path& file, std::string_view why) {
    saySettingsFault(file, fmt::format("settings file {} {} — changes last until the application quits", file.string(),
                                       why));
}

// What a try to save the held settings came to.
enum class SaveTry { saved, failed, waits };

// Whether a save may go over a file another process is at work on: while the program runs it waits for that process;
// its last try, as the program ends, keeps the file beside for it instead (keepForWriter).
enum class Moment { running, last };

// A save waits for another process that is writing the file: once that has lasted a while, one line says so.
void waitForWriter(HeldSettings& held) {
    const auto now = std::chrono::steady_clock::now();
    if (!held.writerSince) held.writerSince = now;
    if (now - *held.writerSince >= rewriteSaidAfter)
        saySettingsFault(held.file, fmt::format("settings file {} is being written by another process — changes are "
                                                "saved once that process has finished writing it",
                                                held.file.string()));
    held.waitsFor = HeldSettings::WaitsFor::writer;
}

// Before the save, so that the changes of this process are laid over what the file holds now. A file that changed and
// cannot be read is not saved over; one Qt reads nothing from goes aside as at launch, and the changes are saved without
// it. A file just emptied by a process that still has it open is waited for, but by the last try, which keeps it beside
// for its writer and saves what is held (`overEmptied`).
SaveTry readAgainBeforeSaving(HeldSettings& held, FileSystem& files, Moment moment, bool& overEmptied) {
    const bool loaded = held.loaded;
    // On the window's thread: a file never read yet is waited for no longer than a rewrite takes.
    const ReadAgain read = readIfChanged(held, files, rewritePause);
    overEmptied = read.justEmptied && read.writerAtWork && moment == Moment::last;
    if (read.justEmptied) {
        if (overEmptied) return SaveTry::saved;
        if (read.writerAtWork)
            waitForWriter(held);
        else
            held.waitsFor = HeldSettings::WaitsFor::emptied;
        return SaveTry::waits;
    }
    if (!read.failed) return SaveTry::saved;
    if (read.failed->status != QSettings::FormatError) {
        const std::string& reason = read.failed->reason;
        notSaved(held.file, fmt::format("{}cannot be read{}, so it is not saved over", loaded ? "changed and " : "",
                                        reason.empty() ? std::string() : fmt::format(" ({})", reason)));
        return SaveTry::failed;
    }
    auto copy = setAside(files, held.file, "the settings cannot be parsed");
    if (!copy) {
        notSaved(held.file, fmt::format("changed and can neither be parsed nor set aside ({}), so it is not saved over",
                                        copy.error().message));
        return SaveTry::failed;
    }
    holdAsRead(held, {}, std::nullopt);
    return SaveTry::saved;
}

// What another process is doing with the file, as far as the system tells.
enum class OtherWriter {
    // Nobody has it open for writing, or the system cannot tell.
    none,
    // A process has it open for writing and the file has changed within idleWriterAfter, as this process watched it: a
    // rewrite in place is under way.
    atWork,
    // A process has it open for writing but has left it unchanged a while: it may only have paused (a slow generator),
    // or keep it open without writing (a shell's `exec 3<>`, an editor).
    paused,
};

OtherWriter otherWriter(HeldSettings& held, FileSystem& files) {
    if (writersOf(held.file, files) != FileWriters::some) return OtherWriter::none;
    // Counted from this process's own look, never from the file's stamp: a writer's pause before this process came is
    // no pause of its own.
    if (unchangedFor(held, identityOf(held.file, files), UnchangedCount::watched) < idleWriterAfter)
        return OtherWriter::atWork;
    return OtherWriter::paused;
}

// Why the file is kept beside for its writer, as the copy's line says it.
constexpr std::string_view writerKeepsWriting =
    "another process has it open for writing: whatever it writes from now on lands in the copy, not in the settings "
    "saved over it";

// Before a save replaces the file that another process has open for writing, that file stays where its writer's later
// writes land: under a second name beside it, in its own folder (whereWritesLand: a settings path that is a link into
// another volume gets its copy there), once for each file, whichever save tries it, and remembered in the process's
// record before its name is made (keepWriterCopy). Where no second name can be given, or it cannot be remembered, the
// failure says why, and the save waits. Gives the copy made now; nothing where the file was kept before.
struct KeptNow {
    WriterCopy copy;
    // The file it is a copy of, as its line names it.
    fs::path of;
};
Result<std::optional<KeptNow>, FileError> keepForWriter(HeldSettings& held, FileSystem& files) {
    const auto landing = whereWritesLand(held.file);
    if (!landing) return failure(landing.error());
    const auto identity = files.identify(landing.value());
    if (!identity) return failure(identity.error());
    for (const WriterCopy& kept : held.keptForWriters)
        if (kept.is(identity.value())) return std::optional<KeptNow>();
    auto record = processWriterCopies();
    auto made = keepWriterCopy(files, landing.value(), record, [&](const fs::path& name) {
        return WriterCopy::of(name, held.file, identity.value(), held.text);
    });
    if (!made) return failure(made.error());
    held.keptForWriters.push_back(made.value());
    return std::optional(KeptNow{.copy = made.value(), .of = landing.value()});
}

// A save that failed after it kept the file beside for its writer takes the copy's name back while the copy is still a
// second name of the settings file (its replacement did not go through), and forgets it: no second name of the live
// file stays behind. Whether it was taken back.
bool takeBackKept(HeldSettings& held, FileSystem& files, const WriterCopy& kept) {
    const auto landing = whereWritesLand(held.file);
    if (!landing) return false;
    const auto taken = takeBackSecondName(files, kept.copy, landing.value());
    if (!taken || !taken.value()) return false;
    std::erase(held.keptForWriters, kept);
    if (auto record = processWriterCopies()) (void)record->forget(kept.copy);
    return true;
}

// The copies kept for writers of this file, as this process kept them and as the record remembers them, looked at
// again (sweepWriterCopies).
void releaseKeptForWriters(HeldSettings& held, FileSystem& files) {
    auto record = processWriterCopies();
    std::vector<WriterCopy> copies = held.keptForWriters;
    if (record) {
        if (const auto remembered = record->all()) {
            for (const WriterCopy& copy : remembered.value()) {
                const bool known = std::any_of(copies.begin(), copies.end(),
                                               [&](const WriterCopy& kept) { return kept.copy == copy.copy; });
                if (copy.settings == held.file && !known) copies.push_back(copy);
            }
        }
    }
    held.keptForWriters = sweepWriterCopies(files, copies, record);
}

// The held settings with the changes laid over them: a value stored only where the file has none goes in only where
// the file, as just read, has none.
QVariantMap withChanges(const HeldSettings& held) {
    QVariantMap whole = held.read;
    for (const auto& [key, absent] : held.whereAbsent)
        if (absent.goesIn(whole, key)) whole.insert(key, absent.value);
    for (const QString& key : held.removed) whole.remove(key);
    for (auto it = held.added.constBegin(); it != held.added.constEnd(); ++it) whole.insert(it.key(), it.value());
    return whole;
}

// Saves what is held with the changes laid over it, under the folder's lock, waiting for another process's save no
// longer than `patience`. A process at work on the file is waited for, but by the last try; one that keeps it open
// without changing it gets the file it has open kept beside (keepForWriter), and the save goes over it.
SaveTry saveHeld(HeldSettings& held, std::chrono::milliseconds patience, Moment moment = Moment::running) {
    FileSystem& files = *held.files;
    releaseKeptForWriters(held, files);
    if (moment == Moment::running && otherWriter(held, files) == OtherWriter::atWork) {
        waitForWriter(held);
        return SaveTry::waits;
    }
    // From the re-read to the rename, no other process's save comes between. A path whose landing cannot be found
    // holds nothing to lock; the save below names why it cannot be written.
    std::optional<SettingsFolderLock> folderLock;
    if (const auto landing = whereWritesLand(held.file)) {
        const fs::path folder = landing.value().parent_path();
        auto lock = SettingsFolderLock::take(folder, patience);
        if (!lock) {
            saySettingsFault(held.file, fmt::format("settings file {} waits until another process's save in {} ends — "
                                                    "changes are saved once it has",
                                                    held.file.string(), folder.string()));
            held.waitsFor = HeldSettings::WaitsFor::lock;
            return SaveTry::waits;
        }
        folderLock.emplace(std::move(lock).value());
    }
    bool overEmptied = false;
    if (const SaveTry read = readAgainBeforeSaving(held, files, moment, overEmptied); read != SaveTry::saved)
        return read;
    QVariantMap whole = withChanges(held);
    const std::string text = iniText(whole);
    // The save writes only what Qt read: before it replaces a version with lines that are not settings, and only
    // then, a copy of that version is kept, or it is not replaced.
    std::optional<FileError> copyRefused;
    std::optional<FileError> keepRefused;
    std::optional<KeptNow> keptNow;
    bool writerCame = false;
    // Just before the rename: a writer that opened the file since it was read would write into the file replaced.
    const FileSystem::BeforeReplacing beforeReplacing = [&]() -> FileResult {
        const OtherWriter writer = otherWriter(held, files);
        // A writer that closed the emptied file meanwhile has written its text, which this save never read.
        if ((writer == OtherWriter::atWork && moment == Moment::running) || (overEmptied && writer == OtherWriter::none)) {
            writerCame = true;
            return failure(errorFor(ETXTBSY, "cannot replace", held.file));
        }
        if (held.uncopied) {
            auto kept = keepCopy(files, held.file, held.text, notSettingsDropped);
            if (!kept) {
                copyRefused = kept.error();
                return failure(kept.error());
            }
            held.uncopied = false;
        }
        if (writer == OtherWriter::none) return Unit{};
        auto kept = keepForWriter(held, files);
        if (!kept) {
            keepRefused = kept.error();
            return failure(kept.error());
        }
        keptNow = kept.value();
        return Unit{};
    };
    const auto saved = saveSettingsText(held.file, text, files, beforeReplacing);
    // Named once it stands: a save that failed after it made the copy takes it back.
    if (keptNow && (saved || !takeBackKept(held, files, keptNow->copy)))
        sayKeptCopy(keptNow->of, keptNow->copy.copy, writerKeepsWriting);
    if (writerCame) {
        waitForWriter(held);
        return SaveTry::waits;
    }
    if (keepRefused) {
        saySettingsFault(held.file, fmt::format("settings file {} cannot be kept beside for another process that keeps "
                                                "it open for writing ({}) — changes are saved once that process has "
                                                "closed it",
                                                held.file.string(), keepRefused->message));
        held.waitsFor = HeldSettings::WaitsFor::keptOpen;
        return SaveTry::waits;
    }
    if (copyRefused) {
        notSaved(held.file, fmt::format("has lines that are not settings ({}) and no copy of it can be kept ({}), so it "
                                        "is not saved over",
                                        notSettingsLines, copyRefused->message));
        return SaveTry::failed;
    }
    if (!saved) {
        notSaved(held.file, fmt::format("cannot be written ({})", std::strerror(saved.error().code)));
        return SaveTry::failed;
    }
    held.read = std::move(whole);
    held.text = text;
    held.added.clear();
    held.removed.clear();
    held.whereAbsent.clear();
    held.skipsLines = false;
    held.unchanged.reset();
    held.writerSince.reset();
    // What this save wrote, not what the file holds by now: another process's write just after it is read at the next.
    held.identity = saved.value();
    return SaveTry::saved;
}

// How often a save that waits is tried again from the event loop.
constexpr std::chrono::milliseconds retryInterval{200};
// How long the last tries at exit go on, all of them together, while their saves wait for another process: bounded,
// so that a quit (a logout, SIGTERM) ends the program within two seconds.
constexpr std::chrono::milliseconds lastTryAtExit{1500};
// How often the last try at exit looks again while its save waits.
constexpr std::chrono::milliseconds lookAgainAtExit{20};

void tryAgainLater(const std::shared_ptr<HeldSettings>& held);

void tryAgain(const std::weak_ptr<HeldSettings>& weak) {
    const auto held = weak.lock();
    if (!held) return;
    const std::lock_guard lock(held->mutex);
    held->retryDue = false;
    if (!held->waiting) return;
    if (saveHeld(*held, std::chrono::milliseconds(0)) == SaveTry::waits) return tryAgainLater(held);
    held->waiting = false;
}

// Why a save that waited to the end did not land, as the line at exit says it.
std::string_view stillWaitingFor(HeldSettings::WaitsFor waitsFor) {
    switch (waitsFor) {
        case HeldSettings::WaitsFor::lock:
            return "another process's save had not ended";
        case HeldSettings::WaitsFor::writer:
            return "another process was still writing it";
        case HeldSettings::WaitsFor::keptOpen:
            return "another process still kept it open for writing, and it could not be kept beside for it";
        case HeldSettings::WaitsFor::emptied:
            return "another process had just emptied it and not written it again";
    }
    return {};
}

// Tries a save that waits again from the event loop until it lands, and once more at exit (saveWaitingSettings).
// Without an event loop the next store or the exit tries it.
void tryAgainLater(const std::shared_ptr<HeldSettings>& held) {
    held->waiting = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (held->retryDue || !app) return;
    held->retryDue = true;
    const std::weak_ptr<HeldSettings> weak = held;
    const auto arm = [weak] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QTimer::singleShot(retryInterval, app, [weak] { tryAgain(weak); });
    };
    // Timers run on the thread of the event loop.
    if (QThread::currentThread() == app->thread())
        arm();
    else
        QMetaObject::invokeMethod(app, arm, Qt::QueuedConnection);
}

}  // namespace

void saveWaitingSettings() {
    HeldFiles& all = heldFiles();
    const std::lock_guard lockAll(all.mutex);
    const auto deadline = std::chrono::steady_clock::now() + lastTryAtExit;
    for (const auto& [path, held] : all.byPath) {
        const std::lock_guard lock(held->mutex);
        if (held->waiting) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            SaveTry tried = saveHeld(*held, std::max(left, std::chrono::milliseconds(0)));
            while (tried == SaveTry::waits && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(lookAgainAtExit);
                tried = saveHeld(*held, std::chrono::milliseconds(0));
            }
            // A writer still at work on the file gets it kept beside, and the changes go over it.
            if (tried == SaveTry::waits && held->waitsFor == HeldSettings::WaitsFor::writer)
                tried = saveHeld(*held, std::chrono::milliseconds(0), Moment::last);
            held->waiting = tried == SaveTry::waits;
            if (tried == SaveTry::waits)
                saySettingsFault(held->file, fmt::format("settings file {} is not saved: {} as the application quit",
                                                         held->file.string(), stillWaitingFor(held->waitsFor)));
        }
        // The last look at the copies kept for writers: one whose writer has closed it without writing goes now.
        if (held->files) releaseKeptForWriters(*held, *held->files);
    }
}

void finishSettingsAtExit() {
    saveWaitingSettings();
    // Last: the saves above read the file through a copy in it.
    removeLaunchSettingsFolder();
}

void SettingsFile::save() {
    held_->files = &files_;
    if (saveHeld(*held_, std::chrono::milliseconds(0)) == SaveTry::waits) return tryAgainLater(held_);
    held_->waiting = false;
}

std::unique_ptr<SettingsFile> openSettingsFile(const fs::path& file, FileSystem& files) {
    return std::make_unique<SettingsFile>(heldFor(file), files);
}

std::unique_ptr<SettingsFile> openSettingsFile(const QString& file) {
    return openSettingsFile(fs::path(file.toStdString()));
}

}  // namespace ostrel
