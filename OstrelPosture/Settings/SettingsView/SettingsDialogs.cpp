#include <QFileDialog>
#include <QMessageBox>

#include "Settings/SettingsView/SettingsContext.hpp"

namespace ostrel {

SettingsDialogs SettingsDialogs::modal() {
    return SettingsDialogs{
        .runSave = [](QFileDialog& dialog) { return dialog.exec(); },
        .runAlert = [](QMessageBox& box) { box.exec(); },
    };
}

}  // namespace ostrel
