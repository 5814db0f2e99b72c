/*
 * Presents the recalibration guide, one window at a time. show() builds a model, a view over it
 * and a hosting window, then starts the hold loop. The view builds its stage panel from the model
 * once and then redraws it on each changed signal. The guide can close through Cancel, Escape or
 * the model's own close after a success. Each of these ends in the window's Close event, which
 * tears down: the model is closed and the window is deleted later, taking the view and the model,
 * its child, with it.
 */
#include "Calibration/CalibrationGuideWindowController.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Calibration/CalibrationGuideModel.hpp"
#include "Calibration/CalibrationParts.hpp"
#include "Calibration/CalibrationStagePanel.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/CardHostingView.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/WindowPresentation.hpp"
#include "Popover/PeekPreviewController.hpp"

namespace ostrel {

CalibrationGuideView::CalibrationGuideView(CalibrationGuideModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("calibration-guide-view"));
    QVBoxLayout* panelArea = CalibrationParts::holdCanvas(*this);
    // Asked for before the panel is built, so a picture that can be made shows from the first
    // frame.
    model_.ensurePreview();
    panel_ = new CalibrationStagePanel({.title = std::string(title()),
                                        .bodyText = std::string(Copy::recalBody),
                                        .tips = CalibrationStagePanel::holdTips(),
                                        .countdown = model_.countdown(),
                                        .failure = model_.failure(),
                                        .preview = model_.previewSession()});
    panelArea->addWidget(panel_, 1);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());

    layout->addWidget(CalibrationParts::hairline());
    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(20, 9, 20, 9);
    footerLayout->addStretch();
    auto* cancel =
        new OstGhostButton(QString::fromUtf8(Copy::ob5Cancel.data(), static_cast<qsizetype>(Copy::ob5Cancel.size())));
    cancel->setObjectName(QStringLiteral("guide-cancel"));
    // Closing the model calls its onClose, which closes the window and so reaches tearDown.
    connect(cancel, &QAbstractButton::clicked, this, [this] { model_.close(); });
    footerLayout->addWidget(cancel);
    layout->addWidget(footer);

    // The panel was built from the model as it stands; from now on it follows the model in place.
    connect(&model_, &CalibrationGuideModel::changed, this, [this] { refresh(); });
}

std::string_view CalibrationGuideView::title() const {
    return model_.phase() == CalibrationGuideModel::Phase::done ? Copy::recalDone : Copy::recalTitle;
}

void CalibrationGuideView::refresh() {
    // Asked for again on each change, since no session may have been made when the view was built.
    model_.ensurePreview();
    panel_->showTitle(title());
    panel_->showHold(model_.countdown(), model_.failure(), model_.previewSession());
}

CalibrationGuideWindowController::CalibrationGuideWindowController(QObject* parent) : QObject(parent) {}

CalibrationGuideWindowController::~CalibrationGuideWindowController() {
    // The filter is removed first, so the window, deleted later, sends no more events to a
    // controller that is going away.
    if (!window_) return;
    window_->removeEventFilter(this);
    tearDown();
}

void CalibrationGuideWindowController::show(PostureGateway& gateway, std::function<void()> onCalibrated,
                                            Inputs inputs) {
    show(&gateway, std::move(onCalibrated), inputs);
}

void CalibrationGuideWindowController::show(PostureGateway* gateway, std::function<void()> onCalibrated,
                                            Inputs inputs) {
    // A second request only brings the open guide forward; its gateway and callback are not used.
    if (window_) {
        presentWindow(*window_);
        return;
    }
    // The guide takes a sibling of the shared picture; without one it passes null and the model
    // makes its own.
    auto* model = new CalibrationGuideModel(gateway, inputs.preview ? inputs.preview->makeSibling() : nullptr,
                                            inputs.timers ? *inputs.timers : QtTimerFactory::shared());
    model->setOnCalibrated(std::move(onCalibrated));
    const QPointer<CalibrationGuideWindowController> self(this);
    model->setOnClose([self] {
        if (self && self->window_) self->window_->close();
    });
    auto* view = new CalibrationGuideView(*model);
    // Parented to the view, the model goes when the window is deleted.
    model->setParent(view);
    auto* window = new CardHostingView(view);
    window->setObjectName(QStringLiteral("calibration-guide-window"));
    window->installEventFilter(this);
    closeOnEscape(*window);
    window_ = window;
    model_ = model;
    CalibrationParts::showHoldWindow(*window, inputs.fixtureAnchor);
    model->run();
}

bool CalibrationGuideWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) tearDown();
    return QObject::eventFilter(watched, event);
}

void CalibrationGuideWindowController::tearDown() {
    // The fields are cleared before the model closes, so its onClose finds no window to close
    // again. Cancel leads to model close, then window close, then this method, where the model's
    // second close() returns at once.
    QPointer<CalibrationGuideModel> model = model_;
    QWidget* window = window_;
    window_ = nullptr;
    model_ = nullptr;
    if (model) model->close();
    if (window) window->deleteLater();
}

}  // namespace ostrel
