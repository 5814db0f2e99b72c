/*
 * Keeps a JSON record, in the support folder, of the copies kept of a settings file, and judges
 * what each copy now holds. WriterCopy carries the copy's path, the settings path, its device and
 * inode, and the size and SHA-256 of what was read. standing checks the names against where
 * settings writes land, holdsAt compares identity and content, and holdsForRetention also looks in
 * private leftover folders. WriterCopies reads the record whole and rewrites it atomically under a
 * process-wide mutex through change, on which remember, forget and keepPeriodChosen are built.
 * copiesHoldingWrites lists copies without a chosen keep period that hold more than was read or
 * cannot be read.
 */
#include "Settings/WriterCopies.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>

#include <fmt/format.h>

#include "Foundation/SetAside.hpp"
#include "Foundation/Sha256.hpp"

namespace ostrel {

namespace fs = std::filesystem;
using OstrelJSON::Json;

namespace {

// Device and inode numbers take all 64 bits, past what a JSON number keeps exactly: they are written as decimal text.
std::string numberText(std::uint64_t number) {
    return fmt::format("{}", number);
}

std::uint64_t readNumberText(const OstrelJSON::ObjectReader& reader, std::string_view key) {
    const std::string text = reader.reqString(key);
    std::uint64_t number = 0;
    // The whole string must be parsed. "42" gives 42, while "42x", "" and "-1" are refused, and so
    // is a value above 2^64 - 1, which from_chars reports as out of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw OstrelJSON::DecodeError(reader.path(key) + ": not a decimal number");
    return number;
}

// One change of the record at a time in this process: each reads it, changes it and replaces it whole.
std::mutex& recordMutex() {
    // The mutex is allocated and never deleted, so it is still usable during static destruction.
    static auto* mutex = new std::mutex;
    return *mutex;
}

Result<std::vector<WriterCopy>, FileError> decodeRecord(const fs::path& file, std::string_view text) {
    auto decoded = OstrelJSON::decode<std::vector<WriterCopy>>(text, [](const Json& json) {
        const OstrelJSON::ObjectReader reader(json, "writer_copies");
        const Json& list = reader.require("copies");
        // The record must be an object with a "copies" array. Because fromJson throws on a bad
        // entry, one bad entry fails the whole record.
        if (!list.is_array()) throw OstrelJSON::DecodeError(reader.path("copies") + ": not an array");
        std::vector<WriterCopy> copies;
        for (const Json& entry : list) copies.push_back(WriterCopy::fromJson(entry));
        return copies;
    });
    // A decode failure becomes an EINVAL FileError naming the record file.
    if (!decoded) return failure(FileError{EINVAL, fmt::format("cannot decode {}: {}", file.string(), decoded.error().what())});
    return std::move(decoded).value();
}

}  // namespace

WriterCopy WriterCopy::of(fs::path copy, fs::path settings, const FileIdentity& identity, std::string_view textRead) {
    // The size and digest of the text as read are what holdsAt later compares against. A new copy
    // starts with no keep period chosen.
    return {.copy = std::move(copy),
            .settings = std::move(settings),
            .device = identity.device,
            .inode = identity.inode,
            .readBytes = textRead.size(),
            .readSha256 = sha256Hex(textRead),
            .keepPeriodChosenSince = false};
}

namespace {

// Whether `path` is named as the program names its files: absolute, with a file name at its end and no "." or ".."
// among its parts. A record whose paths take such turns names some other place than the one it seems to.
bool plainlyNamed(const fs::path& path) {
    // "/a/b/settings.json" passes. "relative/x", "/a/b/" (which has an empty file name) and
    // "/a/./b/x" all fail.
    if (!path.is_absolute() || path.filename().empty()) return false;
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == "." || part == ".."; });
}

}  // namespace

