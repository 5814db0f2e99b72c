#pragma once
#include <QImage>
#include <QSizeF>
#include <QWidget>
#include <optional>
#include <string>

namespace ostrel {

// The application's own images: the posture illustrations (a side view whose neck leans forward by 0, 5, 10, 15,
// 20 or 25 degrees) and the product mark.
struct OstAsset {
    // "pose_00" .. "pose_25" for the step nearest to the tilt (the tilt over 5 rounded half away from zero, clamped to
    // 0...25); a tilt that is not a finite number has no image.
    static std::optional<std::string> poseName(double tiltDeg);

    // That image drawn to fit `sizePx` (aspect kept, centred) on transparency; null when the tilt has none.
    static QImage pose(double tiltDeg, QSizeF sizePx, double devicePixelRatio = 1.0);

    // The product mark, "onboarding-logo": a square burst on the brand tile, drawn at `sidePx`.
    static constexpr const char* productMarkName = "onboarding-logo";
    static QImage productMark(double sidePx, double devicePixelRatio = 1.0);

    // The embedded image `name` drawn to fit `sizePx`; null when there is none.
    static QImage image(const std::string& name, QSizeF sizePx, double devicePixelRatio = 1.0);
};

// The product mark in a square of `sidePx` with continuous corners of `radiusPx`.
class ProductMarkView : public QWidget {
    Q_OBJECT
public:
    ProductMarkView(int sidePx, double radiusPx, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radiusPx_;
};

}  // namespace ostrel
