/*
 * Shows the popover's camera peek page: a header with a back button and a status mark, then either
 * a paused card offering to resume or a live preview box with the reading laid over it. apply()
 * chooses the body from the engine's run state and passes the reading to the preview box. An
 * inactivity timer started at construction calls onBack when it expires; entering or leaving the
 * page, and any mouse press on it or its children, rearm it. shutDown cancels the timer and stops
 * the preview session, and also runs on destruction.
 */
#include "Popover/CameraPeekView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Copy/Copy.hpp"
#include "DesignSystem/ColourDot.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shadow.hpp"
#include "Popover/PopoverWidgets.hpp"
#include "Popover/PreviewHost.hpp"

namespace ostrel {
namespace {

// A soft black shadow centred under the text, so light text stays readable over the camera
// picture.
const ShadowStyle kReadingShadow{.colour = Qt::black, .opacity = 0.55, .radiusPx = 3, .offsetPx = {0, 0}};

QFont markFont(double sizePx) {
    return OstFont::tracked(OstFont::mono(sizePx, QFont::Bold), 0.7);
}

// Puts the lead widget and a label side by side in a new widget under parent; the lead is
// reparented to that row, so it is freed along with it.
QWidget* markRow(QWidget* lead, std::string_view text, const QFont& font, const QColor& colour, int spacingPx,
                 QWidget* parent) {
    auto* mark = new QWidget(parent);
    auto* row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacingPx);
    lead->setParent(mark);
    row->addWidget(lead, 0, Qt::AlignVCenter);
    row->addWidget(popoverLabel(text, font, colour, false, Qt::AlignLeft, mark), 0, Qt::AlignVCenter);
    return mark;
}

}  // namespace

// The preview filling a rounded box, with the privacy and live marks at the top and the reading at the bottom.
class CameraPeekView::PreviewBox final : public QWidget {
public:
    PreviewBox(std::shared_ptr<PreviewSession> session, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("previewBox"));
        setFixedHeight(previewHeightPx);
        // The host is sized to fill the box each time place() runs.
        host_ = new PreviewHost(std::move(session), 14, this);
        host_->setObjectName(QStringLiteral("preview"));

        const QColor inverse = withOpacity(OstColor::textInverse, 0.85);
        privacy_ = new Capsule(OstColor::previewScrim, std::nullopt, QMargins(9, 4, 9, 4), this);
        privacy_->setObjectName(QStringLiteral("privacyMark"));
        privacy_->add(markRow(new SymbolView("shield", 9, QFont::Bold, inverse), Copy::peekNeverStored, markFont(9),
                              inverse, 5, privacy_));
        live_ =
            markRow(new ColourDot(OstColor::brand500, 6), Copy::peekLive, markFont(9), OstColor::previewMint, 5, this);
        live_->setObjectName(QStringLiteral("liveMark"));

        readout_ = new QWidget(this);
        readout_->setObjectName(QStringLiteral("readout"));
        auto* readoutColumn = new QVBoxLayout(readout_);
        readoutColumn->setContentsMargins(0, 0, 0, 0);
        readoutColumn->setSpacing(1);
        figure_ = new ValueUnitLabel(
            TextRun{QString(), OstFont::mono(20, QFont::Bold), OstColor::sun400},
            TextRun{QStringLiteral("kg"), OstFont::mono(11, QFont::DemiBold), withOpacity(OstColor::sun400, 0.8)}, 3,
            readout_);
        figure_->setObjectName(QStringLiteral("peekFigure"));
        readoutColumn->addWidget(figure_);
        comparison_ =
            popoverLabel({}, OstFont::sans(11.5, QFont::Bold), OstColor::sand50, false, Qt::AlignLeft, readout_);
        comparison_->setObjectName(QStringLiteral("peekObject"));
        readoutColumn->addWidget(comparison_);
        applyShadow(*readout_, kReadingShadow);

        tilt_ = popoverLabel({}, OstFont::mono(9, QFont::DemiBold), withOpacity(OstColor::sand50, 0.85), false,
                             Qt::AlignRight, this);
        tilt_->setObjectName(QStringLiteral("peekTilt"));
        applyShadow(*tilt_, kReadingShadow);
    }

    PreviewHost* host() const { return host_; }

    // Without a reading, the readout and tilt are hidden and keep their old text; with one, the
    // texts change, and the overlays are placed again because their size hints change with them.
    void setReading(const std::optional<PopoverLooks::PeekReading>& reading) {
        readout_->setVisible(reading.has_value());
        tilt_->setVisible(reading.has_value());
        if (!reading) return;
        figure_->setValue(qstr(reading->number));
        comparison_->setText(qstr(reading->comparison));
        tilt_->setText(qstr(reading->tiltLine));
        place();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        host_->setGeometry(rect());
        // Each overlay gets its size hint at a fixed inset: 10 from the edges, 12 for the readout.
        const auto put = [](QWidget* w, int x, int y) { w->setGeometry(QRect(QPoint(x, y), w->sizeHint())); };
        put(privacy_, 10, 10);
        const QSize liveSize = live_->sizeHint();
        // Right-aligned; for example, in a 300-wide box a 60-wide live mark starts at 300 − 10 −
        // 60 = 230.
        put(live_, width() - 10 - liveSize.width(), 10);
        const QSize readoutSize = readout_->sizeHint();
        // Bottom-left; for example, a 40-high readout in a 200-high box sits at y = 200 − 12 − 40
        // = 148.
        put(readout_, 12, height() - 12 - readoutSize.height());
        const QSize tiltSize = tilt_->sizeHint();
        put(tilt_, width() - 10 - tiltSize.width(), height() - 10 - tiltSize.height());
        // Keeps the overlays stacked above the preview host after the host has been moved.
        for (QWidget* overlay : std::initializer_list<QWidget*>{privacy_, live_, readout_, tilt_}) overlay->raise();
    }

    PreviewHost* host_;
    Capsule* privacy_;
    QWidget* live_;
    QWidget* readout_;
    ValueUnitLabel* figure_;
    StyledLabel* comparison_;
    StyledLabel* tilt_;
};