Result<WriterCopy::Standing, FileError> WriterCopy::standing(const FileSystem& files) const {
    // Names that are not plain are judged before anything on disk is touched.
    if (!plainlyNamed(copy) || !plainlyNamed(settings)) return Standing::notOurs;
    const auto landing = whereWritesLand(settings);
    if (!landing) return failure(landing.error());
    const std::string copyName = copy.filename().string();
    // The copy's name must parse as a kept-copy set-aside name of the landing file, and the copy
    // must sit in the same folder as the landing file.
    const auto name = parseSetAsideName(copyName, keptCopySuffix);
    if (!name || name->original != landing.value().filename().string() ||
        copy.parent_path() != landing.value().parent_path())
        return Standing::notOurs;
    const auto copyFile = files.identify(copy);
    const auto settingsFile = files.identify(landing.value());
    // When the copy and the landing file are the same file, the copy has become the settings file
    // itself. If either identify call fails, the result falls through to ours.
    if (copyFile && settingsFile && copyFile.value().sameFile(settingsFile.value())) return Standing::theSettingsFile;
    return Standing::ours;
}

Result<WriterCopy::Holds, FileError> WriterCopy::holdsAt(const FileSystem& files, const fs::path& at,
                                                         const std::function<bool()>& openForWriting) const {
    const auto own = files.ownRegularFile(at);
    if (!own) {
        // A missing file counts as other rather than as an error.
        if (own.error().notFound()) return Holds::other;
        return failure(own.error());
    }
    // The path exists but ownRegularFile reported it as not the program's own regular file.
    if (!own.value()) return Holds::notOurs;
    const auto identity = files.identify(at);
    if (!identity) {
        if (identity.error().notFound()) return Holds::other;
        return failure(identity.error());
    }
    // Some other file now sits under this name.
    if (!is(identity.value())) return Holds::other;
    // A file still open for writing is reported as held without being read. An empty callback
    // skips this check.
    if (openForWriting && openForWriting()) return Holds::held;
    const auto text = files.readFile(at, ReadLimit::recordBytes, Links::refuse);
    if (!text) return failure(text.error());
    // The size and the digest must both match. Same-length text with different bytes gives more.
    const bool onlyWhatWasRead = text.value().size() == readBytes && sha256Hex(text.value()) == readSha256;
    return onlyWhatWasRead ? Holds::onlyWhatWasRead : Holds::more;
}

FileResult WriterCopy::seenGone(const FileSystem& files) const {
    const fs::path folder = copy.parent_path();
    const auto there = files.identify(folder);
    if (!there) return failure(there.error());
    // Only the device is compared. A folder on another device is reported as gone, and the same
    // device gives success.
    if (there.value().device != device)
        return failure(
            FileError{ENOENT, fmt::format("the folder {} it was kept in is not on the volume it was kept on, "
                                          "which may be away",
                                          folder.string())});
    return Unit{};
}

std::vector<fs::path> WriterCopy::privateFolders(const FileSystem& files) const {
    std::vector<fs::path> folders;
    const auto names = files.list(copy.parent_path());
    // A folder that cannot be listed yields no private folders rather than an error.
    if (!names) return folders;
    const std::string copyName = copy.filename().string();
    for (const std::string& name : names.value())
        if (namedAsLeftover(name, {LeftoverForm::Kind::folder, copyName})) folders.push_back(copy.parent_path() / name);
    return folders;
}

bool WriterCopy::is(const FileIdentity& identity) const {
    // Identity compares the stored device and inode numbers only.
    return identity.sameFile(FileIdentity{.device = device, .inode = inode});
}

Json WriterCopy::toJson() const {
    return OstrelJSON::ObjectWriter()
        .field("copy", copy.string())
        .field("settings", settings.string())
        .field("device", numberText(device))
        .field("inode", numberText(inode))
        .field("readBytes", numberText(readBytes))
        .field("readSha256", readSha256)
        .field("keepPeriodChosenSince", keepPeriodChosenSince)
        .done();
}

