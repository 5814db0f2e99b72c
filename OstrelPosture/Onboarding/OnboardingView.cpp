/*
 * Shows one onboarding page and one footer at a time for the model's current step, and replaces
 * both whenever the model reports a step change. Each page builder wires its controls to model
 * actions and may leave a closure in refresh_ that re-reads the model and updates that page's
 * widgets in place. The model's other change signals all go to refreshPage, which runs that
 * closure. After a rebuild, pageCameFor starts the preview or calibration the page needs, and
 * focus moves to the first Tab stop of the page, else of the footer. The camera pages share a
 * Viewfinder, which showCamera fills from the model's camera state.
 */
#include "Onboarding/OnboardingView.hpp"

#include <fmt/format.h>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "Calibration/CalibrationParts.hpp"
#include "Calibration/CalibrationStagePanel.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/Card.hpp"
#include "DesignSystem/DashedFigureGuide.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shadow.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/Symbols.hpp"
#include "DesignSystem/SystemStyle.hpp"
#include "Foundation/RawNames.hpp"
#include "Onboarding/OnboardingModel.hpp"
#include "Onboarding/OnboardingReadouts.hpp"
#include "Onboarding/OptionCard.hpp"
#include "Popover/PreviewHost.hpp"
#include "Settings/AppSettings.hpp"

namespace ostrel {

namespace {

using namespace CalibrationParts;

// Sets the object name and returns the same pointer, so a widget can be named where it is built.
// The name is read as Latin-1.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A vertical stack of `children`, centred, with `spacingPx` between them.
QWidget* pageColumn(std::initializer_list<QWidget*> children, int spacingPx) {
    // A null entry is skipped, so callers may pass optional parts. Widgets whose height depends on
    // their width go in through centred(...). The rest get the AlignHCenter flag, which keeps each
    // at its size-hint width.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacingPx);
    for (QWidget* child : children) {
        if (!child) continue;
        if (child->hasHeightForWidth()) {
            layout->addWidget(centred(child));
        } else {
            layout->addWidget(child, 0, Qt::AlignHCenter);
        }
    }
    return page;
}

// Zero margins, and null children are skipped. Each child gets the same alignment; the try-it
// readout passes AlignTop so the number and its unit hang from the row's top.
QWidget* rowOf(std::initializer_list<QWidget*> children, int spacingPx, Qt::Alignment alignment = Qt::AlignVCenter) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacingPx);
    for (QWidget* child : children)
        if (child) layout->addWidget(child, 0, alignment);
    return row;
}

// The pixmap is drawn at the given font size. Mouse events pass through the label to whatever lies
// under it.
QLabel* symbol(std::string_view name, double fontSizePx, QFont::Weight weight, const QColor& tint) {
    auto* label = new QLabel;
    label->setPixmap(symbolForFont(name, fontSizePx, weight, tint));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The label is fixed to `size`; logo passes the image's own size.
QLabel* picture(const QImage& image, QSize size) {
    auto* label = new QLabel;
    label->setFixedSize(size);
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

// The product mark clipped to a rounded square.
QLabel* logo(double sidePx, double radiusPx) {
    // The clipped copy starts fully transparent, so the pixels outside the rounded path stay
    // see-through. Antialiasing smooths the curved edge.
    QImage mark = OstAsset::productMark(sidePx);
    QImage clipped(mark.size(), QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    QPainter painter(&clipped);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(continuousRoundedPath(QRectF(clipped.rect()), radiusPx));
    painter.drawImage(0, 0, mark);
    // Painting must be finished before the image is turned into a pixmap.
    painter.end();
    return picture(clipped, clipped.size());
}

// A one-pixel line filled through the palette's Window colour. A horizontal line takes whatever
// width its layout gives it. A vertical line needs `lengthPx`, since the default of 0 would leave
// it zero pixels tall.
QWidget* divider(int lengthPx = 0, bool vertical = false) {
    auto* line = new QWidget;
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, OstColor::sand150);
    line->setPalette(palette);
    if (vertical) {
        line->setFixedSize(1, lengthPx);
    } else {
        line->setFixedHeight(1);
    }
    return line;
}

QWidget* previewBadge(std::string_view icon, std::string_view label, const QColor& tint) {
    // A capsule on the preview scrim, holding an icon and a tracked mono label in the same tint.
    auto* badge = new Capsule(OstColor::previewScrim, std::nullopt, QMargins(9, 4, 9, 4));
    badge->add(rowOf({symbol(icon, 9, QFont::Bold, tint),
                      text(label, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7), tint, Qt::AlignLeft, false)},
                     5));
    return badge;
}

QWidget* promiseRow(std::string_view icon, std::string_view promise) {
    // The icon sits in a 16-px column, pinned to the top with a 2-px offset, so it stays level
    // with the first line when the promise wraps.
    auto* iconBox = new QWidget;
    iconBox->setFixedWidth(16);
    auto* iconLayout = new QVBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 2, 0, 0);
    iconLayout->addWidget(symbol(icon, 12, QFont::DemiBold, OstColor::brand500), 0, Qt::AlignHCenter | Qt::AlignTop);
    iconLayout->addStretch();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(12);
    layout->addWidget(iconBox);
    // Stretch 1 gives the promise text all the width the icon leaves.
    layout->addWidget(text(promise, OstFont::sans(12.5, QFont::Normal), OstColor::stone700, Qt::AlignLeft), 1);
    return row;
}

