#include "MenuBar/MenuKeys.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include "DesignSystem/HeldKeys.hpp"

namespace ostrel {
namespace {

// A punctuation mark or digit typed with Shift: on layouts that put it on a shifted key (the comma on a Russian
// keyboard, the digits on a French one) Shift is how the character was typed, not part of the shortcut, and Qt's
// own shortcuts take Ctrl+Shift+, there as Ctrl+,. A letter is reported in capitals either way, so Shift stays
// part of it.
bool shiftTypedTheCharacter(const QKeyEvent& key) {
    if (!key.modifiers().testFlag(Qt::ShiftModifier) || key.key() >= Qt::Key_Escape) return false;
    const char32_t character = char32_t(key.key());
    return QChar::isPrint(character) && !QChar::isLetter(character) && !QChar::isSpace(character);
}

// The key combinations `key` may stand for, as Qt's own shortcuts read it: the keypad is not told apart.
QList<QKeySequence> pressedSequences(const QKeyEvent& key) {
    const QKeyCombination pressed = key.keyCombination();
    const Qt::KeyboardModifiers modifiers = pressed.keyboardModifiers() & ~Qt::KeypadModifier;
    QList<QKeySequence> sequences{QKeySequence(QKeyCombination(modifiers, pressed.key()))};
    if (shiftTypedTheCharacter(key))
        sequences.append(QKeySequence(QKeyCombination(modifiers & ~Qt::ShiftModifier, pressed.key())));
    return sequences;
}

// The enabled item of `menu` whose shortcut matches `pressed`, the key as reported before the key with Shift taken
// as typing.
QAction* chosenItem(const QMenu& menu, const QList<QKeySequence>& pressed) {
    for (const QKeySequence& sequence : pressed)
        for (QAction* item : menu.actions())
            if (item->isEnabled() && item->isVisible() && !item->shortcut().isEmpty() &&
                item->shortcut().matches(sequence) == QKeySequence::ExactMatch)
                return item;
    return nullptr;
}

}  // namespace

MenuKeys::MenuKeys(QMenu& menu) : QObject(&menu), menu_(menu) {
    QCoreApplication::instance()->installEventFilter(this);
    HeldKeys::shared();
}

bool MenuKeys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // A held key chooses once, also when its repeats arrive in the window that its press opened.
    if (HeldKeys::shared().repeats(key)) return false;
    // A modal dialog holds the keyboard until it is answered: a window opened over it would take no clicks, while
    // the keys went on to the dialog unseen. The dialog gets the key as any other. The open menu is a popup, not
    // modal, and keeps its keys.
    if (QApplication::activeModalWidget()) return false;
    QAction* item = chosenItem(menu_, pressedSequences(key));
    if (!item) return false;
    menu_.hide();
    item->trigger();
    return true;
}

}  // namespace ostrel