WriterCopy WriterCopy::fromJson(const Json& json) {
    const OstrelJSON::ObjectReader reader(json, "writer_copy");
    WriterCopy copy{.copy = reader.reqString("copy"),
                    .settings = reader.reqString("settings"),
                    .device = readNumberText(reader, "device"),
                    .inode = readNumberText(reader, "inode"),
                    .readBytes = readNumberText(reader, "readBytes"),
                    .readSha256 = reader.reqString("readSha256"),
                    .keepPeriodChosenSince = reader.reqBool("keepPeriodChosenSince")};
    // An empty or relative copy path is refused here; standing later also checks both paths for
    // plain names.
    if (copy.copy.empty() || !copy.copy.is_absolute())
        throw OstrelJSON::DecodeError(reader.path("copy") + ": not an absolute path");
    return copy;
}

WriterCopies::WriterCopies(const fs::path& support, FileSystem& files) : file_(support / fileName), files_(files) {}

Result<std::vector<WriterCopy>, FileError> WriterCopies::all() const {
    const auto text = files_.readFile(file_, ReadLimit::recordBytes);
    if (!text) {
        // When no record exists yet, the result is an empty list, not an error.
        if (text.error().notFound()) return std::vector<WriterCopy>();
        return failure(text.error());
    }
    return decodeRecord(file_, text.value());
}

template <typename Change>
FileResult WriterCopies::change(Change&& change) {
    // The lock covers the read, the change and the write together, so two changes in this process
    // cannot lose each other's update.
    const std::lock_guard lock(recordMutex());
    auto copies = all();
    if (!copies) return failure(copies.error());
    // When the change reports nothing changed, nothing is written and the result is success.
    if (!change(copies.value())) return Unit{};
    Json list = Json::array();
    for (const WriterCopy& copy : copies.value()) list.push_back(copy.toJson());
    auto text = OstrelJSON::serialize(OstrelJSON::ObjectWriter().field("copies", std::move(list)).done());
    if (!text) return failure(FileError{EINVAL, fmt::format("cannot encode {}: {}", file_.string(), text.error().message)});
    // The support folder is created before the first write.
    if (auto made = files_.createDirectories(file_.parent_path()); !made) return made;
    // The file is replaced whole, so a reader sees either the old record or the new one.
    return files_.writeAtomically(file_, text.value());
}

FileResult WriterCopies::remember(const WriterCopy& copy) {
    bool known = false;
    FileResult changed = change([&](std::vector<WriterCopy>& copies) {
        // Duplicates are judged by the copy path alone.
        known =
            std::any_of(copies.begin(), copies.end(), [&](const WriterCopy& kept) { return kept.copy == copy.copy; });
        if (!known) copies.push_back(copy);
        return !known;
    });
    // A duplicate leaves the record unchanged and reports EEXIST, but only when the read itself
    // succeeded; a failed read is returned as it is.
    if (changed && known) return failure(errorFor(EEXIST, "cannot remember", copy.copy));
    return changed;
}

FileResult WriterCopies::forget(const fs::path& copy) {
    return change([&](std::vector<WriterCopy>& copies) {
        // Every entry with this path is erased. When none matches, nothing is written.
        return std::erase_if(copies, [&](const WriterCopy& known) { return known.copy == copy; }) > 0;
    });
}

FileResult WriterCopies::keepPeriodChosen() {
    return change([](std::vector<WriterCopy>& copies) {
        bool changed = false;
        for (WriterCopy& copy : copies) {
            // The check runs before the flag is set, so the record is rewritten only when at least
            // one entry flips. An empty list writes nothing.
            changed = changed || !copy.keepPeriodChosenSince;
            copy.keepPeriodChosenSince = true;
        }
        return changed;
    });
}

