/*
 * Builds and swaps the popover's pages: go() tears down the current page, ending any peek visit
 * and its preview session, then builds the main, camera peek or coming-soon page and inserts it
 * above the layout's stretch. The main page remembers a key for its face and rebuilds face and
 * footer only when a new update changes that key; otherwise the update goes to the existing face.
 * inputs_ keeps the latest update, starting flag, hint and callbacks, which every page reads when
 * built, so a later page shows the newest state. pageChanged is emitted whenever a page or face is
 * replaced.
 */
#include "Popover/PopoverRootView.hpp"

#include <QVBoxLayout>

#include "DesignSystem/OstColor.hpp"
#include "Popover/CameraPeekView.hpp"
#include "Popover/FakeDoorView.hpp"
#include "Popover/GenericStateFace.hpp"
#include "Popover/MainFace.hpp"
#include "Popover/PausedFace.hpp"
#include "Popover/PeekPreviewController.hpp"
#include "Popover/PopoverFooter.hpp"
#include "Popover/PopoverHeader.hpp"
#include "Popover/PopoverLooks.hpp"

namespace ostrel {

// What decides the widgets of the main page's face; anything else changes in place. Declared outside the anonymous
// namespace: the main page, a member class of the view and so of external linkage, holds one, and such a class may
// not hold a type private to one source file (GCC warns wherever this file is not compiled on its own, as in the
// library's unity build).
struct PopoverFaceKey {
    PopoverFace face = PopoverFace::main;
    std::optional<PopoverLooks::StateCard> card;
    // Defaulted equality compares face and card together, so two state cards with different cards
    // count as a change and rebuild the face.
    bool operator==(const PopoverFaceKey&) const = default;
};

namespace {

// Starting wins over whatever the update says; only the state card face carries a card, so other
// faces keep one key across updates and are refreshed in place.
PopoverFaceKey faceKey(const EngineUpdate& update, bool starting) {
    if (starting) return {PopoverFace::starting, PopoverLooks::StateCard::starting};
    const PopoverFace face = PopoverLooks::face(update);
    if (face != PopoverFace::stateCard) return {face, std::nullopt};
    return {face, PopoverLooks::stateCard(update.runState, &update)};
}

// Falls back to a static tomorrow value when the run state is not Paused; being static, the
// returned reference stays valid after the call.
const PauseEnd& pauseEnd(const EngineUpdate& update) {
    static const PauseEnd tomorrow{PauseEnd::UntilTomorrow{}};
    const auto* paused = std::get_if<RunState::Paused>(&update.runState.value);
    return paused ? paused->until : tomorrow;
}

// Hiding and unparenting at once takes the widget out of its parent's layout and children now,
// while deleteLater defers destruction to the event loop, so a page can be dropped from inside one
// of its own callbacks. Null is ignored.
void dropLater(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace

// Header, the face for the run state and, under the main face only, the footer.
class PopoverRootView::MainPage final : public QWidget {
public:
    // The header is built first and stays for the page's life; only the face and footer below it
    // are rebuilt.
    MainPage(PopoverRootView& root, const EngineUpdate& update) : QWidget(&root), root_(root) {
        setObjectName(QStringLiteral("mainPage"));
        setFixedWidth(widthPx);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(16, 16, 16, 16);
        column_->setSpacing(12);
        header_ = new PopoverHeader(
            update, [this] { root_.go(PopoverRoute::peek); }, this);
        column_->addWidget(header_);
        if (root_.inputs_.starting) header_->showStarting();
        buildFace(update);
    }

    // True when the face was replaced.
    bool apply(const EngineUpdate& update) {
        // The header follows every update, whether or not the face is replaced.
        header_->apply(update);
        if (faceKey(update, root_.inputs_.starting) != key_) {
            buildFace(update);
            return true;
        }
        switch (key_.face) {
            case PopoverFace::main:
                static_cast<MainFace*>(face_)->apply(update);
                break;
            case PopoverFace::paused:
                static_cast<PausedFace*>(face_)->apply(pauseEnd(update));
                break;
            case PopoverFace::stateCard:
                // The state card face is handed the clock's current time on each refresh.
                static_cast<GenericStateFace*>(face_)->apply(update.runState, &update, root_.inputs_.clock->now());
                break;
            case PopoverFace::starting:
                break;
        }
        return false;
    }

    void setHint(std::optional<ContextMismatch> hint) {
        // With no footer the hint is only kept in the root's inputs, and a footer built later
        // reads it from there.
        if (footer_) footer_->setHint(hint);
    }

private:
    void buildFace(const EngineUpdate& update) {
        // Both old widgets go before the new ones are added, keeping the column as header, face,
        // footer.
        dropLater(face_);
        dropLater(footer_);
        // Reset because the new face may have no footer, and setHint tests it for null.
        footer_ = nullptr;
        key_ = faceKey(update, root_.inputs_.starting);
        const Inputs& in = root_.inputs_;
        switch (key_.face) {
            case PopoverFace::main:
                face_ = new MainFace(
                    update, [this] { root_.go(PopoverRoute::peek); }, [this] { root_.go(PopoverRoute::fakeDoor); },
                    this);
                break;
            case PopoverFace::paused:
                face_ = new PausedFace(pauseEnd(update), in.onResume, in.onPauseTomorrow, *in.calendar, this);
                break;
            case PopoverFace::stateCard:
                face_ = new GenericStateFace(update.runState, &update, in.clock->now(),
                                             {in.onRecalibrate, in.onCameraSettings}, this);
                break;
            case PopoverFace::starting:
                // The starting card is built without the update or any actions.
                face_ = new GenericStateFace(PopoverLooks::startingCard(), {}, this);
                break;
        }
        column_->addWidget(face_);
        // The footer is added after the face, so it sits at the bottom of the column.
        if (PopoverLooks::hasFooter(key_.face)) {
            footer_ = new PopoverFooter(in.hint, {in.onRecalibrate, in.onDashboard, in.onSettings}, this);
            column_->addWidget(footer_);
        }
    }

    PopoverRootView& root_;
    QVBoxLayout* column_;
    PopoverHeader* header_;
    // The face and card the current face_ was built for; apply() compares the next update's key
    // with it.
    PopoverFaceKey key_;
    QWidget* face_ = nullptr;
    PopoverFooter* footer_ = nullptr;
};

// route_ and notifyOptedIn_ read from inputs_ after it was moved in; this works because inputs_ is
// declared before them, so it is initialised first.
PopoverRootView::PopoverRootView(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      route_(inputs_.initialRoute),
      notifyOptedIn_(inputs_.initialNotifyOptedIn) {
    setObjectName(QStringLiteral("popoverRoot"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OstColor::surfaceCard);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch is added once; every page is inserted at index 0 above it, so the page sits at
    // the top and the stretch takes any extra height.
    column->addStretch(1);
    // With page_ still null the teardown in go() does nothing on this first call.
    go(route_);
}

PopoverRootView::~PopoverRootView() {
    // The page goes with the root: a peek visit ends here too.
    endPeekVisit();
}

QWidget* PopoverRootView::fixture(QWidget* parent, const EngineUpdate& update, PopoverRoute route) {
    // Every other input keeps its default: no preview controller, no hint and callbacks that do
    // nothing.
    return new PopoverRootView({.update = update, .initialRoute = route}, parent);
}

QWidget* PopoverRootView::fixturePeek(QWidget* parent, const EngineUpdate& update) {
    return fixture(parent, update, PopoverRoute::peek);
}

CameraPeekView* PopoverRootView::peekPage() const {
    // The cast holds because go() always sets route_ and page_ together.
    return route_ == PopoverRoute::peek ? static_cast<CameraPeekView*>(page_) : nullptr;
}

FakeDoorView* PopoverRootView::fakeDoorPage() const {
    return route_ == PopoverRoute::fakeDoor ? static_cast<FakeDoorView*>(page_) : nullptr;
}

void PopoverRootView::endPeekVisit() {
    if (CameraPeekView* peek = peekPage()) {
        // The visit's picture ends now, whatever ends the visit; the controller forgets it when it still holds it.
        const std::shared_ptr<PreviewSession> session = peek->session();
        peek->shutDown();
        if (inputs_.peekPreview && session && inputs_.peekPreview->session() == session) {
            inputs_.peekPreview->stopSession();
        }
    }
}

void PopoverRootView::tearDownPage() {
    // Must run before page_ is cleared, since peekPage() finds the peek page through page_ and
    // route_.
    endPeekVisit();
    dropLater(page_);
    page_ = nullptr;
    // Cleared so apply() and setHint() never reach a main page that is being deleted.
    mainPage_ = nullptr;
}

void PopoverRootView::go(PopoverRoute route) {
    tearDownPage();
    // Set only after teardown, so endPeekVisit still sees the route of the page being left.
    route_ = route;
    auto* column = static_cast<QVBoxLayout*>(layout());
    switch (route) {
        case PopoverRoute::main:
            page_ = mainPage_ = new MainPage(*this, inputs_.update);
            break;
        case PopoverRoute::peek: {
            // One picture per visit, asked for as the page is built.
            std::shared_ptr<PreviewSession> session = inputs_.peekPreview ? inputs_.peekPreview->makeLayer() : nullptr;
            page_ = new CameraPeekView(inputs_.update,
                                       {.session = std::move(session),
                                        .onBack = [this] { leavePeek(); },
                                        .onResume = [this] { inputs_.onResume(); },
                                        .timers = inputs_.timers,
                                        .clock = inputs_.clock},
                                       this);
            break;
        }
        case PopoverRoute::fakeDoor:
            page_ = new FakeDoorView(
                notifyOptedIn_,
                [this] {
                    // The flag is set first so a coming-soon page built later opens already opted
                    // in; the live page is updated only if it is still the one shown.
                    notifyOptedIn_ = true;
                    if (FakeDoorView* door = fakeDoorPage()) door->setNotifyOptedIn(true);
                    inputs_.onNotifyMe();
                },
                [this] { go(PopoverRoute::main); }, this);
            break;
    }
    // Top-centred at the page's own width inside the root.
    column->insertWidget(0, page_, 0, Qt::AlignTop | Qt::AlignHCenter);
    page_->show();
    updateGeometry();
    // Hosts re-fit on each page change, since pages differ in height.
    emit pageChanged();
}

void PopoverRootView::leavePeek() {
    if (route_ != PopoverRoute::peek) return;
    go(PopoverRoute::main);
}

void PopoverRootView::apply(const EngineUpdate& update) {
    // Stored even while another page is shown, so returning to the main page builds it from the
    // newest update.
    inputs_.update = update;
    // Cleared before the main page applies, so the new key differs from the starting key and the
    // starting card is replaced on the first update.
    inputs_.starting = false;
    switch (route_) {
        case PopoverRoute::main:
            // Only a replaced face changes the height; in-place refreshes emit nothing.
            if (mainPage_->apply(update)) {
                updateGeometry();
                emit pageChanged();
            }
            break;
        case PopoverRoute::peek:
            peekPage()->apply(update);
            break;
        case PopoverRoute::fakeDoor:
            // The coming-soon page does not depend on the update.
            break;
    }
}

void PopoverRootView::setHint(std::optional<ContextMismatch> hint) {
    // An unchanged hint does no work.
    if (inputs_.hint == hint) return;
    inputs_.hint = hint;
    if (mainPage_) mainPage_->setHint(hint);
}

QSize PopoverRootView::sizeHint() const {
    if (!page_) return {widthPx, 0};
    // A page that supports height-for-width is measured at the fixed 340 px; others give their
    // size hint height. No page gives zero height.
    const int height = page_->hasHeightForWidth() ? page_->heightForWidth(widthPx) : page_->sizeHint().height();
    return {widthPx, height};
}

}  // namespace ostrel
