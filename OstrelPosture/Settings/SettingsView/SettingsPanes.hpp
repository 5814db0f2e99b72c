#pragma once

class QWidget;

namespace ostrel {

class SettingsView;

// The panes of the settings window, one per tab. Each is built when its tab is selected and starts its appear
// work in the building; it reads and writes the view's state and the settings model. A pane reads the view's
// context when it acts, and loads again what it loaded through the context when the context changes.
QWidget* makeGeneralPane(SettingsView& view);
QWidget* makeNudgesPane(SettingsView& view);
QWidget* makeCalibrationPane(SettingsView& view);
QWidget* makePrivacyPane(SettingsView& view);
QWidget* makeMcpPane(SettingsView& view);
QWidget* makeSubscriptionPane(SettingsView& view);

}  // namespace ostrel
