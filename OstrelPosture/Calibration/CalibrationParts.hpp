#pragma once
#include <QColor>
#include <QFont>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "DesignSystem/StyledLabel.hpp"

namespace ostrel {

class PreviewSession;

// Small pieces the onboarding pages, the stage panel and the recalibration guide share.
namespace CalibrationParts {

// A label over a text of the deck.
StyledLabel* text(std::string_view text, const QFont& font, const QColor& colour,
                  Qt::Alignment alignment = Qt::AlignHCenter, bool wraps = true);
// A page title: heavy sans at `sizePx`, tracked -0.02 of its size, strong text colour.
StyledLabel* heading(std::string_view text, double sizePx);
// A page lead: 13 px sans in stone 600, at most 410 px wide.
StyledLabel* lead(std::string_view text);
// Makes `canvas` a hold window's 620 x 540 sand canvas: a column whose first entry, the page area, is returned
// (inset 40 at the top, 48 at the sides, 16 at the bottom); the caller adds the footer under it.
QVBoxLayout* holdCanvas(QWidget& canvas);
// `colour` at `opacity`.
QColor faded(QColor colour, double opacity);

// `child` centred across the full width it is given; a wrapping text keeps its height-for-width that way, which a
// centre-aligned box-layout entry loses.
QWidget* centred(QWidget* child);
// A filled circle of `sidePx`.
QWidget* dot(const QColor& fill, double sidePx);
// The 1-px sand hairline along the top of a footer bar.
QWidget* hairline();

// Makes `window` the onboarding's or the guide's window: decorated, fixed 620 x 540, titled "Ostrel Posture",
// above other windows, centred on the primary screen (or with `fixtureAnchor` its content at the fixture windows'
// place). Showing it is the caller's.
void placeHoldWindow(QWidget& window, bool fixtureAnchor = false);
// placeHoldWindow, then shows, raises and activates it.
void showHoldWindow(QWidget& window, bool fixtureAnchor = false);
inline constexpr int windowWidthPx = 620;
inline constexpr int windowHeightPx = 540;

// The dark camera stage: a top-to-bottom gradient from stone 950 to a deep green, clipped to a rounded rectangle
// of radius 16. Its layout stacks every child over the whole area, each at its own alignment.
class DarkStage : public QWidget {
    Q_OBJECT
public:
    static constexpr double radiusPx = 16;
    explicit DarkStage(QWidget* parent = nullptr);
    // The height the stage asks for; a crowded page may give it down to three quarters of that.
    void setPreferredHeight(int heightPx);
    QSize sizeHint() const override;
    // Adds `child` over the stage at `alignment` (none: it fills the stage).
    void addLayer(QWidget* child, Qt::Alignment alignment = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int preferredHeightPx_ = 0;
};

// The pictures a stage shows other than the camera.
enum class StillPicture { noCamera, figureGuide, blank };
// Names the picture a stage shows: the camera through one preview session, or one of the still pictures.
using StagePicture = std::variant<const PreviewSession*, StillPicture>;

// The one picture a stage shows (the camera, the dashed figure, a notice), replaced only when a different one is
// asked for, so a page that follows its model keeps the picture it already shows.
class FillSlot : public QWidget {
    Q_OBJECT
public:
    explicit FillSlot(QWidget* parent = nullptr);
    // Shows what `make` builds for `picture`, at `alignment` (none: it fills the slot), unless that picture is
    // already shown.
    void showPicture(StagePicture picture, const std::function<QWidget*()>& make, Qt::Alignment alignment = {});
    QWidget* current() const { return current_; }

private:
    std::optional<StagePicture> shown_;
    QWidget* current_ = nullptr;
};

}  // namespace CalibrationParts
}  // namespace ostrel