QWidget* permissionDialogPicture() {
    // A picture of a permission prompt, not a real one: a message column, a divider, then a
    // two-label button row. Mouse events pass through, so its drawn buttons cannot be clicked.
    auto* dialog =
        new Card(SurfaceStyle{.fill = OstColor::sand100, .stroke = OstColor::borderSubtle, .radiusPx = 12}, QMargins());
    dialog->setObjectName(QStringLiteral("permission-dialog-picture"));
    dialog->setFixedWidth(300);
    dialog->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* title = text(Copy::ob2DialogTitle, OstFont::sans(13, QFont::Bold), OstColor::textStrong);
    title->setMaximumWidth(230);
    auto* body = text(Copy::ob2DialogBody, OstFont::sans(11, QFont::Normal), OstColor::stone600);
    body->setMaximumWidth(240);
    // The message is a centred column: a 36-px logo with 8-px corners, the title, then the body.
    // The margins set on the next line inset it from the card's edge.
    auto* message = pageColumn({logo(36, 8), title, body}, 6);
    message->layout()->setContentsMargins(16, 14, 16, 14);
    dialog->add(message);
    dialog->add(divider());

    auto* deny =
        text(Copy::ob2DialogDeny, OstFont::sans(12, QFont::Normal), OstColor::textBody, Qt::AlignHCenter, false);
    auto* ok =
        text(Copy::ob2DialogOK, OstFont::sans(12, QFont::DemiBold), QColor(0x00, 0x7a, 0xff), Qt::AlignHCenter, false);
    auto* buttons = new QWidget;
    buttons->setFixedHeight(32);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(0);
    // Both labels stretch by 1, so they split the 32-px row equally on either side of the
    // one-pixel vertical divider.
    buttonLayout->addWidget(deny, 1, Qt::AlignCenter);
    buttonLayout->addWidget(divider(32, true));
    buttonLayout->addWidget(ok, 1, Qt::AlignCenter);
    dialog->add(buttons);
    return dialog;
}

// Dims a control that is shown but not offered now.
void setOffered(QWidget& control, bool offered, double dimmedOpacity) {
    // A disabled control ignores clicks, so a dimmed Continue cannot advance the page. Disabled
    // controls are also passed over by focusFirstStop.
    control.setEnabled(offered);
    // An opacity effect left by an earlier call is reused. Any other graphics effect on the
    // control is replaced, since a widget holds only one.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(control.graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&control);
        control.setGraphicsEffect(effect);
    }
    // For example, the frame-check page passes 0.4, so its dimmed Continue draws at 40% opacity.
    effect->setOpacity(offered ? 1.0 : dimmedOpacity);
}

// A unit segment: a capsule that is white with a soft shadow while selected.
class UnitSegment : public QAbstractButton {
public:
    // The focus ring is capsule-shaped to match the segment's painted outline.
    explicit UnitSegment(std::string_view label) {
        setText(qstr(label));
        setCursor(Qt::PointingHandCursor);
        FocusRing::attachCapsule(*this, OstColor::ring);
    }
    bool selected() const { return selected_; }
    void setSelected(bool selected) {
        // Refresh runs on every model signal; returning early keeps the shadow from being rebuilt
        // when nothing changed.
        if (selected == selected_) return;
        selected_ = selected;
        if (selected)
            applyShadow(*this, ShadowStyle{.colour = Qt::black, .opacity = 0.08, .radiusPx = 3, .offsetPx = {0, 1}});
        else
            setGraphicsEffect(nullptr);
        update();
    }
    // Measured with the same face paintEvent uses. The label's width gets 56 px of padding and its
    // height 16, so a 20-px-wide label asks for 76 px.
    QSize sizeHint() const override {
        const QFontMetrics metrics(OstFont::sans(14, QFont::Bold));
        return {metrics.horizontalAdvance(text()) + 56, metrics.height() + 16};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only the selected segment is filled, so an unselected one shows the surrounding
        // capsule's surface.
        if (selected_) painter.fillPath(capsulePath(QRectF(rect())), OstColor::white);
        painter.setFont(OstFont::sans(14, QFont::Bold));
        painter.setPen(selected_ ? OstColor::textStrong : OstColor::textMuted);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool selected_ = false;
};

}  // namespace

