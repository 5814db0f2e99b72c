#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace ostrel {

// Where a launch that leaves the user's settings file alone keeps its settings: "OstrelPosture.ini" in a private
// folder (0700) of this process's own, "ostrel-settings-<pid>-<six random letters or digits>" in the runtime folder
// (else the temporary one, where the random part keeps any other user from taking the name first). The folder is
// made by the first call and goes on every exit the program controls: the return from main, exit(),
// and removeSettingsStandIn() before the exits that skip destructors. A process that is killed leaves its folder
// behind; the pid in its name lets a later launch see that its owner is gone (sweepGoneStandIns).
//
// Every reader and writer of the launch shares the file, so what one stores the others read. Where no folder can
// be made, the path lies in a folder that does not exist: saves fail and the changes are held in memory. Any launch
// reads its settings through copies in the same folder (readSettingsFile), so it is made at the first read.
std::filesystem::path settingsStandIn();

// Removes this process's stand-in folder, if it made one, at once: for the exits that skip destructors.
void removeSettingsStandIn();

// The folder that holds the stand-in folders: $XDG_RUNTIME_DIR when it is an absolute path to a folder, else the
// temporary folder.
std::filesystem::path standInBase();

// The pid a stand-in folder's name holds: "ostrel-settings-" and a positive decimal number without leading zeros
// that fits a pid, then "-" and six letters or digits (or nothing, as earlier versions named them); nothing for any
// other name.
std::optional<pid_t> standInOwner(std::string_view folderName);

// Removes the stand-in folders in `base` whose process is gone: only real folders (not links) owned by this user
// whose names standInOwner reads, and only when no process has that pid now. A folder whose pid has been taken by
// another process stays until that one is gone too.
void sweepGoneStandIns(const std::filesystem::path& base);

}  // namespace ostrel
