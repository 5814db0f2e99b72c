#include "DesignSystem/OstMotion.hpp"

#include <QPointF>

namespace ostrel {
namespace {

OstAnimation cubicBezier(QPointF c1, QPointF c2, double durationS) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1.0, 1.0));
    return {curve, durationS};
}

}  // namespace

const OstAnimation& OstMotion::easeOut() {
    static const OstAnimation animation = cubicBezier({0.22, 1.0}, {0.36, 1.0}, slow);
    return animation;
}

const OstAnimation& OstMotion::easeInOut() {
    static const OstAnimation animation = cubicBezier({0.65, 0.0}, {0.35, 1.0}, base);
    return animation;
}

const OstAnimation& OstMotion::spring() {
    static const OstAnimation animation = cubicBezier({0.34, 1.56}, {0.64, 1.0}, slower);
    return animation;
}

}  // namespace ostrel