// The dark camera box of the frame-check and try-it pages and what changes on it.
struct OnboardingView::Viewfinder {
    // Pointers into the page's widget tree. They are captured by the page's refresh closure and
    // live as long as that page.
    DarkStage* stage;
    // The slot that showCamera fills with the preview, the no-camera notice, the figure guide or a
    // blank.
    FillSlot* picture;
    // Hidden when the model reports no camera.
    QWidget* liveMarker;
};

// Both pages and footers are rebuilt for each step; only the two host areas built here last for
// the view's life.
OnboardingView::OnboardingView(OnboardingModel& model, AppSettings& settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings) {
    setObjectName(QStringLiteral("onboarding-view"));
    pageArea_ = holdCanvas(*this);
    // The view's layout is taken to be the vertical one holdCanvas set up; the footer host goes
    // under the page area.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    auto* footerHost = new QWidget;
    footerArea_ = new QVBoxLayout(footerHost);
    footerArea_->setContentsMargins(0, 0, 0, 0);
    footerArea_->setSpacing(0);
    layout->addWidget(footerHost);

    // The order matters. The page is built first, then the model is asked to start whatever the
    // page shows, then focus is placed inside the new widgets.
    connect(&model_, &OnboardingModel::stepChanged, this, [this] {
        showStep();
        pageCameFor(model_.step());
        focusFirstStop();
    });
    // Every other model change only updates the current page in place, through its refresh
    // closure.
    for (auto signal : {&OnboardingModel::countdownChanged, &OnboardingModel::calibrationFailureChanged,
                        &OnboardingModel::framePresenceChanged, &OnboardingModel::cameraMissingChanged,
                        &OnboardingModel::liveKgChanged, &OnboardingModel::liveTiltChanged,
                        &OnboardingModel::slouchCapturingChanged, &OnboardingModel::slouchCountdownChanged,
                        &OnboardingModel::slouchFailureChanged, &OnboardingModel::previewChanged,
                        &OnboardingModel::unitChanged, &OnboardingModel::nudgesOnChanged})
        connect(&model_, signal, this, &OnboardingView::refreshPage);
    // The first page is built and started the same way as on a step change, but focus is not moved
    // here.
    showStep();
    pageCameFor(model_.step());
}

bool OnboardingView::verticallyCentered(OnboardingStep step) {
    // These three pages sit in the middle of the page area; the others hang from its top (see
    // showStep).
    return step == OnboardingStep::units || step == OnboardingStep::nudgesOptIn || step == OnboardingStep::done;
}

void OnboardingView::pageCameFor(OnboardingStep step) {
    // Runs after the page is built, so the page is already there when the model begins reporting
    // preview or countdown changes.
    if (OnboardingModel::showsCamera(step)) model_.ensurePreview();
    if (step == OnboardingStep::baseline) model_.startCalibration();
}

