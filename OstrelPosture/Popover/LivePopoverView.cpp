/*
 * Wraps a PopoverRootView in a zero-margin column, feeding it the coordinator's newest update, the
 * hint and the host's actions, with an outline widget laid over the edge. When a coordinator
 * exists at construction, follow connects its latestChanged and the hint's mismatchChanged to the
 * root. Otherwise the root starts from an uncalibrated update on the starting card. Later, attach
 * sets the coordinator, pushes the newest update and hint, and connects the same way. coordinator_
 * is a QPointer, so resume and pause do nothing once the coordinator object is destroyed.
 */
#include "Popover/LivePopoverView.hpp"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "App/PostureCoordinator.hpp"
#include "Calibration/ContextHintModel.hpp"
#include "DesignSystem/OstColor.hpp"
#include "Popover/PopoverRootView.hpp"

namespace ostrel {
namespace {

// The page's outline, drawn over its edge.
class Outline final : public QWidget {
public:
    // Being transparent for mouse events lets clicks pass through to the page beneath. The
    // translucent background means only the drawn line covers it.
    explicit Outline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(OstColor::borderSubtle, 1));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half a pixel puts the 1-px pen on whole pixels inside the widget instead of
        // splitting it across the edge, where half would be clipped.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Without a coordinator, returns a default update with the run state set to Uncalibrated, so the
// root has a state to build from.
EngineUpdate latestOf(const PostureCoordinator* coordinator) {
    if (coordinator) return coordinator->latest();
    EngineUpdate update;
    update.runState = RunState{RunState::Uncalibrated{}};
    return update;
}

}  // namespace

LivePopoverView::LivePopoverView(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), coordinator_(inputs_.coordinator) {
    setObjectName(QStringLiteral("livePopover"));
    ContextHintModel* hint = inputs_.contextHint;
    // starting is true only when no coordinator was given. The resume and pause handlers read
    // coordinator_ at click time rather than capturing a pointer, so they work once attach has set
    // it.
    root_ = new PopoverRootView({.update = latestOf(inputs_.coordinator),
                                 .peekPreview = inputs_.peekPreview,
                                 .initialRoute = PopoverRoute::main,
                                 .onResume =
                                     [this] {
                                         if (coordinator_) coordinator_->resume();
                                     },
                                 .onPauseTomorrow =
                                     [this] {
                                         if (coordinator_) coordinator_->pause(PauseEnd{PauseEnd::UntilTomorrow{}});
                                     },
                                 .onDashboard = inputs_.onDashboard,
                                 .onSettings = inputs_.onSettings,
                                 .onNotifyMe = inputs_.onNotifyMe,
                                 .onRecalibrate = inputs_.onRecalibrate,
                                 .onCameraSettings = inputs_.onCameraSettings,
                                 .hint = hint ? hint->mismatch() : std::nullopt,
                                 .initialNotifyOptedIn = inputs_.initialNotifyOptedIn,
                                 .starting = !inputs_.coordinator,
                                 .timers = inputs_.timers,
                                 .clock = inputs_.clock,
                                 .calendar = inputs_.calendar},
                                this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(root_);
    outline_ = new Outline(this);
    // Each page change asks the layout to read sizeHint again, and sizeHint forwards the root's
    // size.
    connect(root_, &PopoverRootView::pageChanged, this, [this] { updateGeometry(); });
    if (coordinator_) follow(hint);
}

void LivePopoverView::attach(PostureCoordinator& coordinator, ContextHintModel* hint) {
    // A second attach is ignored while a coordinator is held, so its connections are not made
    // twice.
    if (coordinator_) return;
    coordinator_ = &coordinator;
    inputs_.coordinator = &coordinator;
    if (hint) root_->setHint(hint->mismatch());
    root_->apply(coordinator.latest());
    follow(hint);
}

void LivePopoverView::follow(ContextHintModel* hint) {
    PostureCoordinator* coordinator = coordinator_;
    // The connections use root_ as their context, so they end when the root is destroyed. They
    // also end when the sending coordinator or hint is destroyed.
    connect(coordinator, &PostureCoordinator::latestChanged, root_,
            [root = root_, coordinator] { root->apply(coordinator->latest()); });
    if (hint) {
        connect(hint, &ContextHintModel::mismatchChanged, root_,
                [root = root_, hint] { root->setHint(hint->mismatch()); });
    }
}

QSize LivePopoverView::sizeHint() const {
    return root_->sizeHint();
}

void LivePopoverView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The outline is a child outside the layout. On every resize it is set to the whole page and
    // raised above the root.
    outline_->setGeometry(rect());
    outline_->raise();
}

}  // namespace ostrel
