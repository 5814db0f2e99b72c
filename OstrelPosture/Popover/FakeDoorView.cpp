/*
 * Builds the coming-soon page as one fixed-width column: a round clock icon, a serif title with an
 * italic run, a body note, a primary notify button and a ghost "Not now" button. The opt-in flag
 * sits in optedIn_, which both the notify button's handler and setNotifyOptedIn read. Clicking
 * notify never changes that flag itself; only setNotifyOptedIn does. So until the owner calls it,
 * every click fires onNotify again.
 */
#include "Popover/FakeDoorView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Copy/Copy.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "Popover/PopoverWidgets.hpp"

namespace ostrel {
namespace {

constexpr int kIconSidePx = 40;

// A fixed 40-px square that paints a filled sun-coloured disc under a centred 16-pt clock symbol.
// The symbol sits in a zero-margin layout, so it stays centred on the disc.
class ClockIcon final : public QWidget {
public:
    explicit ClockIcon(QWidget* parent) : QWidget(parent) {
        setFixedSize(kIconSidePx, kIconSidePx);
        auto* centre = new QHBoxLayout(this);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(new SymbolView("clock.arrow.circlepath", 16, QFont::DemiBold, OstColor::stone700, this), 0,
                          Qt::AlignCenter);
    }

protected:
    // Antialiasing with no pen gives the disc a smooth edge. The ellipse fills the whole rect, and
    // the fixed square size makes it a circle.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OstColor::sun200);
        painter.drawEllipse(QRectF(rect()));
    }
};

}  // namespace

FakeDoorView::FakeDoorView(bool notifyOptedIn, std::function<void()> onNotify, std::function<void()> onNotNow,
                           QWidget* parent)
    : QWidget(parent), optedIn_(notifyOptedIn) {
    setObjectName(QStringLiteral("fakeDoor"));
    setFixedWidth(widthPx);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new ClockIcon(this), 0, Qt::AlignLeft);

    // The italic font is the same serif 22 face with italic set. It is passed next to the plain
    // style for the title's emphasised part.
    QFont italic = OstFont::serif(22, QFont::Normal);
    italic.setItalic(true);
    auto* title = StyledLabel::withItalicRun(
        qstr(Copy::fakeDoorTitleLead), qstr(Copy::fakeDoorTitleEm),
        TextStyle{.font = OstFont::serif(22, QFont::Normal), .colour = OstColor::textStrong}, italic, this);
    title->setObjectName(QStringLiteral("fakeDoorTitle"));
    column->addWidget(title);
    auto* body = popoverLabel(Copy::fakeDoorBody, OstFont::sans(12.5, QFont::Normal), OstColor::stone600, true,
                              Qt::AlignLeft, this);
    body->setObjectName(QStringLiteral("fakeDoorBody"));
    column->addWidget(body);

    // The starting text follows the flag given here, matching what setNotifyOptedIn shows for the
    // same value.
    notify_ = new OstPrimaryButton(qstr(notifyOptedIn ? Copy::fakeDoorInLine : Copy::fakeDoorCTA), this);
    notify_->setObjectName(QStringLiteral("notifyButton"));
    notify_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The handler reads optedIn_ when clicked, not the constructor argument. Once the flag is set,
    // the button stays clickable but does nothing. onNotify is moved into the lambda and lives as
    // long as the connection.
    connect(notify_, &QAbstractButton::clicked, this, [this, onNotify = std::move(onNotify)] {
        if (!optedIn_) onNotify();
    });
    column->addWidget(notify_);

    auto* notNow = new OstGhostButton(qstr(Copy::fakeDoorNotNow), this);
    notNow->setObjectName(QStringLiteral("notNowButton"));
    connect(notNow, &QAbstractButton::clicked, this, [onNotNow = std::move(onNotNow)] { onNotNow(); });
    column->addWidget(notNow, 0, Qt::AlignHCenter);
}

void FakeDoorView::setNotifyOptedIn(bool optedIn) {
    // An unchanged flag returns early, so repeated calls with the same value leave the text alone.
    if (optedIn_ == optedIn) return;
    optedIn_ = optedIn;
    notify_->setText(qstr(optedIn ? Copy::fakeDoorInLine : Copy::fakeDoorCTA));
}

}  // namespace ostrel
