#pragma once
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace ostrel {

// The windows an owner opened, several at a time. A window frees itself when the user closes it (each is made with
// Qt::WA_DeleteOnClose); the rest go with their owner, or earlier when the owner frees them (before what they refer
// to goes), so none outlives the owner unowned. It offers the newest window, so that no controller records it twice.
class OpenWindows {
public:
    OpenWindows() = default;
    ~OpenWindows() { freeAll(); }
    OpenWindows(const OpenWindows&) = delete;
    OpenWindows& operator=(const OpenWindows&) = delete;

    // Remembers `window` until it is freed; it is the newest from now on.
    void add(QWidget& window) {
        std::erase_if(windows_, [](const QPointer<QWidget>& open) { return open.isNull(); });
        windows_.emplace_back(&window);
    }

    // The window added last, while it is open; nothing once it is freed, even if older ones are still open.
    QWidget* newest() const { return windows_.empty() ? nullptr : windows_.back().data(); }

    // The windows still open, oldest first.
    std::vector<QWidget*> live() const {
        std::vector<QWidget*> open;
        for (const QPointer<QWidget>& window : windows_)
            if (window) open.push_back(window.data());
        return open;
    }

    // Frees every window still open, at once.
    void freeAll() {
        for (const QPointer<QWidget>& window : std::exchange(windows_, {})) delete window.data();
    }

private:
    std::vector<QPointer<QWidget>> windows_;
};

}  // namespace ostrel
