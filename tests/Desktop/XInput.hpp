#pragma once
// Real input on the X desktop of scripts/with-desktop: clicks and keys synthesised by the X server (xdotool) as a
// mouse's and a keyboard's would be, so pointer grabs, window activation and focus happen as they do for a user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QStringList>

#include "WaitUntil.hpp"

namespace ostrel::test {

// Generous: a loaded two-core machine may take a while to map a window or start a process.
inline constexpr int patienceMs = 20000;

// Runs xdotool with `arguments` to its end. The event loop keeps turning while xdotool runs, so the events it causes
// are handled as they arrive.
inline void xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool.waitForStarted(patienceMs)) << "xdotool: " << xdotool.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, patienceMs));
    ASSERT_EQ(xdotool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// A click of `button` (1 left, 3 right) at a point of the screen. Two presses at one place within the double-click
// interval make a double click, which the tray reports as such and not as the click that toggles the popover; so each
// click here comes at least that long after the one before, in whichever test that one was.
inline void clickAt(const QPoint& point, int button = 1) {
    static QElapsedTimer sinceLastClick;
    if (sinceLastClick.isValid()) {
        ASSERT_TRUE(waitUntil([] { return sinceLastClick.elapsed() > QApplication::doubleClickInterval(); }));
    }
    xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
             QStringLiteral("click"), QString::number(button)});
    sinceLastClick.start();
}

}  // namespace ostrel::test
