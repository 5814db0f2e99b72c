#include "Foundation/SetAside.hpp"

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

}  // namespace

std::optional<SetAsideName> parseSetAsideName(std::string_view fileName) {
    if (fileName.ends_with(setAsideSuffix))
        return SetAsideName{.original = fileName.substr(0, fileName.size() - setAsideSuffix.size()), .copy = 1};
    const std::size_t dash = fileName.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view copy = fileName.substr(0, dash);
    const std::string_view digits = fileName.substr(dash + 1);
    // from_chars would also take leading zeros, which setAside never writes.
    if (!copy.ends_with(setAsideSuffix) || digits.empty() || digits.front() == '0') return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number < 2) return std::nullopt;
    return SetAsideName{.original = copy.substr(0, copy.size() - setAsideSuffix.size()), .copy = number};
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

Result<std::optional<std::filesystem::path>, FileError> latestSetAsideCopy(const FileSystem& files,
                                                                           const std::filesystem::path& path) {
    auto names = files.list(path.parent_path());
    if (!names) {
        if (names.error().notFound()) return std::optional<std::filesystem::path>();
        return failure(names.error());
    }
    const std::string original = path.filename().string();
    std::optional<std::pair<int, std::string>> latest;
    for (const std::string& name : names.value()) {
        const auto parsed = parseSetAsideName(name);
        if (!parsed || parsed->original != original) continue;
        if (!latest || parsed->copy > latest->first) latest.emplace(parsed->copy, name);
    }
    if (!latest) return std::optional<std::filesystem::path>();
    return std::optional(path.parent_path() / latest->second);
}

}  // namespace ostrel
