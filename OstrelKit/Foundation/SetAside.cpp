#include "Foundation/SetAside.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "Foundation/Diagnose.hpp"

namespace ostrel {

namespace {

// Enough for any folder a person keeps; past it the file stays where it is.
constexpr int maxSetAsideCopies = 1000;

// The copy number a name gives as a set-aside copy of `original`: 1 for the bare suffix, n for "-n" (n >= 2).
std::optional<int> copyNumber(std::string_view name, std::string_view original) {
    const auto parsed = parseSetAsideName(name);
    if (!parsed || parsed->original != original) return std::nullopt;
    if (parsed->number.empty()) return 1;
    if (parsed->number.starts_with('0')) return std::nullopt;
    int number = 0;
    const auto [end, error] =
        std::from_chars(parsed->number.data(), parsed->number.data() + parsed->number.size(), number);
    if (error != std::errc() || end != parsed->number.data() + parsed->number.size() || number < 2)
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<SetAsideName> parseSetAsideName(std::string_view fileName) {
    if (fileName.ends_with(setAsideSuffix))
        return SetAsideName{.original = fileName.substr(0, fileName.size() - setAsideSuffix.size()), .number = {}};
    const std::size_t dash = fileName.rfind('-');
    if (dash == std::string_view::npos || dash + 1 == fileName.size()) return std::nullopt;
    const std::string_view number = fileName.substr(dash + 1);
    const std::string_view copy = fileName.substr(0, dash);
    if (!copy.ends_with(setAsideSuffix) ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return SetAsideName{.original = copy.substr(0, copy.size() - setAsideSuffix.size()), .number = number};
}

Result<std::filesystem::path, FileError> setAside(FileSystem& files, const std::filesystem::path& path,
                                                  std::string_view why, FolderWriters writers) {
    FileResult moved = Unit{};
    for (int copy = 1; copy <= maxSetAsideCopies; ++copy) {
        std::filesystem::path aside = path;
        aside += setAsideSuffix;
        if (copy > 1) aside += fmt::format("-{}", copy);
        moved = files.moveNoReplace(path, aside, writers);
        if (moved) {
            diagnose("OSTREL", fmt::format("set aside {} as {} ({})", path.string(), aside.filename().string(), why));
            return aside;
        }
        if (moved.error().code != EEXIST) break;
    }
    return failure(moved.error());
}

std::optional<std::filesystem::path> latestSetAsideCopy(const FileSystem& files, const std::filesystem::path& path) {
    auto names = files.list(path.parent_path());
    if (!names) return std::nullopt;
    const std::string original = path.filename().string();
    std::optional<std::pair<int, std::string>> latest;
    for (const std::string& name : names.value()) {
        const auto number = copyNumber(name, original);
        if (number && (!latest || *number > latest->first)) latest.emplace(*number, name);
    }
    if (!latest) return std::nullopt;
    return path.parent_path() / latest->second;
}

}  // namespace ostrel
