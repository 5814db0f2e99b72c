#pragma once
#include <QColor>
#include <QMargins>
#include <QPainter>
#include <QWidget>
#include <optional>

#include "DesignSystem/OstSpacing.hpp"

class QVBoxLayout;

namespace ostrel {

// A filled shape with continuous corners and, optionally, a 1-px border drawn inside its edge.
struct SurfaceStyle {
    QColor fill{};
    std::optional<QColor> stroke{};
    double strokeWidthPx = 1;
    double radiusPx = 0;
};

// Draws the surface over `rect`: the fill, then the stroke inside the edge. Every card, pill and banner draws its
// background through this.
void paintSurface(QPainter& painter, const QRectF& rect, const SurfaceStyle& surface);

// A container drawn as a surface, holding one content column inset by its padding.
class Card : public QWidget {
    Q_OBJECT
public:
    Card(const SurfaceStyle& surface, const QMargins& padding, QWidget* parent = nullptr);

    // The column the content goes into (spacing 0; callers add widgets or set the spacing).
    QVBoxLayout* content() const { return content_; }
    // Adds `widget` to the content column and returns it.
    QWidget* add(QWidget* widget);

    const SurfaceStyle& surface() const { return surface_; }
    void setSurface(const SurfaceStyle& surface);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SurfaceStyle surface_;
    QVBoxLayout* content_;
};

// A card whose ends are half-circles, whatever its size (pills, badges, the unload flash).
class Capsule : public Card {
    Q_OBJECT
public:
    Capsule(QColor fill, std::optional<QColor> stroke, const QMargins& padding, QWidget* parent = nullptr);
};

}  // namespace ostrel
