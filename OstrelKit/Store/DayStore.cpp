/*
 * Keeps one JSON file per day in a folder, named after the day's key, and adds retention,
 * deletion, and CSV or JSON export on top. One mutex guards each public method, and the *Locked
 * helpers expect it to be held and call one another. A load tells three cases apart: a missing
 * file gives nothing, a broken file that can be set aside gives corrupted, and a file that must
 * stay gives readFailed. save refuses to write over a kept file or a later revision, and otherwise
 * writes the ledger with its revision raised by one.
 */
#include "Store/DayStore.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "Foundation/Calendar.hpp"
#include "Foundation/Diagnose.hpp"
#include "Foundation/Numbers.hpp"
#include "Foundation/SetAside.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

constexpr std::string_view jsonSuffix = ".json";

// A decimal integer with an optional leading "+"; nothing for anything else or out of range.
std::optional<int> parseDecimal(std::string_view text) {
    // The whole text must be consumed, so "12a" gives nothing, and overflow makes from_chars fail,
    // which also gives nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The seconds a retention policy keeps; nothing for `forever`.
std::optional<double> retentionSpanS(RetentionPolicy policy) {
    // A year is a flat 365 days, so d30 keeps 2,592,000 seconds if secondsPerDay is 86,400.
    switch (policy) {
        case RetentionPolicy::d30:
            return 30 * secondsPerDay;
        case RetentionPolicy::d90:
            return 90 * secondsPerDay;
        case RetentionPolicy::y1:
            return 365 * secondsPerDay;
        case RetentionPolicy::forever:
            return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

// The code combines the sto domain and the number, and none of these errors is fatal.
OstError storeError(int number, std::string_view messageKey) {
    return OstError{.code = OstError::makeCode(OstErrorDomain::sto, number),
                    .domain = OstErrorDomain::sto,
                    .messageKey = std::string(messageKey),
                    .fatal = false};
}

// The reportable errors of a save that failed, one per reason.
OstError unreadableKept() { return storeError(101, "store.day.unreadable"); }
OstError writeRefused() { return storeError(102, "store.day.write"); }
OstError revisionRefused() { return storeError(103, "store.day.revision"); }

// A load in the CSV: the shortest text that reads back as the same number, always with a point
// and a digit after it ("15.0", "15.333333333333334"); empty when absent.
std::string csvKg(const std::optional<double>& kg) {
    // An absent load leaves the field empty, so every row keeps the same number of commas.
    return kg ? formatShortestDecimal(*kg) : std::string();
}

}  // namespace

DayStore::DayStore(fs::path directory, CalibrationStore& calibration, FileSystem& files)
    : directory_(std::move(directory)), calibration_(calibration), files_(files) {}

std::string DayStore::fileName(const DayKey& key) {
    return key.text() + std::string(jsonSuffix);
}

// Every ".json" is removed wherever it appears, and the rest is split on "-" with empty pieces
// skipped. So "1-2-3.json" and "1--2-3.json" both give 1, 2 and 3. A fourth number rejects the
// name, and the values are not range-checked here.
std::optional<DayKey> DayStore::dayKey(std::string_view fileName) {
    std::string rest;
    for (std::size_t i = 0; i < fileName.size();) {
        if (fileName.substr(i, jsonSuffix.size()) == jsonSuffix) {
            i += jsonSuffix.size();
        } else {
            rest.push_back(fileName[i++]);
        }
    }
    std::vector<int> numbers;
    std::string_view remaining = rest;
    while (!remaining.empty()) {
        std::size_t dash = remaining.find('-');
        std::string_view piece = remaining.substr(0, dash);
        remaining = dash == std::string_view::npos ? std::string_view{} : remaining.substr(dash + 1);
        if (piece.empty()) continue;
        auto number = parseDecimal(piece);
        if (!number || numbers.size() == 3) return std::nullopt;
        numbers.push_back(*number);
    }
    if (numbers.size() != 3) return std::nullopt;
    return DayKey{numbers[0], numbers[1], numbers[2]};
}

Result<std::optional<DayLedger>, StoreError> DayStore::load(const DayKey& key) {
    std::lock_guard lock(mutex_);
    return loadLocked(key);
}

// keptBecause is optional and receives the reason only when the file has to stay.
Result<std::optional<DayLedger>, StoreError> DayStore::loadLocked(const DayKey& key, std::string* keptBecause) {
    fs::path path = pathOf(key);
    // A file that cannot be set aside stays, and readFailed keeps every save from writing over it.
    auto kept = [&](std::string reason) {
        if (keptBecause) *keptBecause = std::move(reason);
        return failure(StoreError::readFailed());
    };
    // Setting the file aside successfully reports corrupted(false); failing to do so gives
    // readFailed with the system error's text.
    auto setAsideOrKeep = [&](std::string_view why) -> Result<std::optional<DayLedger>, StoreError> {
        // Each copy keeps a name of its own: a second bad file of one day never replaces the first.
        auto movedAside = setAside(files_, path, why, writers_);
        if (!movedAside)
            return kept(fmt::format("its file is {} and cannot be set aside ({}), so it is kept", why,
                                    std::strerror(movedAside.error().code)));
        return failure(StoreError::corrupted(false));
    };
    // A missing file is a success with no ledger, not an error.
    auto text = files_.readFile(path, ReadLimit::recordBytes);
    if (!text) {
        if (text.error().notFound()) return std::optional<DayLedger>{};
        // Too large, a folder, a FIFO: no later read can succeed, so the day would be lost for good.
        // Anything else may pass, and the file may hold newer data: it stays.
        if (!refusedForWhatItIs(text.error())) return kept("its file cannot be read now and is kept");
        return setAsideOrKeep(refusalReason(text.error()));
    }
    auto ledger = DayLedger::decode(text.value());
    if (ledger) return std::optional<DayLedger>{std::move(ledger).value()};
    // Set the undecodable file aside so the day can be written afresh.
    return setAsideOrKeep("not a day file");
}

// The stored file is read under the same lock, so nothing can change between the revision check
// and the write.
Result<DayLedger, StoreError> DayStore::save(const DayLedger& ledger) {
    std::lock_guard lock(mutex_);
    std::string keptBecause;
    auto stored = loadLocked(ledger.date, &keptBecause);
    if (stored) {
        // Only a strictly later stored revision refuses the save. With 5 stored, an incoming 4 is
        // refused, while an incoming 5 is written as 6.
        if (stored.value() && stored.value()->rev > ledger.rev) {
            reportSaveFailure(ledger.date, revisionRefused(), "the stored day holds a later revision");
            return failure(StoreError::corrupted(true));
        }
    } else if (stored.error().is<StoreError::ReadFailed>()) {
        // A day file that is still there may hold newer data: never write over it.
        reportSaveFailure(ledger.date, unreadableKept(), keptBecause);
        return failure(StoreError::writeFailed());
    }
    auto writeFailed = [&](std::string_view why) {
        reportSaveFailure(ledger.date, writeRefused(), why);
        return failure(StoreError::writeFailed());
    };
    // This guard keeps rev + 1 from overflowing.
    if (ledger.rev == std::numeric_limits<int>::max()) return writeFailed("no higher revision");
    DayLedger written = ledger;
    written.rev = ledger.rev + 1;
    auto text = written.encode();
    if (!text) return writeFailed("not encodable");
    if (auto replaced = files_.writeAtomically(pathOf(written.date), text.value()); !replaced)
        return writeFailed(replaced.error().message);
    // The caller gets the written copy, so it holds the new revision for its next save.
    return written;
}

// These writers are passed to setAside when a bad day file is moved away.
void DayStore::setFolderWriters(FolderWriters writers) {
    std::lock_guard lock(mutex_);
    writers_ = writers;
}

void DayStore::setSaveFailureReporter(SaveFailureReporter reporter) {
    std::lock_guard lock(mutex_);
    reportSaveFailure_ = std::move(reporter);
}

// The reporter runs while the store's lock is held, because save calls this function under the
// lock.
void DayStore::reportSaveFailure(const DayKey& day, const OstError& error, std::string_view reason) {
    // A failing save is tried again every minute: one word per day and reason is enough.
    if (!reportedSaveFailures_.emplace(day, error.code).second) return;
    diagnose("OSTREL", fmt::format("day {} not saved: {} ({})", day.text(), reason, pathOf(day).string()));
    if (reportSaveFailure_) reportSaveFailure_(error);
}

std::vector<DayLedger> DayStore::recent(int limit) {
    std::lock_guard lock(mutex_);
    return recentLocked(limit);
}

// A folder that cannot be listed gives no days; the keys are sorted newest first.
std::vector<DayKey> DayStore::storedDaysLocked() {
    std::vector<DayKey> keys;
    auto names = files_.list(directory_);
    if (!names) return keys;
    for (const auto& name : names.value()) {
        if (!endsWith(name, jsonSuffix)) continue;
        if (auto key = dayKey(name)) keys.push_back(*key);
    }
    std::sort(keys.begin(), keys.end(), [](const DayKey& a, const DayKey& b) { return a > b; });
    return keys;
}

std::vector<DayLedger> DayStore::recentLocked(int limit) {
    std::vector<DayLedger> ledgers;
    // A limit of zero or less returns empty without listing the folder.
    if (limit <= 0) return ledgers;
    for (const auto& key : storedDaysLocked()) {
        if (ledgers.size() >= static_cast<std::size_t>(limit)) break;
        auto loaded = loadLocked(key);
        // Only loaded days count toward the limit. Missing or broken files are skipped, and
        // loading may set a broken file aside as it goes.
        if (loaded && loaded.value()) ledgers.push_back(std::move(*loaded.value()));
    }
    return ledgers;
}

// A day counts as past when its UTC midnight is before now minus the span; a day starting exactly
// at the cutoff stays. Names whose numbers do not form a real date are skipped.
Result<std::vector<DayStore::PastSpan>, StoreError> DayStore::pastSpanLocked(
    RetentionPolicy policy, Instant now, const std::optional<CivilDate>& keepBefore) {
    std::vector<PastSpan> past;
    auto spanS = retentionSpanS(policy);
    if (!spanS) return past;
    Instant cutoff = addSeconds(now, -*spanS);
    auto names = files_.list(directory_);
    if (!names) {
        // A missing folder means nothing is past, not a failure.
        if (names.error().notFound()) return past;
        return failure(StoreError::retentionFailed());
    }
    for (const auto& name : names.value()) {
        if (!endsWith(name, jsonSuffix)) continue;
        auto key = dayKey(name);
        if (!key) continue;
        auto midnight = utcStartOfDayIfHeld(key->year, key->month, key->day);
        if (!midnight || *midnight >= cutoff) continue;
        past.push_back({.name = name, .key = *key, .keptBefore = keepBefore && key->civil() < *keepBefore});
    }
    return past;
}

// Held-back days are only counted, and goOn is asked before each removal. A stop or a failed
// removal leaves every earlier removal done.
Result<DayStore::Pruned, StoreError> DayStore::applyRetention(RetentionPolicy policy, Instant now,
                                                              const RetentionLimits& limits) {
    std::lock_guard lock(mutex_);
    auto past = pastSpanLocked(policy, now, limits.keepBefore);
    if (!past) return failure(past.error());
    Pruned pruned;
    for (const PastSpan& day : past.value()) {
        if (day.keptBefore) {
            ++pruned.heldBack;
            continue;
        }
        if (limits.goOn && !limits.goOn()) {
            pruned.stopped = true;
            return pruned;
        }
        if (!files_.remove(directory_ / day.name)) return failure(StoreError::retentionFailed());
        ++pruned.removed;
    }
    return pruned;
}

// Uses the same selection as applyRetention, without removing anything.
Result<std::vector<DayKey>, StoreError> DayStore::daysRetentionWouldRemove(RetentionPolicy policy, Instant now,
                                                                           const std::optional<CivilDate>& keepBefore) {
    std::lock_guard lock(mutex_);
    auto past = pastSpanLocked(policy, now, keepBefore);
    if (!past) return failure(past.error());
    std::vector<DayKey> days;
    for (const PastSpan& day : past.value()) {
        if (!day.keptBefore) days.push_back(day.key);
    }
    return days;
}

Result<Unit, StoreError> DayStore::deleteAll() {
    std::lock_guard lock(mutex_);
    auto names = files_.list(directory_);
    // A missing folder is not an error; the calibration is still cleared.
    if (!names && !names.error().notFound()) return failure(StoreError::writeFailed());
    if (names) {
        for (const auto& name : names.value()) {
            const bool setAsideEntry = isSetAsideName(name);
            // Entries that are neither day files nor set-aside copies are left alone.
            if (!endsWith(name, jsonSuffix) && !setAsideEntry) continue;
            // A folder that stood where a day file should be was set aside whole: it goes whole.
            const auto removed = setAsideEntry ? files_.removeAll(directory_ / name) : files_.remove(directory_ / name);
            if (!removed) return failure(StoreError::writeFailed());
        }
    }
    return calibration_.clear();
}

bool DayStore::isSetAsideName(std::string_view fileName) {
    return parseSetAsideName(fileName).has_value();
}

// Each bucket line starts with a newline, so the header needs no trailing newline and the text
// ends without one.
void DayStore::appendCsvLines(std::string& text, const DayLedger& ledger) {
    const std::string day = ledger.date.text();
    for (const auto& bucket : ledger.buckets) {
        fmt::format_to(std::back_inserter(text), "\n{},{},{},{},{},{}", day, bucket.startMinuteOfDay,
                       csvKg(bucket.avgKg), csvKg(bucket.maxKg), rawValue(bucket.dominantState), bucket.samples);
    }
}

std::string DayStore::csvText(const std::vector<DayLedger>& ledgers) {
    std::string text(csvHeader);
    for (const auto& ledger : ledgers) appendCsvLines(text, ledger);
    return text;
}

// Days go out newest first. The callback is called repeatedly, returns true to be called again and
// false once the last day is in, and it checks the size limit only before each day, so a piece can
// exceed it by one day.
Result<Unit, StoreError> DayStore::export_(ExportFormat format, const fs::path& url) {
    // A piece of the file holds whole days until it reaches this size.
    constexpr std::size_t pieceBytes = 256 * 1024;
    std::lock_guard lock(mutex_);
    const std::vector<DayKey> days = storedDaysLocked();
    const bool json = format == ExportFormat::json;
    std::size_t next = 0;
    bool started = false, anyDay = false, encodeFailed = false;
    auto written = files_.writeDirectInPieces(url, [&](std::string& piece) {
        // The opening "[" or the CSV header goes only into the first piece.
        if (!started) {
            piece += json ? std::string_view("[") : csvHeader;
            started = true;
        }
        while (next < days.size() && piece.size() < pieceBytes) {
            auto loaded = loadLocked(days[next++]);
            // Missing or unreadable days are left out without failing the export.
            if (!loaded || !loaded.value()) continue;
            const DayLedger& ledger = *loaded.value();
            if (!json) {
                appendCsvLines(piece, ledger);
                continue;
            }
            auto encoded = ledger.encode();
            if (!encoded) {
                encodeFailed = true;
                return false;
            }
            // Commas go between days only, so an export with no days is "[]".
            if (anyDay) piece.push_back(',');
            piece += encoded.value();
            anyDay = true;
        }
        if (next < days.size()) return true;
        if (json) piece.push_back(']');
        return false;
    });
    if (encodeFailed) {
        // A file cut short is no export.
        (void)files_.remove(url);
        return failure(StoreError::exportFailed());
    }
    // Any other write failure is also an exportFailed.
    if (!written) return failure(StoreError::exportFailed());
    return Unit{};
}

}  // namespace ostrel
