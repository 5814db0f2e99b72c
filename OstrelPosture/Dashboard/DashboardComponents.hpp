#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "Dashboard/DashboardPresentation.hpp"
#include "Dashboard/DashboardWidgets.hpp"
#include "Domain/LoadModel.hpp"

namespace ostrel {

// The colour of a change: good brand, bad high load, neutral muted.
QColor deltaToneColor(DeltaTone tone);

// One figure with its label, unit and change against the day before, on the card surface.
class StatCard : public DashSurface {
    Q_OBJECT
public:
    struct Inputs {
        QString label;
        QString value;
        std::optional<QString> unit;
        std::optional<QString> delta;
        DeltaTone deltaTone = DeltaTone::neutral;
        bool operator==(const Inputs&) const = default;
    };

    explicit StatCard(const Inputs& inputs, QWidget* parent = nullptr);
    const Inputs& inputs() const { return inputs_; }

private:
    Inputs inputs_;
};

// A compact bar chart of loads, one bar per element (an absent element is a slot without data), with optional
// labels under its two ends. Bars are coloured by the fixed 12 and 20 kg bands.
class LoadSparkline : public QWidget {
    Q_OBJECT
public:
    static constexpr double barsHeightPx = 56;
    static constexpr double gapPx = 3;
    static constexpr double floorFraction = 0.16;
    static constexpr double emptyFraction = 0.12;
    static constexpr double barOpacity = 0.92;
    static constexpr double labelSpacingPx = 4;

    struct Bar {
        double heightFraction = 0;
        QColor fill;
        bool operator==(const Bar&) const = default;
    };

    LoadSparkline(std::vector<std::optional<double>> buckets, std::optional<QString> startLabel,
                  std::optional<QString> endLabel, double maxKg, double minKg, QWidget* parent = nullptr);

    // The height and fill of each bar.
    static std::vector<Bar> barsFor(const std::vector<std::optional<double>>& buckets, double maxKg, double minKg);
    // The band colour of a measured load, before the bars' opacity.
    static QColor bandColor(double kg);

    bool hasLabels() const { return startLabel_ || endLabel_; }
    // Where bar `index` is drawn inside the widget.
    QRectF barRect(std::size_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Bar> bars_;
    std::optional<QString> startLabel_;
    std::optional<QString> endLabel_;
};

// Four everyday objects in a row; the one whose weight band holds `kg` is highlighted in the load's colours.
class ObjectScaleStrip : public QWidget {
    Q_OBJECT
public:
    struct Item {
        std::string_view name;
        std::string_view icon;
        ReferenceObject object;
    };
    static constexpr std::array<Item, 4> items{{
        {"Bowling ball", "circle.fill", ReferenceObject::bowlingBall},
        {"Watermelon", "circle.grid.cross", ReferenceObject::watermelon},
        {"Water-cooler jug", "waterbottle", ReferenceObject::waterCoolerJug},
        {"7-year-old", "figure.child", ReferenceObject::sevenYearOld},
    }};
    static constexpr double otherOpacity = 0.35;

    struct ZoneColours {
        QColor strong;
        QColor soft;
    };
    // The load's colours, the same for every tile: under 12, under 20, else high.
    static ZoneColours zoneColours(double kg);

    explicit ObjectScaleStrip(double kg, QWidget* parent = nullptr);

    double kg() const { return kg_; }
    // The position of the highlighted tile in `items`.
    std::size_t currentIndex() const;

private:
    double kg_;
};

}  // namespace ostrel
