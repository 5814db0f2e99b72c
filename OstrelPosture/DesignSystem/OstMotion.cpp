/*
 * Builds each shared easing curve once and keeps the reduce-motion answer in one process-wide
 * atomic flag, which setReduceMotion writes and reduceMotion reads. readDesktopReduceMotion asks
 * gsettings for GNOME's animation setting and returns the answer without setting the flag itself.
 */
#include "DesignSystem/OstMotion.hpp"

#include <QPointF>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>

namespace ostrel {
namespace {

std::atomic<bool>& reduceMotionAnswer() {
    // Relaxed ordering is enough because only this bool is shared; no other data is published with
    // it.
    static std::atomic<bool> value{false};
    return value;
}

OstAnimation cubicBezier(QPointF c1, QPointF c2, double durationS) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The end point (1, 1) fixes the curve's span. Spring's control y of 1.56 overshoots past 1
    // before settling.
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

bool OstMotion::reduceMotion() {
    return reduceMotionAnswer().load(std::memory_order_relaxed);
}

void OstMotion::setReduceMotion(bool reduce) {
    reduceMotionAnswer().store(reduce, std::memory_order_relaxed);
}

bool OstMotion::readDesktopReduceMotion() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty()) return false;
    QProcess process;
    process.start(tool, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                         QStringLiteral("enable-animations")});
    // A one-second limit applies. A timeout, a crash or a non-zero exit all count as no reduction.
    if (!process.waitForFinished(1000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (process.state() != QProcess::NotRunning) {
            // The child is killed and waited for so the QProcess is not destroyed while it still
            // runs.
            process.kill();
            process.waitForFinished(1000);
        }
        return false;
    }
    return reduceMotionFromEnableAnimations(process.readAllStandardOutput().toStdString());
}

bool OstMotion::reduceMotionFromEnableAnimations(std::string_view gsettingsOutput) {
    // "false\n" trims to "false" and gives true, while "true\n" gives false. Any other text,
    // quoted or not, also gives false.
    while (!gsettingsOutput.empty() && (gsettingsOutput.back() == '\n' || gsettingsOutput.back() == ' '))
        gsettingsOutput.remove_suffix(1);
    return gsettingsOutput == "false";
}

}  // namespace ostrel
