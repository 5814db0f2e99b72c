#include "Settings/SettingsView/SettingsWindowController.hpp"

#include "App/PlaceholderWindow.hpp"

namespace ostrel {

SettingsWindowController::SettingsWindowController(QObject* parent) : QObject(parent) {}

void SettingsWindowController::show(AppSettings&, SettingsTab, SettingsContext, bool fixtureAnchor) {
    window_ = showPlaceholderWindow(QStringLiteral("Settings"), QSize(widthPx, heightPx), fixtureAnchor);
}

}  // namespace ostrel
