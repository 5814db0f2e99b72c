#pragma once
#include <QSize>
#include <QString>

class QWidget;

namespace ostrel {

// An empty decorated window of a fixed content size, standing in for a window whose content is built later.
// With `fixtureAnchor` it sits at the screenshot place (x 200, y 140 below the first screen's top edge), else it is
// centred on the primary screen. It is shown, raised and activated, and deletes itself when closed.
QWidget* showPlaceholderWindow(const QString& title, QSize size, bool fixtureAnchor);

}  // namespace ostrel
