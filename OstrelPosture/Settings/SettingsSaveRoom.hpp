#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/Files.hpp"

namespace ostrel {

// Where a save of Qt's through `file` lands: the file itself, or, when it is a link, the end of its chain of links,
// each target taken against its link's folder and tidied by name as Qt does. Nothing for a chain that does not end
// within Qt's bound.
std::optional<std::filesystem::path> saveTarget(const std::filesystem::path& file);

// What keeps the settings from being stored at a path, for the line that names the settings file.
struct Unstorable {
    // After the file's name: "cannot be stored: folder ... takes no new file (...)".
    std::string what;
    // What lets a later launch store them, after "resumes once".
    std::string resumesOnce;
};

// Whether a first save of the settings at `file` can go where it belongs, tried through `files` as the save itself
// would go, and undone: every folder of the path is there or can be made (a missing one is made, as on a fresh
// machine, but nothing behind a link: a link into a missing folder stands for a volume that is not mounted), the
// file is there or can be made where a link points, and its folders take what the save adds at once (Qt's lock
// file beside `file`, a temporary file beside the file it replaces). Nothing that was tried stays: what it made is
// removed again, whatever the answer. Nothing when the save can go.
std::optional<Unstorable> whyUnstorable(const std::filesystem::path& file, FileSystem& files);

}  // namespace ostrel
