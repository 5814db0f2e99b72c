#include "Nudge/NudgePanelController.hpp"

#include "Copy/Copy.hpp"
#include "DesignSystem/Card.hpp"
#include "DesignSystem/FloatingWindow.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/OstSpacing.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Domain/LoadModel.hpp"
#include "Nudge/L2BannerView.hpp"

namespace ostrel {
namespace {

// The unload flash: the text on a soft green pill with a thin border; the window is the pill.
Capsule* makeFlash(double droppedKg) {
    const QString text = QString::fromStdString(Copy::unloadFlash(displayWeight(droppedKg, WeightUnit::kg)));
    // The text face has no check mark, and the one face here that has it draws its light check mark equally thin
    // in bold; its heavy check mark has the strokes of the bold text beside it. The spoken text keeps the deck's.
    const QString shown = QString(text).replace(QChar(0x2713), QChar(0x2714));
    auto* label = new StyledLabel(
        shown, TextStyle{.font = OstFont::sans(13, QFont::Bold), .colour = OstColor::brand700, .wraps = false});
    label->setObjectName(QStringLiteral("flashText"));
    label->setAccessibleName(text);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* pill = new Capsule(OstColor::loadLowSoft, OstColor::brand200, QMargins(18, 10, 18, 10));
    pill->setObjectName(QStringLiteral("unloadFlash"));
    pill->add(label);
    pill->setAccessibleName(text);
    return pill;
}

void placeWindow(QWidget& window, const std::optional<QRect>& rect, QSize size) {
    if (rect) {
        window.setGeometry(*rect);
    } else {
        window.resize(size);  // no screen: it keeps the place it was made with
    }
}

}  // namespace

NudgePanelController::NudgePanelController(TimerFactory& timers, QObject* parent)
    : NudgePanelController(timers, currentScreens, parent) {}

NudgePanelController::NudgePanelController(TimerFactory& timers, std::function<ScreenSet()> screens, QObject* parent)
    : QObject(parent), timers_(timers), screens_(std::move(screens)), timer_(timers, countdownS) {}

NudgePanelController::~NudgePanelController() {
    timer_.stop();
    delete panel_.data();
}

std::function<void()> NudgePanelController::answer(std::uint64_t card,
                                                   std::function<void()> NudgePanelController::*callback) {
    return [self = QPointer<NudgePanelController>(this), card, callback] {
        if (!self || !self->isShown(card)) return;
        if (auto report = (*self).*callback) report();
        if (self) self->dismiss();
    };
}

bool NudgePanelController::isShown(std::uint64_t card) const {
    return card_ && shownCard_ == card;
}

void NudgePanelController::show(const NudgeKind& kind, bool fixtureAnchor, bool initialHovered) {
    dismiss();
    // The flash this card replaces must not close the card when its own countdown runs out.
    flashKeepAlive_.reset();

    // The card's actions reach this controller only while it is the card shown.
    const std::uint64_t serial = ++cardSerial_;
    auto* card =
        new L2BannerView(L2BannerView::Inputs{.kind = kind,
                                              .onClose = answer(serial, &NudgePanelController::onClosed),
                                              .onNotNow = answer(serial, &NudgePanelController::onNotNow),
                                              .onFalseAlarm = answer(serial, &NudgePanelController::onFalseAlarm),
                                              .onHoverChange =
                                                  [self = QPointer<NudgePanelController>(this), serial](bool hovered) {
                                                      if (!self || !self->isShown(serial)) return;
                                                      if (hovered) {
                                                          self->timer_.pause();
                                                      } else {
                                                          self->timer_.resume();
                                                      }
                                                  },
                                              .initialHovered = initialHovered});
    makeCardWindow(*card, L2BannerView::cornerRadiusPx);

    const QSize size = cardSize(QSize(L2BannerView::cardWidthPx, card->fittingHeight()));
    placeWindow(*card, cardPlacement(screens_(), size, fixtureAnchor), size);
    card_ = card;
    shownCard_ = serial;
    present(card);
    lastAnchor_ = card->geometry();

    timer_.onExpire = [self = QPointer<NudgePanelController>(this)] {
        if (!self) return;
        if (auto report = self->onIgnored) report();
        if (self) self->dismiss();
    };
    timer_.setRemainingS(timer_.windowS());
    timer_.resume();
}

void NudgePanelController::showFlash(double droppedKg, bool fixtureAnchor) {
    dismiss();
    QWidget* flash = makeFlash(droppedKg);
    makeCardWindow(*flash, OstSpacing::radiusFull);
    const QSize size = flash->sizeHint();
    placeWindow(*flash, flashPlacement(screens_(), size, fixtureAnchor, lastAnchor_), size);
    present(flash);

    timer_.onExpire = nullptr;
    flashKeepAlive_ = std::make_unique<NudgePanelTimer>(timers_, flashS);
    flashKeepAlive_->onExpire = [self = QPointer<NudgePanelController>(this)] {
        if (self) self->dismiss();
    };
    flashKeepAlive_->resume();
}

void NudgePanelController::present(QWidget* window) {
    window->show();
    window->raise();
    panel_ = window;
}

void NudgePanelController::dismiss() {
    timer_.stop();
    // Until the next card there is nothing the countdown could report.
    timer_.onExpire = nullptr;
    card_ = nullptr;
    shownCard_ = 0;
    if (QWidget* window = panel_.data()) {
        panel_ = nullptr;
        window->hide();
        // Later: the window may be dismissing itself from inside one of its own buttons.
        window->deleteLater();
    }
}

}  // namespace ostrel