void OnboardingView::focusFirstStop() {
    // The window's focus chain is its Tab order: the first stop of a part is the first of its controls in the chain.
    for (QWidget* part : {page_.data(), footer_.data()}) {
        // The walk starts after the window and ends when the chain wraps back to it. A widget
        // qualifies only if it lies inside the part, takes Tab focus, is visible within the window
        // and is enabled. If neither part has such a widget, focus is left where it was.
        for (QWidget* widget = window()->nextInFocusChain(); widget != window(); widget = widget->nextInFocusChain()) {
            if (!part->isAncestorOf(widget) || (widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus ||
                !widget->isVisibleTo(window()) || !widget->isEnabled())
                continue;
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void OnboardingView::refreshPage() {
    // Privacy, camera-permission and done pages set no closure, so model signals change nothing on
    // them.
    if (refresh_) refresh_();
}

void OnboardingView::showStep() {
    // The old page may be running the click that got here: it goes once the click is done.
    for (QWidget* old : {page_.data(), footer_.data()}) {
        // On the first call there is no old page or footer yet.
        if (!old) continue;
        old->hide();
        // Unparenting takes the old widgets off screen and out of the layouts at once; deleteLater
        // postpones freeing them until control returns to the event loop.
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The old closure points into the widgets being deleted. It is cleared before the new builder,
    // which may set its own.
    refresh_ = nullptr;
    page_ = buildPage();
    // The name carries the step's case name, e.g. "onboarding-page-frameCheck".
    page_->setObjectName(QStringLiteral("onboarding-page-%1").arg(qstr(caseName(model_.step()))));
    pageArea_->addWidget(page_, 1,
                         verticallyCentered(model_.step()) ? Qt::AlignCenter : Qt::AlignHCenter | Qt::AlignTop);
    footer_ = buildFooter();
    footerArea_->addWidget(footer_);
    // The first refresh runs before the page is shown, so its first frame already reflects the
    // model.
    refreshPage();
    page_->show();
    footer_->show();
}

QWidget* OnboardingView::buildPage() {
    // Each step returns from its case; the fallback is reached only by a value outside the
    // enumeration.
    switch (model_.step()) {
        case OnboardingStep::privacy:
            return privacyPage();
        case OnboardingStep::cameraPermission:
            return cameraPage();
        case OnboardingStep::units:
            return unitsPage();
        case OnboardingStep::frameCheck:
            return frameCheckPage();
        case OnboardingStep::baseline:
            return baselinePage();
        case OnboardingStep::tryIt:
            return tryItPage();
        case OnboardingStep::nudgesOptIn:
            return nudgesPage();
        case OnboardingStep::done:
            return donePage();
    }
    return new QWidget;
}

QWidget* OnboardingView::privacyPage() {
    // The three promises share one rounded card, each pair split by a divider.
    auto* card = new Card(SurfaceStyle{.fill = OstColor::surfaceSubtle, .radiusPx = 16}, QMargins(16, 4, 16, 4));
    card->add(promiseRow("shield", Copy::ob1PromiseLocal));
    card->add(divider());
    card->add(promiseRow("video", Copy::ob1PromiseFrames));
    card->add(divider());
    card->add(promiseRow("eye", Copy::ob1PromiseLight));
    auto* page = pageColumn({logo(58, 13), heading(Copy::ob1Title, 26), lead(Copy::ob1Subtitle)}, 14);
    page->layout()->addWidget(card);  // the full width of the page area
    return page;
}

QWidget* OnboardingView::cameraPage() {
    // The button only asks the model; any page change comes back through the model's stepChanged
    // signal.
    auto* request = named(new OstPrimaryButton(qstr(Copy::ob2CTA)), "camera-request");
    connect(request, &QAbstractButton::clicked, this, [this] { model_.requestCamera(); });
    auto* footnote =
        named(text(Copy::ob2Denied, OstFont::sans(11.5, QFont::Normal), OstColor::textMuted), "camera-footnote");
    // The footnote is capped at 400 px so it wraps instead of widening the page.
    footnote->setMaximumWidth(400);
    return pageColumn({heading(Copy::ob2Title, 24), lead(Copy::ob2Body), permissionDialogPicture(), request, footnote},
                      16);
}

QWidget* OnboardingView::unitsPage() {
    // The two segments sit edge to edge (spacing 0) inside a capsule with 4 px of padding.
    auto* segments = new Capsule(OstColor::surfaceSubtle, std::nullopt, QMargins(4, 4, 4, 4));
    auto* segmentRow = new QWidget;
    auto* segmentLayout = new QHBoxLayout(segmentRow);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    std::vector<std::pair<UnitSegment*, WeightUnit>> choices;
    for (WeightUnit unit : {WeightUnit::kg, WeightUnit::lb}) {
        const std::string_view label = rawValue(unit);
        auto* segment = new UnitSegment(label);
        segment->setObjectName(QStringLiteral("unit-%1").arg(qstr(label)));
        // A click only sets the model's unit. unitChanged then runs the refresh below, which moves
        // the highlight. The choice reaches AppSettings only through the footer's Continue.
        connect(segment, &QAbstractButton::clicked, this, [this, unit] { model_.setUnit(unit); });
        segmentLayout->addWidget(segment);
        choices.emplace_back(segment, unit);
    }
    segments->add(segmentRow);
    // The list of segment and unit pairs is copied into the closure, which outlives this function.
    refresh_ = [this, choices] {
        for (auto [segment, unit] : choices) segment->setSelected(model_.unit() == unit);
    };
    return pageColumn({heading(Copy::ob3Title, 24), segments,
                       text(Copy::ob3Equiv, OstFont::mono(13, QFont::DemiBold), OstColor::textStrong),
                       text(Copy::ob3Footnote, OstFont::caption(), OstColor::textMuted)},
                      16);
}

OnboardingView::Viewfinder OnboardingView::viewfinder(int heightPx, bool givesWay) {
    // Layers are stacked in this order: the picture, the on-device badge at the top left, and the
    // live marker at the top right.
    auto* stage = named(new DarkStage, "viewfinder");
    if (givesWay) {
        // The page's rows and gaps come first: the box is as tall as the room they leave, up to its height.
        stage->setPreferredHeight(heightPx);
    } else {
        // The same height in every state of the page, also when the page is crowded.
        stage->setFixedHeight(heightPx);
    }
    // The box is never narrower than 96 px less than widthPx.
    stage->setMinimumWidth(widthPx - 96);
    auto* picture = new FillSlot;
    stage->addLayer(picture);
    auto* badge = previewBadge("shield", Copy::ob4OnDeviceBadge, faded(OstColor::textInverse, 0.85));
    auto* badgeBox = pageColumn({badge}, 0);
    badgeBox->layout()->setContentsMargins(10, 10, 10, 10);
    stage->addLayer(badgeBox, Qt::AlignLeft | Qt::AlignTop);
    auto* live =
        named(rowOf({dot(OstColor::brand500, 6), text("LIVE", OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7),
                                                      OstColor::previewMint, Qt::AlignLeft, false)},
                    5),
              "live-marker");
    live->layout()->setContentsMargins(10, 10, 10, 10);
    stage->addLayer(live, Qt::AlignRight | Qt::AlignTop);
    return {stage, picture, live};
}

void OnboardingView::showCamera(const Viewfinder& finder, bool withGuide) {
    // The live marker shows whenever a camera exists, even before a session has started.
    const bool missing = model_.cameraMissing();
    finder.liveMarker->setVisible(!missing);
    const std::shared_ptr<PreviewSession>& session = model_.previewSession();
    // The cases are tried in order. With no camera, the frame-check page shows a notice, while the
    // try-it page (withGuide false) falls through to a blank. With a camera but no session yet,
    // frame-check shows the dashed figure guide. Each case hands showPicture a key and a factory
    // for its widget.
    if (missing && withGuide) {
        finder.picture->showPicture(
            StillPicture::noCamera,
            [] {
                auto* notice = named(
                    text(Copy::ob4NoCamera, OstFont::sans(13, QFont::Normal), faded(OstColor::sand50, 0.85)),
                    "frame-no-camera");
                notice->setMaximumWidth(320);
                return notice;
            },
            Qt::AlignCenter);
    } else if (session && !missing) {
        finder.picture->showPicture(session.get(),
                                    [&] { return named(new PreviewHost(session, DarkStage::radiusPx), "preview-host"); });
    } else if (withGuide) {
        finder.picture->showPicture(StillPicture::figureGuide, [] { return new DashedFigureGuide; });
    } else {
        finder.picture->showPicture(StillPicture::blank, [] { return new QWidget; });
    }
}

QWidget* OnboardingView::frameCheckPage() {
    // Without givesWay, the box stays 270 px tall in every state of the page.
    const Viewfinder finder = viewfinder(270);

    auto* proceed = named(new OstPrimaryButton(qstr(Copy::ob4Continue)), "frame-continue");
    // Continue is only clickable while setOffered enables it, so a click here always means a
    // figure is in frame and a camera exists.
    connect(proceed, &QAbstractButton::clicked, this, [this] { model_.advance(); });
    auto* later = named(new OstGhostButton(qstr(Copy::ob4FinishLater)), "frame-finish-later");
    connect(later, &QAbstractButton::clicked, this, [this] { model_.callbacks().onFinishLater(); });
    auto* hint = named(text(Copy::unknownTitle, OstFont::caption(), OstColor::textMuted, Qt::AlignHCenter, false),
                       "frame-hint");

    // For example, with no camera, Continue is dimmed, Finish later appears and the hint hides.
    // With a camera but nobody in frame, Continue is dimmed and the hint shows. With both, only
    // Continue is live.
    refresh_ = [this, finder, proceed, later, hint] {
        const bool missing = model_.cameraMissing();
        const bool presence = model_.framePresence();
        showCamera(finder, true);
        setOffered(*proceed, presence && !missing, 0.4);
        later->setVisible(missing);
        hint->setVisible(!missing && !presence);
    };
    // The line that explains Continue sits beside it: under it, the page would not fit the full-height box.
    return pageColumn({heading(Copy::ob4Title, 24), lead(Copy::ob4Body), finder.stage, rowOf({proceed, later, hint}, 12)},
                      14);
}

QWidget* OnboardingView::baselinePage() {
    // The panel starts with the model's current countdown, failure and session, so it is correct
    // before the first refresh runs.
    auto* panel = new CalibrationStagePanel({.title = std::string(Copy::ob5Title),
                                             .bodyText = std::string(Copy::ob5Body),
                                             .tips = CalibrationStagePanel::holdTips(),
                                             .countdown = model_.countdown(),
                                             .failure = model_.calibrationFailure(),
                                             .preview = model_.previewSession()});
    // The calibration itself is started by pageCameFor after this page exists. The footer's Cancel
    // stops it and goes back a page.
    refresh_ = [this, panel] {
        panel->showHold(model_.countdown(), model_.calibrationFailure(), model_.previewSession());
    };
    return panel;
}

QWidget* OnboardingView::tryItPage() {
    // One shadow is shared by the readout and the baseline tag that sit on the camera picture.
    const ShadowStyle shadow{.colour = Qt::black, .opacity = 0.55, .radiusPx = 3, .offsetPx = {}};
    // The page holds more than its area; the camera box is what gives way, as far as the page's fullest state needs.
    const Viewfinder finder = viewfinder(210, true);

    // The number starts empty; the refresh closure fills it from the live load.
    auto* number = named(text("", OstFont::mono(22, QFont::Bold), OstColor::sun400, Qt::AlignLeft, false),
                         "readout-number");
    auto* unit =
        named(text("kg", OstFont::mono(12, QFont::DemiBold), faded(OstColor::sun400, 0.8), Qt::AlignLeft, false),
              "readout-unit");
    // The unit rests on the number's baseline: both hang from the row's top, the smaller face lowered by the
    // difference of the two faces' ascents (aligning their bottoms would leave it below, by the difference of
    // their descents).
    auto* unitBox = new QWidget;
    auto* unitLayout = new QVBoxLayout(unitBox);
    // For example, if the number's face has an ascent of 21 px and the unit's 12 px, the unit is
    // lowered by 9 px.
    unitLayout->setContentsMargins(
        0, qRound(QFontMetricsF(number->font()).ascent() - QFontMetricsF(unit->font()).ascent()), 0, 0);
    unitLayout->addWidget(unit);
    auto* lean = named(text("", OstFont::sans(12, QFont::Bold), OstColor::sand50, Qt::AlignLeft, false), "readout-lean");
    auto* readout = new QWidget;
    auto* readoutLayout = new QVBoxLayout(readout);
    readoutLayout->setContentsMargins(12, 12, 12, 12);
    readoutLayout->setSpacing(2);
    readoutLayout->addWidget(rowOf({number, unitBox}, 3, Qt::AlignTop), 0, Qt::AlignLeft);
    readoutLayout->addWidget(lean, 0, Qt::AlignLeft);
    applyShadow(*readout, shadow);
    finder.stage->addLayer(readout, Qt::AlignLeft | Qt::AlignBottom);

    // The baseline is read once, when the page is built; the refresh closure does not touch this
    // tag.
    auto* tag = named(text(Copy::ob6Baseline(OnboardingReadouts::uprightLoad()),
                           OstFont::tracked(OstFont::mono(9, QFont::DemiBold), 0.7), faded(OstColor::sand50, 0.85),
                           Qt::AlignRight, false),
                      "baseline-tag");
    auto* tagBox = pageColumn({tag}, 0);
    tagBox->layout()->setContentsMargins(12, 12, 12, 12);
    applyShadow(*tagBox, shadow);
    finder.stage->addLayer(tagBox, Qt::AlignRight | Qt::AlignBottom);

    // The capture row: the two buttons, or the seconds left while a capture runs.
    auto* seconds = named(text("", OstFont::mono(24, QFont::Bold), OstColor::textBrand, Qt::AlignLeft, false),
                          "slouch-countdown");
    // Shown only while a capture runs; the seconds come from the model's slouch countdown.
    auto* running = rowOf(
        {seconds,
         text(Copy::ob5HoldStill, OstFont::mono(10, QFont::DemiBold), OstColor::textSubtle, Qt::AlignLeft, false)},
        12);
    auto* capture = named(new OstPrimaryButton(qstr(Copy::ob6Capture)), "slouch-capture");
    connect(capture, &QAbstractButton::clicked, this, [this] { model_.startSlouchCapture(); });
    auto* skip = named(new OstGhostButton(qstr(Copy::ob6Skip)), "slouch-skip");
    // The preview is stopped before leaving this page.
    connect(skip, &QAbstractButton::clicked, this, [this] {
        model_.stopPreview();
        model_.advance();
    });
    auto* offered = rowOf({capture, skip}, 12);
    // Both looks of the capture row are equally tall, so the box above keeps its height when a capture starts.
    const int captureRowPx = std::max(running->sizeHint().height(), offered->sizeHint().height());
    running->setMinimumHeight(captureRowPx);
    offered->setMinimumHeight(captureRowPx);
    auto* failure =
        named(text("", OstFont::mono(10, QFont::DemiBold), OstColor::clay500, Qt::AlignHCenter, false), "slouch-failure");
    auto* footnote = text(Copy::ob6Footnote, OstFont::caption(), OstColor::textMuted);
    footnote->setMaximumWidth(440);

    // The same gap is used for the column and for the failure line's reserved room, so the two add
    // up to the same height.
    constexpr int rowGapPx = 14;
    auto* page = pageColumn(
        {heading(Copy::ob6Title, 24), lead(Copy::ob6Body), finder.stage, running, offered, failure, footnote}, rowGapPx);
    // While no failure is named, its line's room stays under the footnote: every state of the page is as full as
    // the one after a failed capture, so the box keeps one height and only the space under the last row changes.
    auto* failureRoom = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    page->layout()->addItem(failureRoom);
    const int failureRoomPx = failure->sizeHint().height() + rowGapPx;

    // Live readings come several times a second; the page is laid out again only when the failure line comes or
    // goes, since nothing else of it changes size.
    std::optional<bool> failureShown;
    // The closure is mutable because it keeps failureShown between runs.
    refresh_ = [this, finder, number, lean, seconds, running, offered, failure, failureRoom, failureRoomPx, page,
                failureShown]() mutable {
        showCamera(finder, false);
        number->setText(qstr(OnboardingReadouts::loadNumber(model_.liveKg())));
        const auto leanLine = OnboardingReadouts::leanLine(model_.liveKg(), model_.liveTilt());
        lean->setText(leanLine ? qstr(*leanLine) : QString());
        lean->setVisible(leanLine.has_value());
        const bool capturing = model_.slouchCapturing();
        seconds->setText(qstr(fmt::format("{}", model_.slouchCountdown())));
        running->setVisible(capturing);
        offered->setVisible(!capturing);
        const auto why = model_.slouchFailure();
        // The failure line shows the raw value of the reason the model reports.
        failure->setText(why ? qstr(rawValue(*why)) : QString());
        failure->setVisible(why.has_value());
        // failureShown starts empty, which never equals a bool, so the first run always sizes the
        // reserved room.
        if (failureShown == why.has_value()) return;
        failureShown = why.has_value();
        // While the failure line is shown it fills the place itself, so the spacer shrinks to 0.
        // Otherwise the spacer holds failureRoomPx.
        failureRoom->changeSize(0, why ? 0 : failureRoomPx, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Changing a spacer's size does not relayout by itself; invalidate makes the column
        // recompute with the new height.
        page->layout()->invalidate();
    };
    return page;
}

QWidget* OnboardingView::nudgesPage() {
    // Both cards start unselected; the refresh closure marks the one matching the model's nudges
    // setting.
    auto* justNumber = named(new OptionCard({.selected = false,
                                             .icon = "asterisk",
                                             .title = Copy::ob7Opt1Title,
                                             .body = Copy::ob7Opt1Body,
                                             .isDefault = true}),
                             "option-number");
    // A click only sets the model's flag; AppSettings gets it from the footer's Continue.
    connect(justNumber, &OptionCard::clicked, this, [this] { model_.setNudgesOn(false); });
    auto* withNudges = named(new OptionCard({.selected = false,
                                             .icon = "bell",
                                             .title = Copy::ob7Opt2Title,
                                             .body = Copy::ob7Opt2Body,
                                             .isDefault = false}),
                             "option-nudges");
    connect(withNudges, &OptionCard::clicked, this, [this] { model_.setNudgesOn(true); });
    // The cards lie on the page itself, which leaves room above them for the default card's badge to rise into.
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    // Stretches on both sides centre the pair of cards.
    cards->addStretch();
    for (OptionCard* card : {justNumber, withNudges}) {
        // Equal shares of 520: the cards stand equally wide, and equally tall whatever their texts need.
        card->setFixedWidth((520 - cards->spacing()) / 2);
        cards->addWidget(card);
    }
    cards->addStretch();
    refresh_ = [this, justNumber, withNudges] {
        justNumber->setSelected(!model_.nudgesOn());
        withNudges->setSelected(model_.nudgesOn());
    };
    auto* page =
        pageColumn({heading(Copy::ob7Title, 24), text(Copy::ob7Footnote, OstFont::caption(), OstColor::textMuted)}, 16);
    // The cards row goes between the heading (index 0) and the footnote.
    static_cast<QVBoxLayout*>(page->layout())->insertLayout(1, cards);
    return page;
}

QWidget* OnboardingView::donePage() {
    // A still picture of the tray: the icon's pill and a clock.
    auto* strip = new Card(SurfaceStyle{.fill = OstColor::stone950, .radiusPx = 8}, QMargins(0, 0, 12, 0));
    strip->setFixedSize(420, 34);
    auto* pill = new Capsule(OstColor::stone800, std::nullopt, QMargins(7, 2, 7, 2));
    pill->add(rowOf({symbol("leaf.fill", 8, QFont::Normal, OstColor::brand300),
                     text("0", OstFont::mono(11, QFont::Bold), OstColor::sand50, Qt::AlignLeft, false)},
                    4));
    auto* stripRow = new QWidget;
    auto* stripLayout = new QHBoxLayout(stripRow);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(8);
    stripLayout->addStretch();
    stripLayout->addWidget(pill, 0, Qt::AlignVCenter);
    stripLayout->addWidget(text("3:42 PM", OstFont::mono(12, QFont::Normal), OstColor::sand50, Qt::AlignLeft, false), 0,
                           Qt::AlignVCenter);
    strip->add(stripRow);
    // An upward arrow sits under the strip, 4 px below it.
    auto* trayPicture = pageColumn({strip, symbol("arrow.up", 11, QFont::DemiBold, OstColor::stone500)}, 4);

    auto* headline = heading(Copy::ob8Headline, 24);
    headline->setMaximumWidth(440);
    auto* start = named(new OstPrimaryButton(qstr(Copy::ob8Start)), "done-start");
    // The preview is stopped before handing control to the finished callback.
    connect(start, &QAbstractButton::clicked, this, [this] {
        model_.stopPreview();
        model_.callbacks().onFinished();
    });
    // The body text is built from the baseline load, read once when the page is built.
    return pageColumn({trayPicture, headline, lead(Copy::ob8Body(OnboardingReadouts::uprightLoad())), start}, 14);
}

QWidget* OnboardingView::buildFooter() {
    // A hairline on top, then a row with the page dots on the left and the step's controls on the
    // right.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("onboarding-footer"));
    auto* outer = new QVBoxLayout(bar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(hairline());

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 9, 20, 9);
    auto* dots = new QWidget;
    auto* dotLayout = new QHBoxLayout(dots);
    dotLayout->setContentsMargins(0, 0, 0, 0);
    dotLayout->setSpacing(7);
    // One dot for each raw step value from 1 to 8. The current step's dot is dark and carries a
    // "current" property.
    for (int raw = 1; raw <= 8; ++raw) {
        const bool current = raw == rawValue(model_.step());
        auto* pageDot = dot(current ? OstColor::stone950 : OstColor::sand300, 6);
        pageDot->setObjectName(QStringLiteral("footer-dot-%1").arg(raw));
        pageDot->setProperty("current", current);
        dotLayout->addWidget(pageDot);
    }
    layout->addWidget(dots, 0, Qt::AlignVCenter);
    layout->addStretch();

    // Each control is named, wired to its action and added after the stretch, so the buttons
    // gather at the right.
    const auto button = [&](QAbstractButton* control, const char* name, std::function<void()> action) {
        control->setObjectName(QString::fromLatin1(name));
        connect(control, &QAbstractButton::clicked, this, std::move(action));
        layout->addWidget(control, 0, Qt::AlignVCenter);
    };
    const auto back = [this] { model_.back(); };
    const auto forward = [this] { model_.advance(); };
    // Privacy has no Back. Units and nudges save the model's choice to AppSettings before
    // advancing. Baseline offers only Cancel, which stops calibration and goes back. Done offers
    // only a note, since its Start button is on the page. The camera, frame-check and try-it pages
    // move forward from their own controls.
    switch (model_.step()) {
        case OnboardingStep::privacy:
            button(new OstPrimaryButton(qstr(Copy::obContinue)), "footer-continue", forward);
            break;
        case OnboardingStep::units:
            button(new OstGhostButton(qstr(Copy::obBack)), "footer-back", back);
            button(new OstPrimaryButton(qstr(Copy::obContinue)), "footer-continue", [this] {
                settings_.setUnit(model_.unit());
                model_.advance();
            });
            break;
        case OnboardingStep::baseline:
            button(new OstGhostButton(qstr(Copy::ob5Cancel)), "footer-cancel", [this] {
                model_.cancelCalibration();
                model_.back();
            });
            break;
        case OnboardingStep::nudgesOptIn:
            button(new OstGhostButton(qstr(Copy::obBack)), "footer-back", back);
            button(new OstPrimaryButton(qstr(Copy::obContinue)), "footer-continue", [this] {
                settings_.setNudgesEnabled(model_.nudgesOn());
                model_.advance();
            });
            break;
        case OnboardingStep::done:
            layout->addWidget(named(text(Copy::ob8TeachingNote, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7),
                                         OstColor::textSubtle, Qt::AlignRight, false),
                                    "footer-note"),
                              0, Qt::AlignVCenter);
            break;
        case OnboardingStep::cameraPermission:
        case OnboardingStep::frameCheck:
        case OnboardingStep::tryIt:
            button(new OstGhostButton(qstr(Copy::obBack)), "footer-back", back);
            break;
    }
    outer->addWidget(row);
    return bar;
}

}  // namespace ostrel
