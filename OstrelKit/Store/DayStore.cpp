#include "Store/DayStore.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "Foundation/Calendar.hpp"
#include "Foundation/Numbers.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

constexpr std::string_view jsonSuffix = ".json";

// A decimal integer with an optional leading "+"; nothing for anything else or out of range.
std::optional<int> parseDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The seconds a retention policy keeps; nothing for `forever`.
std::optional<double> retentionSpanS(RetentionPolicy policy) {
    switch (policy) {
        case RetentionPolicy::d30:
            return 30 * 86'400.0;
        case RetentionPolicy::d90:
            return 90 * 86'400.0;
        case RetentionPolicy::y1:
            return 365 * 86'400.0;
        case RetentionPolicy::forever:
            return std::nullopt;
    }
    return std::nullopt;
}

// A load in the CSV: the shortest text that reads back as the same number, always with a point
// and a digit after it ("15.0", "15.333333333333334"); empty when absent.
std::string csvKg(const std::optional<double>& kg) {
    return kg ? formatShortestDecimal(*kg) : std::string();
}

}  // namespace

DayStore::DayStore(fs::path directory, CalibrationStore& calibration, FileSystem& files)
    : directory_(std::move(directory)), calibration_(calibration), files_(files) {}

std::string DayStore::fileName(const DayKey& key) {
    return key.text() + std::string(jsonSuffix);
}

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

Result<std::optional<DayLedger>, StoreError> DayStore::loadLocked(const DayKey& key) {
    fs::path path = pathOf(key);
    auto text = files_.readFile(path, ReadLimit::recordBytes);
    if (!text) {
        if (text.error().notFound()) return std::optional<DayLedger>{};
        return failure(StoreError::readFailed());
    }
    auto ledger = DayLedger::decode(text.value());
    if (ledger) return std::optional<DayLedger>{std::move(ledger).value()};
    // Set the undecodable file aside so the day can be written afresh; failures here change nothing.
    fs::path aside = path;
    aside += corruptSuffix;
    (void)files_.remove(aside);
    (void)files_.rename(path, aside);
    return failure(StoreError::corrupted(false));
}

Result<DayLedger, StoreError> DayStore::save(const DayLedger& ledger) {
    std::lock_guard lock(mutex_);
    auto stored = loadLocked(ledger.date);
    if (stored) {
        if (stored.value() && stored.value()->rev > ledger.rev) return failure(StoreError::corrupted(true));
    } else if (stored.error().is<StoreError::ReadFailed>()) {
        // A day file that is there but cannot be read may hold newer data: never write over it.
        return failure(StoreError::writeFailed());
    }
    if (ledger.rev == std::numeric_limits<int>::max()) return failure(StoreError::writeFailed());
    DayLedger written = ledger;
    written.rev = ledger.rev + 1;
    auto text = written.encode();
    if (!text) return failure(StoreError::writeFailed());
    if (!files_.writeAtomically(pathOf(written.date), text.value())) return failure(StoreError::writeFailed());
    return written;
}

std::vector<DayLedger> DayStore::recent(int limit) {
    std::lock_guard lock(mutex_);
    return recentLocked(limit);
}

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
    if (limit <= 0) return ledgers;
    for (const auto& key : storedDaysLocked()) {
        if (ledgers.size() >= static_cast<std::size_t>(limit)) break;
        auto loaded = loadLocked(key);
        if (loaded && loaded.value()) ledgers.push_back(std::move(*loaded.value()));
    }
    return ledgers;
}

Result<int, StoreError> DayStore::applyRetention(RetentionPolicy policy, Instant now) {
    auto spanS = retentionSpanS(policy);
    if (!spanS) return 0;
    std::lock_guard lock(mutex_);
    Instant cutoff = addSeconds(now, -*spanS);
    auto names = files_.list(directory_);
    if (!names) {
        if (names.error().notFound()) return 0;
        return failure(StoreError::retentionFailed());
    }
    int removed = 0;
    for (const auto& name : names.value()) {
        if (!endsWith(name, jsonSuffix)) continue;
        auto key = dayKey(name);
        if (!key) continue;
        auto midnight = utcStartOfDayIfHeld(key->year, key->month, key->day);
        if (!midnight || *midnight >= cutoff) continue;
        if (!files_.remove(directory_ / name)) return failure(StoreError::retentionFailed());
        ++removed;
    }
    return removed;
}

Result<Unit, StoreError> DayStore::deleteAll() {
    std::lock_guard lock(mutex_);
    auto names = files_.list(directory_);
    if (!names && !names.error().notFound()) return failure(StoreError::writeFailed());
    if (names) {
        for (const auto& name : names.value()) {
            if (!endsWith(name, jsonSuffix) && !endsWith(name, corruptSuffix)) continue;
            if (!files_.remove(directory_ / name)) return failure(StoreError::writeFailed());
        }
    }
    return calibration_.clear();
}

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

Result<Unit, StoreError> DayStore::export_(ExportFormat format, const fs::path& url) {
    // A piece of the file holds whole days until it reaches this size.
    constexpr std::size_t pieceBytes = 256 * 1024;
    std::lock_guard lock(mutex_);
    const std::vector<DayKey> days = storedDaysLocked();
    const bool json = format == ExportFormat::json;
    std::size_t next = 0;
    bool started = false, anyDay = false, encodeFailed = false;
    auto written = files_.writeDirectInPieces(url, [&](std::string& piece) {
        if (!started) {
            piece += json ? std::string_view("[") : csvHeader;
            started = true;
        }
        while (next < days.size() && piece.size() < pieceBytes) {
            auto loaded = loadLocked(days[next++]);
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
    if (!written) return failure(StoreError::exportFailed());
    return Unit{};
}

}  // namespace ostrel
