#pragma once
#include <QString>
#include <QStringList>

namespace ostrel {

// Whether a screen is the machine's own panel, told by its connector name (`QScreen::name()`): laptop panels
// hang on eDP, LVDS or DSI connectors; every other named connector is an external display. A screen without a
// name (a virtual or unknown output) counts as neither.
enum class DisplayKind { builtIn, external, unknown };

DisplayKind displayKind(const QString& connectorName);

struct DisplaysPresent {
    bool builtIn = false;
    bool external = false;
    bool operator==(const DisplaysPresent&) const = default;
};

// Which kinds of display are in use among the screens named. While the lid is closed a built-in panel counts as
// absent: some set-ups keep the panel's output enabled with the lid shut.
DisplaysPresent displaysPresent(const QStringList& connectorNames, bool lidClosed);

}  // namespace ostrel
