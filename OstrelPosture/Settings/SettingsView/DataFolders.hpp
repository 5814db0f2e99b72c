#pragma once
#include <filesystem>
#include <optional>

namespace ostrel {

// Removes the local analytics log's folder, but only when `events` is the support folder's "events" entry and
// is a real folder, not a symbolic link; links inside it are removed, never followed. A missing folder counts as
// removed. A failure writes one diagnostic line and answers false.
bool removeEventsFolder(const std::filesystem::path& events, const std::optional<std::filesystem::path>& supportFolder);

// Shows `folder` in the desktop's file manager (FileManager1's ShowItems on the session bus, without waiting);
// when no file manager answers, opens the folder with the desktop's default handler.
void showInFiles(const std::filesystem::path& folder);

}  // namespace ostrel