CameraPeekView::CameraPeekView(const EngineUpdate& update, Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), timer_(windowS, *inputs_.timers, *inputs_.clock) {
    setObjectName(QStringLiteral("peek"));
    setFixedWidth(widthPx);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(makeHeader());
    offBody_ = makeOffBody();
    liveBody_ = makeLiveBody();
    column->addWidget(offBody_);
    column->addWidget(liveBody_);

    // Any click on the page keeps it open a while longer, whichever of its widgets takes the click.
    installEventFilter(this);
    // Covers only the widgets that exist now; the header and both bodies are already built, so all
    // of their controls rearm the timer.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // The first state is applied before the timer starts counting.
    apply(update);
    // On expiry the page leaves the same way the back button does.
    timer_.setOnExpire([this] { inputs_.onBack(); });
    timer_.schedule();
}

CameraPeekView::~CameraPeekView() {
    shutDown();
}

void CameraPeekView::shutDown() {
    timer_.cancel();
    // The session may be absent, for example when there is no camera picture.
    if (inputs_.session) inputs_.session->stop();
}

QWidget* CameraPeekView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("peekHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* backContent = new QHBoxLayout();
    backContent->setContentsMargins(0, 0, 0, 0);
    backContent->setSpacing(4);
    auto* back = new PlainButton(qstr(Copy::peekBack), backContent, header);
    back->setObjectName(QStringLiteral("backButton"));
    backContent->addWidget(new SymbolView("chevron.left", 10, QFont::Bold, OstColor::textStrong), 0, Qt::AlignVCenter);
    backContent->addWidget(popoverLabel(Copy::peekBack, OstFont::sans(13, QFont::DemiBold), OstColor::textStrong), 0,
                           Qt::AlignVCenter);
    connect(back, &QAbstractButton::clicked, this, [this] { inputs_.onBack(); });
    row->addWidget(back, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The mark texts are shown in upper case.
    const std::string paused = qstr(Copy::pausedBadge).toUpper().toStdString();
    offMark_ = markRow(new ColourDot(OstColor::stone500, 6), paused, markFont(10), OstColor::textMuted, 4, header);
    offMark_->setObjectName(QStringLiteral("offMark"));
    const std::string onDevice = qstr(Copy::peekOnDevice).toUpper().toStdString();
    onDeviceMark_ = markRow(new SymbolView("shield", 10, QFont::Bold, OstColor::textBrand), onDevice, markFont(10),
                            OstColor::textBrand, 4, header);
    onDeviceMark_->setObjectName(QStringLiteral("onDeviceMark"));
    row->addWidget(offMark_, 0, Qt::AlignVCenter);
    row->addWidget(onDeviceMark_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* CameraPeekView::makeOffBody() {
    auto* card = new Card(SurfaceStyle{.fill = OstColor::surfaceInset, .radiusPx = 24}, QMargins(16, 16, 16, 16), this);
    card->setObjectName(QStringLiteral("offBody"));
    card->content()->setSpacing(12);
    card->add(popoverLabel(Copy::peekOffTitle, OstFont::sans(18, QFont::Bold), OstColor::textStrong, true));
    card->add(popoverLabel(Copy::peekOffBody, OstFont::body(), OstColor::textBody, true));
    auto* resume = new OstPrimaryButton(qstr(Copy::peekResumeAndPeek), card);
    resume->setObjectName(QStringLiteral("resumePeekButton"));
    connect(resume, &QAbstractButton::clicked, this, [this] { inputs_.onResume(); });
    card->content()->addWidget(resume, 0, Qt::AlignLeft);
    card->add(popoverFootnote(Copy::peekOffFootnote));
    return card;
}

QWidget* CameraPeekView::makeLiveBody() {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("liveBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    preview_ = new PreviewBox(inputs_.session, body);
    column->addWidget(preview_);
    column->addWidget(popoverFootnote(Copy::peekFootnote, body));
    return body;
}

void CameraPeekView::apply(const EngineUpdate& update) {
    const bool off = PopoverLooks::peekIsOff(update.runState);
    offMark_->setVisible(off);
    offBody_->setVisible(off);
    onDeviceMark_->setVisible(!off);
    liveBody_->setVisible(!off);
    // The reading is passed on only while live; in the paused state the preview box keeps whatever
    // it last showed.
    if (!off) preview_->setReading(PopoverLooks::peekReading(update));
}

bool CameraPeekView::showsOffBody() const {
    // isHidden reflects apply()'s choice even while the page itself is not on screen, whereas
    // isVisible would read false there.
    return !offBody_->isHidden();
}

void CameraPeekView::enterEvent(QEnterEvent* event) {
    timer_.rearm();
    QWidget::enterEvent(event);
}

void CameraPeekView::leaveEvent(QEvent* event) {
    timer_.rearm();
    QWidget::leaveEvent(event);
}

bool CameraPeekView::eventFilter(QObject* watched, QEvent* event) {
    // Every press rearms the timer, and the event still goes on to the widget that was pressed.
    if (event->type() == QEvent::MouseButtonPress) timer_.rearm();
    return QWidget::eventFilter(watched, event);
}

}  // namespace ostrel
