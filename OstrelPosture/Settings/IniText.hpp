#pragma once
#include <QVariantMap>
#include <string>

namespace ostrel {

// The text of a settings file in Qt's INI form for `settings` (keys as Qt's settings name them, "section/key" for
// keys outside [General]): byte for byte what Qt's own save writes for the same keys and values, so that a file saved
// here reads back through Qt exactly as before. Sections come [General] first, then the others by name; keys by name.
// With no settings at all, the "[General]" line alone, so that a file with no settings is not an empty one.
std::string iniText(const QVariantMap& settings);

}  // namespace ostrel
