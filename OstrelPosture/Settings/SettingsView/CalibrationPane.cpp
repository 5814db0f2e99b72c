/*
 * Builds the calibration pane: a baseline row with a recalibrate button, a failure notice, a
 * slouch row whose button recaptures the slouch sample, and rows for the camera, the phone, a
 * context hint and a note. The SettingsView holds all the state. The pane connects to its
 * profileChanged, calibrationNoticeChanged, slouchBusyChanged and contextChanged signals and
 * rewrites the affected labels. loadProfile fetches the profile when the pane is made and again on
 * each context change. Recapture goes through the view's withEngine, which can hold the action
 * until an engine arrives. Every late callback holds a QPointer, so an answer that comes back
 * after its widget is gone is dropped.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include "App/PostureCoordinator.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Symbols.hpp"
#include "Engine/Devices/CaptureBackend.hpp"
#include "Settings/SettingsView/PaneSupport.hpp"
#include "Settings/SettingsView/SettingsPanes.hpp"
#include "Settings/SettingsView/SettingsView.hpp"

namespace ostrel {
namespace {
using namespace PaneSupport;

// The dark capsule that opens the recalibration guide: the circle-arrows symbol and the label.
class RecalibrateButton : public QAbstractButton {
public:
    RecalibrateButton() {
        setText(qstr(Copy::calRecalibrate));
        setFont(OstFont::sans(12.5, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        FocusRing::attachCapsule(*this, OstColor::ring);
    }
    // The width is a 16 px left pad, a 12 px symbol, a 6 px gap, the text's advance and a 16 px
    // right pad, at a fixed height of 34; a label 80 px wide gives 130 x 34.
    QSize sizeHint() const override { return {16 + 12 + 6 + fontMetrics().horizontalAdvance(text()) + 16, 34}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsulePath(QRectF(rect())), OstColor::stone950);
        // The symbol is centred vertically: at the 34 px height it sits (34 - 12) / 2 = 11 px from
        // the top. It is drawn at the device's pixel ratio.
        painter.drawPixmap(
            QPointF(16, (height() - 12) / 2.0),
            symbolPixmap("arrow.triangle.2.circlepath", 12, OstColor::sand50, painter.device()->devicePixelRatioF()));
        painter.setPen(OstColor::sand50);
        painter.setFont(font());
        // The text box starts 34 px in (pad, symbol and gap), and its width leaves out that 34 px
        // and the 16 px right pad.
        painter.drawText(QRectF(16 + 12 + 6, 0, width() - 34 - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// Takes the profile from one of three sources, in this order: the coordinator, the stored-profile
// reader, or the context's fixture. The QPointer lets an answer that arrives after the view is
// destroyed be ignored.
void loadProfile(SettingsView& view) {
    const QPointer<SettingsView> self(&view);
    if (PostureCoordinator* coordinator = view.context().coordinator) {
        coordinator->currentProfile([self](std::optional<CalibrationProfile> profile) {
            if (self) self->setProfile(std::move(profile));
        });
    } else if (view.context().readStoredProfile) {
        // Until the engine is there the stored profile stands for it; once the engine has arrived, its answer is
        // the one shown, whichever comes back first.
        view.context().readStoredProfile([self](std::optional<CalibrationProfile> profile) {
            if (self && !self->context().coordinator) self->setProfile(std::move(profile));
        });
    } else {
        // With neither source, the fixture profile is set at once, synchronously.
        view.setProfile(view.context().fixtureProfile);
    }
}

// The busy check drops clicks while a capture is running, so at most one capture runs at a time.
void recapture(SettingsView& view) {
    // Without an engine, now or to come, there is nothing to capture with.
    if (view.slouchBusy() || (!view.context().coordinator && !view.holdsForEngine(EngineAction::slouchRecapture)))
        return;
    // Also while the capture waits for the engine: the button reads "Hold…" and ignores clicks.
    view.setSlouchBusy(true);
    // Clears the last failure, so any notice that is shown belongs to this capture.
    view.setCalibrationNotice(std::nullopt);
    view.withEngine(
        EngineAction::slouchRecapture,
        {.run =
             [](const EngineParts& parts, std::function<void(ActionOutcome)> done) {
                 // A failed capture becomes its failure line; a success becomes no outcome.
                 parts.coordinator->captureSlouch([done](Result<SlouchSample, CalibrationFailure> result) {
                     done(result ? std::nullopt : ActionOutcome(Copy::calibrationFailureLine(result.error())));
                 });
             },
         .then =
             [self = QPointer<SettingsView>(&view)](const ActionOutcome& failure) {
                 if (!self) return;
                 if (failure) self->setCalibrationNotice(*failure);
                 // The profile is read again so that the slouch row shows the new sample. The busy
                 // flag is cleared only once that answer is in, so the button reads "Hold…" until
                 // then.
                 PostureCoordinator* coordinator = self->context().coordinator;
                 // With no coordinator there is no profile to refresh, so the busy flag is cleared
                 // at once.
                 if (!coordinator) {
                     self->setSlouchBusy(false);
                     return;
                 }
                 coordinator->currentProfile([self](std::optional<CalibrationProfile> profile) {
                     if (!self) return;
                     self->setProfile(std::move(profile));
                     self->setSlouchBusy(false);
                 });
             }},
        {});
}

QWidget* cameraRow(SettingsView& view) {
    auto* change = SettingsBlocks::softButton(qstr(Copy::setChange), {});
    QWidget* row = SettingsBlocks::row(qstr(Copy::calCameraTitle), qstr(Copy::calCameraSub), change);
    auto* subtitle = SettingsBlocks::subtitleOf(row);
    subtitle->setObjectName(QStringLiteral("camera-sub"));
    std::function<std::optional<std::string>()> lookup = view.context().defaultCameraName;
    // Without a lookup in the context, the default camera is asked of the V4L2 capture backend.
    if (!lookup) lookup = [] { return defaultCameraName(*CaptureBackend::v4l2()); };
    // Asking the capture nodes opens devices: done on the worker.
    view.onWorker<std::optional<std::string>>(
        lookup, [subtitle = QPointer<StyledLabel>(subtitle)](std::optional<std::string> name) {
            // The row shows Copy::calCameraSub until the worker answers; the QPointer skips the
            // update if the label has been destroyed by then.
            if (subtitle) subtitle->setText(QString::fromStdString(SettingsLines::cameraSub(name)));
        });
    return row;
}

QWidget* iPhoneRow() {
    return SettingsBlocks::textPair(
        SettingsBlocks::badgedTitle(qstr(Copy::calIPhoneTitle), OstColor::textMuted, qstr(Copy::calIPhoneBadge)),
        settingsWrappingText(qstr(Copy::calIPhoneSub), OstFont::sans(11.5, QFont::Normal), OstColor::textMuted), 12);
}

// A 6 px brand dot.
class Dot : public QWidget {
public:
    Dot() { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OstColor::brand500);
        painter.drawEllipse(QRectF(rect()));
    }
};

QWidget* hintLine(ContextMismatch mismatch) {
    auto* hint = new QWidget;
    hint->setObjectName(QStringLiteral("calibration-hint"));
    auto* layout = new QHBoxLayout(hint);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(6);
    auto* dot = new Dot;
    dot->setObjectName(QStringLiteral("calibration-hint-dot"));
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    auto* text = settingsWrappingText(QString::fromStdString(Copy::contextHintLine(mismatch)),
                                      OstFont::mono(11, QFont::Normal), OstColor::stone600);
    text->setObjectName(QStringLiteral("calibration-hint-text"));
    layout->addWidget(text, 1);
    return hint;
}

// Where the hint line goes, in `pane`: it holds the line while the context names a mismatch and takes no room
// otherwise.
QWidget* hintSlot(SettingsView& view, QWidget* pane) {
    auto* slot = new QWidget(pane);
    QVBoxLayout* layout = PaneSupport::column(slot);
    auto show = [&view, slot, layout] {
        // Deletes the earlier line and its layout item first, so the slot never holds more than
        // one hint line across context changes.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const std::optional<ContextMismatch> mismatch = view.context().mismatch;
        if (mismatch) layout->addWidget(hintLine(*mismatch));
        slot->setVisible(mismatch.has_value());
    };
    // The slot is the connection's context object, so the connection ends with the slot. The
    // lambda holds the view by reference and so relies on the view outliving the slot.
    QObject::connect(&view, &SettingsView::contextChanged, slot, show);
    show();
    return slot;
}

QWidget* autoNote() {
    return SettingsBlocks::symbolNote(
        SettingsBlocks::symbol("checkmark", 11, QFont::Bold, OstColor::brand500, 2), 8,
        settingsWrappingText(qstr(Copy::calAutoNote), OstFont::sans(11.5, QFont::Normal), OstColor::stone600));
}

}  // namespace

QWidget* makeCalibrationPane(SettingsView& view) {
    auto* pane = new QWidget;
    QVBoxLayout* layout = column(pane);

    auto* recalibrate = new RecalibrateButton;
    recalibrate->setObjectName(QStringLiteral("button-recalibrate"));
    // Hands the click to the context's onRecalibrate; when that is unset, the click has no effect.
    QObject::connect(recalibrate, &QAbstractButton::clicked, pane, [&view] {
        if (view.context().onRecalibrate) view.context().onRecalibrate();
    });
    QWidget* baseline = SettingsBlocks::row(qstr(Copy::calBaselineTitle), {}, recalibrate);
    auto* baselineSub = SettingsBlocks::subtitleOf(baseline);
    baselineSub->setObjectName(QStringLiteral("baseline-sub"));
    layout->addWidget(baseline);

    auto* notice = settingsWrappingText({}, OstFont::sans(11, QFont::Normal), OstColor::clay500);
    notice->setObjectName(QStringLiteral("calibration-notice"));
    notice->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(notice);
    layout->addWidget(SettingsBlocks::divider());

    // The button starts without text; showBusy below gives it its label.
    auto* slouchButton = SettingsBlocks::softButton({}, [&view] { recapture(view); });
    slouchButton->setObjectName(QStringLiteral("button-recapture"));
    QWidget* slouch = SettingsBlocks::row(qstr(Copy::calSlouchTitle), {}, slouchButton);
    auto* slouchSub = SettingsBlocks::subtitleOf(slouch);
    slouchSub->setObjectName(QStringLiteral("slouch-sub"));
    layout->addWidget(slouch);
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(cameraRow(view));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(iPhoneRow());
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(hintSlot(view, pane));
    layout->addWidget(autoNote());

    auto showProfile = [&view, baselineSub, slouchSub] {
        baselineSub->setText(QString::fromStdString(SettingsLines::baselineSub(view.profile(), view.calendar())));
        slouchSub->setText(QString::fromStdString(SettingsLines::slouchSub(view.profile())));
    };
    auto showNotice = [&view, notice] {
        notice->setVisible(view.calibrationNotice().has_value());
        notice->setText(QString::fromStdString(view.calibrationNotice().value_or(std::string())));
    };
    auto showBusy = [&view, slouchButton] {
        // The size hint follows the text, so the layout is told to recompute the size whenever the
        // label switches.
        slouchButton->setText(view.slouchBusy() ? QStringLiteral("Hold…") : qstr(Copy::calRecapture));
        slouchButton->updateGeometry();
    };
    QObject::connect(&view, &SettingsView::profileChanged, pane, showProfile);
    QObject::connect(&view, &SettingsView::calibrationNoticeChanged, pane, showNotice);
    QObject::connect(&view, &SettingsView::slouchBusyChanged, pane, showBusy);
    // The first calls fill the labels from the view's current state, before any signal fires.
    showProfile();
    showNotice();
    showBusy();

    // Runs after the connections because a fixture profile is set synchronously; only a connected
    // profileChanged reaches showProfile.
    loadProfile(view);
    // The engine arrived: its profile replaces what was shown without it.
    QObject::connect(&view, &SettingsView::contextChanged, pane, [&view] { loadProfile(view); });
    return pane;
}

}  // namespace ostrel
