#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ostrel {

class StyledLabel;

// A plain-text label in one font and colour, on one line.
QLabel* dashLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
// Plain text in one font and colour that wraps onto as many lines as its width needs, each line placed by
// `alignment`; it keeps the height of those lines.
StyledLabel* dashWrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr,
                               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The dashboard's rounded surfaces: a continuous rounded rectangle filled with one colour and, when asked, a 1-px
// border stroked inside its edge. Children are laid out by whatever layout the caller sets.
class DashSurface : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        std::optional<QColor> border;
        double radiusPx = 20;
        double opacity = 1.0;  // of the whole surface and its content
    };

    explicit DashSurface(const Look& look, QWidget* parent = nullptr);
    const Look& look() const { return look_; }

    // The card look of the dashboard: white, a subtle border, radius 20.
    static Look card();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

// The card surface with its content column inset by 16 on every edge and `spacingPx` between entries.
DashSurface* dashCard(double spacingPx, QWidget* parent = nullptr);

// A row or column layout set on `widget`, with the spacing and margins given.
QHBoxLayout* hboxOn(QWidget* widget, int spacingPx, const QMargins& margins = {});
QVBoxLayout* vboxOn(QWidget* widget, int spacingPx, const QMargins& margins = {});

// A figure and its unit side by side on one text baseline, `gapPx` apart. The unit is left out when absent.
QWidget* valueUnitRow(const QString& value, const QFont& valueFont, const QColor& valueColour,
                      const std::optional<QString>& unit, const QFont& unitFont, const QColor& unitColour, int gapPx,
                      QWidget* parent = nullptr);

}  // namespace ostrel
