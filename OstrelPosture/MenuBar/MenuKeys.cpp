#include "MenuBar/MenuKeys.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace ostrel {

MenuKeys::MenuKeys(QMenu& menu) : QObject(&menu), menu_(menu) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool MenuKeys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // A held key chooses once.
    if (key.isAutoRepeat()) return false;
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    for (QAction* item : menu_.actions()) {
        if (!item->isEnabled() || !item->isVisible() || item->shortcut().isEmpty()) continue;
        if (item->shortcut().matches(pressed) != QKeySequence::ExactMatch) continue;
        menu_.hide();
        item->trigger();
        return true;
    }
    return false;
}

}  // namespace ostrel
