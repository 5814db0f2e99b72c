#pragma once
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace ostrel::test {

// Lays a widget out and paints it offscreen at device-pixel ratio 1, so pixel coordinates are logical pixels.
inline QImage grabWidget(QWidget& widget) {
    widget.ensurePolished();
    if (!widget.testAttribute(Qt::WA_WState_ExplicitShowHide) && widget.size().isEmpty()) widget.adjustSize();
    QCoreApplication::processEvents();
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

inline QColor pixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// True when two colours differ by at most `tolerance` in every channel (anti-aliasing and rounding).
inline bool colourNear(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The child named `name`; a missing one fails the test.
template <typename T = QWidget>
T* findNamed(const QObject& root, const QString& name) {
    T* found = root.findChild<T*>(name);
    if (!found) ADD_FAILURE() << "no child named " << name.toStdString();
    return found;
}

// Review images: written only when scripts/screens asks for them through OSTREL_SCREENS_DIR.
inline bool screensRequested() {
    const char* dir = std::getenv("OSTREL_SCREENS_DIR");
    return dir && *dir;
}

inline void writeScreen(const QImage& image, const std::string& name) {
    if (!screensRequested()) return;
    const QString dir = QString::fromLocal8Bit(std::getenv("OSTREL_SCREENS_DIR"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
    EXPECT_TRUE(image.save(path, "PNG")) << "cannot write " << path.toStdString();
}

inline void writeScreen(QWidget& widget, const std::string& name) {
    writeScreen(grabWidget(widget), name);
}

}  // namespace ostrel::test
