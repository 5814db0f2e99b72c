#pragma once
#include <QApplication>
#include <QLabel>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LabelTexts.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/SettingsView/SettingsView.hpp"
#include "TempDir.hpp"

namespace ostrel::test {

// A settings view over a settings file in a temporary folder, with the context the test fills in.
struct SettingsRig {
    SettingsRig() : settings(openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))) {}

    SettingsView& open(SettingsTab tab) {
        view = std::make_unique<SettingsView>(settings, tab, context);
        view->show();
        QApplication::processEvents();
        return *view;
    }
    // The stored text of a key, as the settings file holds it.
    std::string stored(const char* key) {
        auto reread = openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()));
        return reread->value(key).toString().toStdString();
    }

    TempDir dir;
    AppSettings settings;
    SettingsContext context;
    std::unique_ptr<SettingsView> view;
};

// The texts of the visible labels under `root`, in creation order.
inline std::vector<std::string> visibleTexts(const QWidget& root) {
    std::vector<std::string> texts;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        const QString text = labelText(*widget);
        if (widget->isVisibleTo(&root) && !text.isEmpty()) texts.push_back(text.toStdString());
    }
    return texts;
}

inline bool showsText(const QWidget& root, const std::string& text) {
    for (const std::string& shown : visibleTexts(root))
        if (shown == text) return true;
    return false;
}

}  // namespace ostrel::test
