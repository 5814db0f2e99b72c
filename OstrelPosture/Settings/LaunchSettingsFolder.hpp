#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace ostrel {

// The launch's private settings folder (0700): "ostrel-settings-<pid>-<six random letters or digits>" in the runtime
// folder (else the temporary one, where the random part keeps any other user from taking the name first). Every read
// of a settings file goes through a copy in it (readSettingsFile), so it is made at the first read of any launch, and
// a launch that leaves the user's settings file alone keeps its own settings in it (settingsStandIn). It goes as the
// process ends (removeLaunchSettingsFolder, a step of the ending, finishSettingsAtExit, and before the exits that skip
// it). A process that is killed leaves its folder behind; the pid in its name lets a later launch see that its owner is
// gone (sweepGoneLaunchFolders). Where no folder can be made, the path names a folder that does not exist.
std::filesystem::path launchSettingsFolder();

// Where a launch that leaves the user's settings file alone keeps its settings: "OstrelPosture.ini" in the launch's
// private settings folder. Every reader and writer of the launch shares the file, so what one stores the others read.
// Where no folder can be made, saves fail and the changes are held in memory.
std::filesystem::path settingsStandIn();

// Removes this process's private settings folder, if it made one, at once: as the process ends.
void removeLaunchSettingsFolder();

// The folder that holds the launches' private settings folders: $XDG_RUNTIME_DIR when it is an absolute path to a folder, else the
// temporary folder.
std::filesystem::path launchFoldersBase();

// The pid a launch's private settings folder's name holds: "ostrel-settings-" and a positive decimal number without leading zeros
// that fits a pid, then "-" and six letters or digits (or nothing, as earlier versions named them); nothing for any
// other name.
std::optional<pid_t> launchFolderOwner(std::string_view folderName);

// Removes the private settings folders in `base` whose launch is gone: only real folders (not links) owned by this user
// whose names launchFolderOwner reads, and only when no process has that pid now. A folder whose pid has been taken by
// another process stays until that one is gone too.
void sweepGoneLaunchFolders(const std::filesystem::path& base);

}  // namespace ostrel
