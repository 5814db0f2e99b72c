#include "Settings/WriterCopies.hpp"

#include <cerrno>
#include <charconv>
#include <mutex>

#include <fmt/format.h>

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
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw OstrelJSON::DecodeError(reader.path(key) + ": not a decimal number");
    return number;
}

// One change of the record at a time in this process: each reads it, changes it and replaces it whole.
std::mutex& recordMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

Result<std::vector<WriterCopy>, FileError> decodeRecord(const fs::path& file, std::string_view text) {
    auto decoded = OstrelJSON::decode<std::vector<WriterCopy>>(text, [](const Json& json) {
        const OstrelJSON::ObjectReader reader(json, "writer_copies");
        const Json& list = reader.require("copies");
        if (!list.is_array()) throw OstrelJSON::DecodeError(reader.path("copies") + ": not an array");
        std::vector<WriterCopy> copies;
        for (const Json& entry : list) copies.push_back(WriterCopy::fromJson(entry));
        return copies;
    });
    if (!decoded) return failure(FileError{EINVAL, fmt::format("cannot decode {}: {}", file.string(), decoded.error().what())});
    return std::move(decoded).value();
}

}  // namespace

WriterCopy WriterCopy::of(fs::path copy, fs::path settings, const FileIdentity& identity, std::string_view textRead) {
    return {.copy = std::move(copy),
            .settings = std::move(settings),
            .device = identity.device,
            .inode = identity.inode,
            .readBytes = textRead.size(),
            .readSha256 = sha256Hex(textRead),
            .keepPeriodChosenSince = false};
}

WriterCopy::Holds WriterCopy::holdsAt(const FileSystem& files, const fs::path& at,
                                     const std::function<bool()>& openForWriting) const {
    const auto identity = files.identify(at);
    if (!identity) return identity.error().notFound() ? Holds::other : Holds::unreadable;
    if (!is(identity.value())) return Holds::other;
    if (openForWriting && openForWriting()) return Holds::held;
    const auto text = files.readFile(at, ReadLimit::recordBytes, Links::refuse);
    if (!text) return Holds::unreadable;
    const bool onlyWhatWasRead = text.value().size() == readBytes && sha256Hex(text.value()) == readSha256;
    return onlyWhatWasRead ? Holds::onlyWhatWasRead : Holds::more;
}

bool WriterCopy::is(const FileIdentity& identity) const {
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
    if (copy.copy.empty() || !copy.copy.is_absolute())
        throw OstrelJSON::DecodeError(reader.path("copy") + ": not an absolute path");
    return copy;
}

WriterCopies::WriterCopies(const fs::path& support, FileSystem& files) : file_(support / fileName), files_(files) {}

Result<std::vector<WriterCopy>, FileError> WriterCopies::all() const {
    const auto text = files_.readFile(file_, ReadLimit::recordBytes);
    if (!text) {
        if (text.error().notFound()) return std::vector<WriterCopy>();
        return failure(text.error());
    }
    return decodeRecord(file_, text.value());
}

template <typename Change>
FileResult WriterCopies::change(Change&& change) {
    const std::lock_guard lock(recordMutex());
    auto copies = all();
    if (!copies) return failure(copies.error());
    if (!change(copies.value())) return Unit{};
    Json list = Json::array();
    for (const WriterCopy& copy : copies.value()) list.push_back(copy.toJson());
    auto text = OstrelJSON::serialize(OstrelJSON::ObjectWriter().field("copies", std::move(list)).done());
    if (!text) return failure(FileError{EINVAL, fmt::format("cannot encode {}: {}", file_.string(), text.error().message)});
    if (auto made = files_.createDirectories(file_.parent_path()); !made) return made;
    return files_.writeAtomically(file_, text.value());
}

FileResult WriterCopies::remember(const WriterCopy& copy) {
    return change([&](std::vector<WriterCopy>& copies) {
        std::erase_if(copies, [&](const WriterCopy& known) { return known.copy == copy.copy; });
        copies.push_back(copy);
        return true;
    });
}

FileResult WriterCopies::forget(const fs::path& copy) {
    return change([&](std::vector<WriterCopy>& copies) {
        return std::erase_if(copies, [&](const WriterCopy& known) { return known.copy == copy; }) > 0;
    });
}

FileResult WriterCopies::keepPeriodChosen() {
    return change([](std::vector<WriterCopy>& copies) {
        bool changed = false;
        for (WriterCopy& copy : copies) {
            changed = changed || !copy.keepPeriodChosenSince;
            copy.keepPeriodChosenSince = true;
        }
        return changed;
    });
}

Result<std::vector<WriterCopy>, FileError> copiesHoldingWrites(const WriterCopies& copies, const FileSystem& files) {
    return copiesHoldingWrites(copies.all(), files);
}

Result<std::vector<WriterCopy>, FileError> copiesHoldingWrites(
    const Result<std::vector<WriterCopy>, FileError>& remembered, const FileSystem& files) {
    if (!remembered) return failure(remembered.error());
    std::vector<WriterCopy> holding;
    for (const WriterCopy& copy : remembered.value()) {
        if (copy.keepPeriodChosenSince) continue;
        // Gone, or something else by now, holds nothing; a copy that cannot be looked at may still hold more.
        const WriterCopy::Holds holds = copy.holdsAt(files, copy.copy);
        if (holds == WriterCopy::Holds::unreadable || holds == WriterCopy::Holds::more) holding.push_back(copy);
    }
    return holding;
}

namespace {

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
    record.support = support;
}

std::optional<WriterCopies> processWriterCopies() {
    ProcessRecord& record = processRecord();
    const std::lock_guard lock(record.mutex);
    if (!record.support) return std::nullopt;
    return WriterCopies(*record.support);
}

}  // namespace ostrel
