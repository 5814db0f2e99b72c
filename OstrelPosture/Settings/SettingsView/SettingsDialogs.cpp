#include <QFileDialog>
#include <QMessageBox>

#include "DesignSystem/AnswerGuard.hpp"
#include "Settings/SettingsView/SettingsContext.hpp"

namespace ostrel {

SettingsDialogs SettingsDialogs::modal() {
    return SettingsDialogs{
        .runSave = [](QFileDialog& dialog) { return dialog.exec(); },
        .runAlert =
            [](QMessageBox& box) {
                // The window may come forward later, with the keyboard, in front of a user who asked for another
                // window: a key typed for that one must not delete everything.
                new AnswerGuard(box);
                box.exec();
            },
    };
}

}  // namespace ostrel
