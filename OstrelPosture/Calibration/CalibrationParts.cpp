/*
 * Builds the small widgets and window setup that the hold pages share: styled labels at fixed
 * sizes, centring and hairline boxes, a painted dot, and the placement of the fixed-size hold
 * window. DarkStage puts every child in one grid cell, so each layer covers the whole stage at its
 * own alignment, and it paints its own gradient. FillSlot keeps one child widget and replaces it
 * only when the picture asked for differs from the last one. That lets callers call showPicture on
 * every refresh without rebuilding the picture. The builders return new widgets with no parent;
 * the layout the caller adds them to takes ownership.
 */
#include "Calibration/CalibrationParts.hpp"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Foundation/Numbers.hpp"
#include "MenuBar/TrayPlacement.hpp"

namespace ostrel::CalibrationParts {

namespace {

class Dot : public QWidget {
public:
    Dot(const QColor& fill, double sidePx) : fill_(fill) {
        // Rounds before truncating, so a side of 5.6 px gives a 6 x 6 widget rather than 5 x 5.
        const int side = clampedTrunc<int>(std::round(sidePx));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        // The widget is square, so the ellipse over its whole rect is a circle.
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor fill_;
};

}  // namespace

StyledLabel* text(std::string_view text, const QFont& font, const QColor& colour, Qt::Alignment alignment, bool wraps) {
    auto* label =
        new StyledLabel(qstr(text), TextStyle{.font = font, .colour = colour, .alignment = alignment, .wraps = wraps});
    return label;
}

StyledLabel* heading(std::string_view title, double sizePx) {
    // The tracking scales with the size: a 24 px heading is tracked by -0.48 px.
    return text(title, OstFont::tracked(OstFont::sans(sizePx, QFont::ExtraBold), -0.02 * sizePx), OstColor::textStrong);
}

StyledLabel* lead(std::string_view body) {
    auto* label = text(body, OstFont::sans(13, QFont::Normal), OstColor::stone600);
    label->setMaximumWidth(410);
    return label;
}

QVBoxLayout* holdCanvas(QWidget& canvas) {
    canvas.setFixedSize(windowWidthPx, windowHeightPx);
    // Without auto-fill the palette's Window colour is never painted, and the sand background
    // would not show.
    canvas.setAutoFillBackground(true);
    QPalette palette = canvas.palette();
    palette.setColor(QPalette::Window, OstColor::sand25);
    canvas.setPalette(palette);
    auto* layout = new QVBoxLayout(&canvas);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* pageHost = new QWidget;
    auto* pageArea = new QVBoxLayout(pageHost);
    pageArea->setContentsMargins(48, 40, 48, 16);
    // Stretch 1 gives the page area all spare height, so a footer the caller adds afterwards sits
    // at the bottom at its natural height.
    layout->addWidget(pageHost, 1);
    return pageArea;
}

QColor faded(QColor colour, double opacity) {
    // Replaces any alpha the colour had rather than multiplying it: opacity 0.85 gives alpha 0.85
    // even on a half-transparent colour.
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QWidget* centred(QWidget* child) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Equal stretches on both sides hand the child the width it asks for and split the rest
    // evenly.
    layout->addStretch();
    layout->addWidget(child);
    layout->addStretch();
    return box;
}

QWidget* dot(const QColor& fill, double sidePx) {
    return new Dot(fill, sidePx);
}

QWidget* hairline() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, OstColor::sand150);
    line->setPalette(palette);
    return line;
}

void placeHoldWindow(QWidget& window, bool fixtureAnchor) {
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(QStringLiteral("Ostrel Posture"));
    window.setFixedSize(windowWidthPx, windowHeightPx);
    // The size is fixed first, so the fixture geometry and the centring below both work from the
    // final 620 x 540.
    if (fixtureAnchor) {
        // The screenshot place is the content's, as the fixture line reports it.
        window.setGeometry(fixtureWindowGeometry(window.size(), screenGeometries()));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        // The available geometry excludes panels and docks, so the window is centred on the usable
        // area. With no primary screen the window is left where it is.
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

void showHoldWindow(QWidget& window, bool fixtureAnchor) {
    placeHoldWindow(window, fixtureAnchor);
    // Placing comes before presenting, so the window first appears at its final place and size.
    presentWindow(window);
}

DarkStage::DarkStage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void DarkStage::setPreferredHeight(int heightPx) {
    preferredHeightPx_ = heightPx;
    // Integer arithmetic: a preferred height of 230 allows shrinking to 172.
    setMinimumHeight(heightPx * 3 / 4);
    setMaximumHeight(heightPx);
    updateGeometry();
}

QSize DarkStage::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    // Only the height is overridden, and only once a positive preferred height has been set; until
    // then the layout's own hint stands.
    return preferredHeightPx_ > 0 ? QSize(hint.width(), preferredHeightPx_) : hint;
}

void DarkStage::addLayer(QWidget* child, Qt::Alignment alignment) {
    // The layout is the QGridLayout made in the constructor. Every layer goes into cell (0, 0), so
    // the layers overlap instead of stacking.
    static_cast<QGridLayout*>(layout())->addWidget(child, 0, 0, alignment);
}

void DarkStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, OstColor::stone950);
    gradient.setColorAt(1, QColor::fromRgbF(0.08f, 0.13f, 0.10f));
    // Filling only the rounded path leaves the corners outside radius 16 unpainted.
    painter.fillPath(continuousRoundedPath(QRectF(rect()), radiusPx), gradient);
}

FillSlot::FillSlot(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void FillSlot::showPicture(StagePicture picture, const std::function<QWidget*()>& make, Qt::Alignment alignment) {
    // A variant compares equal when it holds the same PreviewSession pointer or the same still
    // picture. The optional starts empty, so the first call always builds.
    if (shown_ == picture) return;
    // Deleting null on the first call does nothing; deleting a widget also takes it out of the
    // layout before its replacement is added.
    delete current_;
    current_ = make();
    shown_ = picture;
    layout()->addWidget(current_);
    layout()->setAlignment(current_, alignment);
}

}  // namespace ostrel::CalibrationParts
