/*
 * Builds the one-time teaching card, works out where its frameless window goes on the first
 * screen, and keeps at most one such window at a time. show() drops any earlier card, then builds
 * a fresh view whose dismiss callback records the setting, clears the owner's pointer if it still
 * names that card, and drops the window. Placement is a pure function of the fitted size and the
 * first screen's geometry, so it can be computed without a window.
 */
#include "Onboarding/TeachingCardWindow.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "Calibration/CalibrationParts.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/Card.hpp"
#include "DesignSystem/FloatingWindow.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Settings/SettingsStore.hpp"

namespace ostrel {

TeachingCardView::TeachingCardView(std::function<void()> onDismiss, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("teaching-card"));
    setFixedWidth(widthPx);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(CalibrationParts::text(Copy::teachingKicker, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7),
                                             OstColor::textSubtle, Qt::AlignLeft, false));
    layout->addWidget(StyledLabel::withItalicRun(
        qstr(Copy::teachingTitleLead), qstr(Copy::teachingTitleEm),
        TextStyle{.font = OstFont::serif(23, QFont::Normal), .colour = OstColor::textStrong}, [] {
            QFont italic = OstFont::serif(23, QFont::Normal);
            italic.setItalic(true);
            return italic;
        }()));
    layout->addWidget(CalibrationParts::text(Copy::teachingBody, OstFont::bodySm(), OstColor::textBody, Qt::AlignLeft));
    auto* gotIt = new OstPrimaryButton(qstr(Copy::teachingGotIt));
    gotIt->setObjectName(QStringLiteral("teaching-got-it"));
    connect(gotIt, &QAbstractButton::clicked, this, std::move(onDismiss));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(gotIt);
    layout->addLayout(buttonRow);
}

void TeachingCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(
        painter, QRectF(rect()),
        SurfaceStyle{.fill = OstColor::surfacePage, .stroke = OstColor::borderSubtle, .radiusPx = cornerRadiusPx});
}

std::optional<QRect> TeachingCardPlacement::frame(QSize fitting, const std::optional<QRect>& firstAvailable,
                                                  const std::optional<QRect>& firstFull, bool fixtureAnchor) {
    // A fitting height under 50 means the layout has not run; for example, 20 high gives the 380 ×
    // 320 fallback.
    const QSize size = fitting.height() < minFittingHeightPx ? fallbackSize : fitting;
    if (fixtureAnchor) {
        if (!firstFull) return std::nullopt;
        // Anchored at the full screen's top-left plus (200, 140), ignoring the taskbar's area.
        return QRect(firstFull->topLeft() + QPoint(fixtureLeftPx, fixtureTopPx), size);
    }
    if (!firstAvailable) return std::nullopt;
    // For example, available area (0, 25, 1920 × 1055) and a 380-wide card give x = 1920 − 380 −
    // 16 = 1524 and y = 25 + 12 = 37.
    return QRect(QPoint(firstAvailable->x() + firstAvailable->width() - size.width() - insetRightPx,
                        firstAvailable->y() + insetTopPx),
                 size);
}

namespace {

// The card window is a top-level window of no parent: whoever drops it frees it. Later, since the card may be dropped
// from its own button's click.
void dropCard(QWidget* window) {
    if (!window) return;
    // Hidden at once so it leaves the screen now; deletion waits for the event loop.
    window->hide();
    window->deleteLater();
}

}  // namespace

TeachingCardWindow::TeachingCardWindow(QObject* parent) : TeachingCardWindow(openApplicationSettings, parent) {}

TeachingCardWindow::TeachingCardWindow(SettingsOpener openSettings, QObject* parent)
    : QObject(parent), openSettings_(std::move(openSettings)) {}

TeachingCardWindow::~TeachingCardWindow() {
    // Takes an open card with the owner; data() is null once the card has already been freed.
    delete window_.data();
}

void TeachingCardWindow::show(bool fixtureAnchor) {
    // Any earlier card goes first, so only one card is on screen.
    dropCard(window_);
    window_ = nullptr;
    const QPointer<TeachingCardWindow> self(this);
    // The card holds its own copy of the opener, so "Got it" needs nothing of the owner but the pointer it may clear.
    auto card = std::make_shared<QPointer<QWidget>>();
    auto dismiss = [self, card, openSettings = openSettings_] {
        // The flag is stored only when the opener yields a settings file.
        if (auto settings = openSettings()) settings->store(SettingsKey::teachingCardShown, true);
        // Clears the owner's pointer only if it still names this card; a later show may have
        // replaced it.
        if (self && self->window_ == *card) self->window_ = nullptr;
        dropCard(*card);
    };
    auto* window = new TeachingCardView(std::move(dismiss));
    *card = window;
    makeCardWindow(*window, TeachingCardView::cornerRadiusPx);
    window->adjustSize();
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::optional<QRect> available;
    std::optional<QRect> full;
    if (!screens.isEmpty()) {
        available = screens.first()->availableGeometry();
        full = screens.first()->geometry();
    }
    // heightForWidth gives a value of 0 or less when the layout does not answer it, so the size
    // hint's height is used instead.
    const QSize fitting(TeachingCardView::widthPx, window->heightForWidth(TeachingCardView::widthPx) > 0
                                                       ? window->heightForWidth(TeachingCardView::widthPx)
                                                       : window->sizeHint().height());
    const auto frame = TeachingCardPlacement::frame(fitting, available, full, fixtureAnchor);
    // Without a screen the card keeps its fitted size and the place it was made with.
    window->setFixedSize(frame ? frame->size() : fitting);
    if (frame) window->move(frame->topLeft());
    window->show();
    window_ = window;
}

}  // namespace ostrel
