#pragma once
#include <QObject>

class QMenu;

namespace ostrel {

// The key equivalents a menu shows beside its items, working in every window of the application and while the
// menu itself is open: a key that matches the shortcut of one of the menu's enabled items chooses that item, as a
// click on it does (an open menu closes first). While a modal dialog is open they do nothing and the dialog gets
// the key, as Qt's own shortcuts do in the windows a modal dialog blocks. The items are looked up at each key, so a
// menu rebuilt on every opening is followed. Keys are matched here rather than through Qt's shortcuts: those count
// only for a widget shown in a window, and the items of a context menu in no window never match, not even while
// the menu is open.
class MenuKeys final : public QObject {
    Q_OBJECT
public:
    // Watches the keys of the whole application for the items of `menu`, as long as the menu lives.
    explicit MenuKeys(QMenu& menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu& menu_;
};

}  // namespace ostrel
