#pragma once
// Top-level windows that still exist, shown or not: a window its owner lost stays among them until it is freed.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace ostrel::test {

// The live top-level windows named `objectName`, once the deletions already asked for have run.
inline int liveTopLevelWindows(const QString& objectName) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) count += widget->objectName() == objectName;
    return count;
}

}  // namespace ostrel::test
