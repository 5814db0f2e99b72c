#pragma once
#include <QObject>
#include <QWidget>

#include "DesignSystem/OpenWindows.hpp"
#include "Settings/SettingsView/SettingsContext.hpp"
#include "Settings/SettingsView/SettingsTab.hpp"

namespace ostrel {

class AppSettings;

// Opens settings windows. Every `show` builds a new window; earlier ones stay open until the user closes them
// and are freed then, or with the controller. The controller refers to the newest one only, and hands every open
// one the parts the application makes after it opened.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int widthPx = 720;
    static constexpr int heightPx = 470;

    explicit SettingsWindowController(QObject* parent = nullptr);

    // The newest window, while it is open.
    QWidget* window() const { return open_.newest(); }

    // A new fixed-size "Settings" window on `tab`, centred on the primary screen, or for a screenshot at (200, 140)
    // from the first screen's top-left and on top; shown, raised and activated, and kept as `window()`.
    void show(AppSettings& settings, SettingsTab tab, SettingsContext context, bool fixtureAnchor = false);

    // Every open settings window takes the engine's parts of `newer` (SettingsView::attach).
    void attach(const SettingsContext& newer);

    // Frees every open window now, before the settings and the engine's parts they show go.
    void freeOpenWindows() { open_.freeAll(); }

private:
    OpenWindows open_;
};

}  // namespace ostrel