Result<WriterCopy, FileError> keepWriterCopy(FileSystem& files, const fs::path& landing,
                                             std::optional<WriterCopies>& record,
                                             const std::function<WriterCopy(const fs::path&)>& copyAt) {
    SecondNameSteps remembered;
    if (record) {
        // With a record, each candidate name is remembered before it is taken and forgotten if
        // naming does not happen. A failed forget is ignored. Without a record, the steps stay
        // empty.
        remembered.beforeNaming = [&](const fs::path& name) { return record->remember(copyAt(name)); };
        remembered.notNamed = [&](const fs::path& name) { (void)record->forget(name); };
    }
    const auto copy = keepSecondName(files, landing, landing, remembered);
    if (!copy) return failure(copy.error());
    // copyAt builds the returned WriterCopy for the name finally taken.
    return copyAt(copy.value());
}

namespace {

// What the copy holds for the retention's look: under its name, or where a look moved it out of reach (a removal under
// way, or cut short), which counts as where it was. One out of sight (seenGone) cannot be read.
Result<WriterCopy::Holds, FileError> holdsForRetention(const FileSystem& files, const WriterCopy& copy) {
    const auto standing = copy.standing(files);
    if (!standing) return failure(standing.error());
    // Only a copy whose standing is ours is looked at; any other standing counts as other.
    if (standing.value() != WriterCopy::Standing::ours) return WriterCopy::Holds::other;
    const auto holds = copy.holdsAt(files, copy.copy);
    // An error or any result other than other ends the look at once. Only other sends it on to the
    // private folders.
    if (!holds || holds.value() != WriterCopy::Holds::other) return holds;
    for (const fs::path& folder : copy.privateFolders(files)) {
        auto hidden = copy.holdsAt(files, folder / copy.copy.filename());
        // The first folder where the copy is found, or where the look fails, decides the result.
        if (!hidden || hidden.value() != WriterCopy::Holds::other) return hidden;
    }
    // When the copy was found nowhere, a folder now on another device turns into an error instead
    // of other.
    if (FileResult gone = copy.seenGone(files); !gone) return failure(gone.error());
    return holds;
}

}  // namespace

Result<std::vector<CopyHoldingWrites>, FileError> copiesHoldingWrites(const WriterCopies& copies,
                                                                      const FileSystem& files) {
    return copiesHoldingWrites(copies.all(), files);
}

Result<std::vector<CopyHoldingWrites>, FileError> copiesHoldingWrites(
    const Result<std::vector<WriterCopy>, FileError>& remembered, const FileSystem& files) {
    // When the record cannot be read, the whole listing fails.
    if (!remembered) return failure(remembered.error());
    std::vector<CopyHoldingWrites> holding;
    for (const WriterCopy& copy : remembered.value()) {
        // Copies whose keep period has been chosen are not checked again.
        if (copy.keepPeriodChosenSince) continue;
        const auto holds = holdsForRetention(files, copy);
        // A read error is recorded against its copy and the listing carries on. Of the results,
        // only more is listed; held, onlyWhatWasRead, notOurs and other are left out.
        if (!holds)
            holding.push_back({.copy = copy, .unreadable = holds.error()});
        else if (holds.value() == WriterCopy::Holds::more)
            holding.push_back({.copy = copy, .unreadable = std::nullopt});
    }
    return holding;
}

namespace {

// This holds the support folder chosen for the process, guarded by its own mutex.
struct ProcessRecord {
    std::mutex mutex;
    std::optional<fs::path> support;
};

// Never destroyed: saves at the process's very end still reach it.
ProcessRecord& processRecord() {
    static auto* record = new ProcessRecord;
    return *record;
}

}  // namespace

void rememberWriterCopiesIn(const fs::path& support) {
    ProcessRecord& record = processRecord();
    const std::lock_guard lock(record.mutex);
    // A later call replaces the earlier folder.
    record.support = support;
}

std::optional<WriterCopies> processWriterCopies() {
    ProcessRecord& record = processRecord();
    const std::lock_guard lock(record.mutex);
    // Before any rememberWriterCopiesIn call, there is no record to hand out.
    if (!record.support) return std::nullopt;
    // Each value returned here names the same record file, and all of them share the process-wide
    // record mutex.
    return WriterCopies(*record.support);
}

}  // namespace ostrel
