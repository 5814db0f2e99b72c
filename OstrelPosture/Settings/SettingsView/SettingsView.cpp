/*
 * Builds the settings window's content: a header with the title and version badge, a fixed-width
 * sidebar of tab buttons, a one-pixel divider and an overlay scroll area that holds the current
 * tab's pane. selectTab swaps panes by dropping the old holder and building a new one, then emits
 * tabChanged so each sidebar button re-reads its checked state from tab_. The shared per-window
 * state is held in fields whose setters store the value and emit a matching signal for the panes
 * to follow. withEngine and holdsForEngine send an engine action to the coordinator or inbox
 * watcher when the context has it, else to the context's hold callback or a fallback. onWorker
 * passes work to the context's worker and guards the GUI-thread callback with a QPointer.
 */
#include "Settings/SettingsView/SettingsView.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "App/BundleInfo.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/OverlayScrollArea.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/Symbols.hpp"
#include "Settings/AccountPanes.hpp"
#include "Settings/SettingsView/SettingsBlocks.hpp"
#include "Settings/SettingsView/SettingsLines.hpp"
#include "Settings/SettingsView/SettingsPanes.hpp"

namespace ostrel {
namespace {

// The Window colour in the palette is only painted when autoFillBackground is on; without it the
// parent's colour would show through. The view, the scroll viewport and each pane holder rely on
// this.
void fillBackground(QWidget& widget, const QColor& colour) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
}

// One sidebar entry: symbol and label, on a tinted rounded tile while selected.
class TabButton : public QAbstractButton {
public:
    // The same radius shapes the selected tile and the focus ring, so the ring hugs the tile.
    static constexpr double radiusPx = 14;

    TabButton(SettingsTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
        setText(qstr(settingsTabLabel(tab)));
        // tabButton finds a button by this "tab-" name, and the window controller uses that lookup
        // to focus the opening tab, so both sides must build the name the same way.
        setObjectName(QStringLiteral("tab-") + qstr(rawValue(tab)));
        setFont(OstFont::sans(13, QFont::Bold));
        // Checkable so that isChecked drives paintEvent. Because nextCheckState is empty, a click
        // never toggles the button; only the view's tabChanged handler sets it.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        FocusRing::attachRounded(*this, radiusPx, OstColor::ring);
    }
    SettingsTab tab() const { return tab_; }
    // The width is the sidebar width less its layout's 14 px left and right margins, so 192 - 28 =
    // 164. The height is one text line plus 8 px above and below.
    QSize sizeHint() const override { return {SettingsView::sidebarWidthPx - 28, fontMetrics().height() + 16}; }

protected:
    void nextCheckState() override {}  // the view decides which tab is selected
    // The arrows move between the tabs as in a list, and stop at the first and the last: the sidebar is left by Tab,
    // never by an arrow that would wrap round to the pane's far end.
    void keyPressEvent(QKeyEvent* event) override {
        // Up and Left move back, Down and Right move forward. Any other key, such as Space, goes
        // to the base class.
        const bool back = event->key() == Qt::Key_Up || event->key() == Qt::Key_Left;
        if (!back && event->key() != Qt::Key_Down && event->key() != Qt::Key_Right) {
            QAbstractButton::keyPressEvent(event);
            return;
        }
        // The sidebar holds the tabs alone, in their order.
        const QList<QAbstractButton*> tabs = parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
        // On the first tab, Up gives index -1 and on the last, Down gives tabs.size(). Both fail
        // the range check below, so the focus stays where it is.
        const qsizetype at = tabs.indexOf(this) + (back ? -1 : 1);
        // The focus reason is the one Tab or Backtab would give, so the move counts as keyboard
        // navigation.
        if (at >= 0 && at < tabs.size()) tabs[at]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool selected = isChecked();
        // Only the selected tab gets the tinted tile; an unselected one shows its symbol and text
        // on the sidebar's own background.
        if (selected) painter.fillPath(continuousRoundedPath(QRectF(rect()), radiusPx), OstColor::surfaceSubtle);
        const QColor colour = selected ? OstColor::textStrong : OstColor::stone600;
        // The pixmap is drawn at the device's pixel ratio so the symbol stays sharp on
        // high-density screens. It takes the same colour as the text.
        const QPixmap symbol = symbolPixmap(settingsTabSymbol(tab_), 14, colour, painter.device()->devicePixelRatioF());
        // The 14 px symbol is centred in a 16 px slot that starts at x = 12: 12 + (16 - 14) / 2 =
        // 13.
        const double symbolX = 12 + (16 - 14) / 2.0;
        painter.drawPixmap(QPointF(symbolX, (height() - 14) / 2.0), symbol);
        painter.setPen(colour);
        painter.setFont(font());
        // The text starts after the slot start, slot width and a 9 px gap (12 + 16 + 9 = 37), and
        // its width also leaves 12 px on the right.
        painter.drawText(QRectF(12 + 16 + 9, 0, width() - 37 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    SettingsTab tab_;
};

}  // namespace

SettingsView::SettingsView(AppSettings& settings, SettingsTab tab, SettingsContext context, QWidget* parent)
    : QWidget(parent), settings_(settings), tab_(tab), context_(std::move(context)) {
    setObjectName(QStringLiteral("settings-view"));
    setFixedSize(widthPx, heightPx);
    fillBackground(*this, OstColor::surfaceCard);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header sits on top; the row below it gets stretch 1 and takes all the remaining height.
    layout->addWidget(makeHeader());

    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(makeSidebar());
    auto* hairline = SettingsBlocks::divider();
    // The divider is pinned to 1 px wide, and its Expanding vertical policy lets it run the full
    // height of the row.
    hairline->setFixedSize(1, QWIDGETSIZE_MAX);
    hairline->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    main->addWidget(hairline);
    // The scroll indicator lies in the pane's trailing padding, so a pane that scrolls is as wide as one that does
    // not and its controls stay put when the tab changes.
    scroll_ = new OverlayScrollArea;
    scroll_->setObjectName(QStringLiteral("settings-scroll"));
    // Painting the viewport keeps the space under a short pane in the card colour.
    fillBackground(*scroll_->viewport(), OstColor::surfaceCard);
    // With stretch 1 the scroll area takes all the width that the sidebar and the divider leave:
    // 720 - 192 - 1 = 527.
    main->addWidget(scroll_, 1);
    layout->addLayout(main, 1);

    // This must come last, because selectTab calls takeWidget on scroll_. tab_ was set in the
    // initializer, so makeSidebar already checked the right button.
    selectTab(tab);
}

QWidget* SettingsView::makeHeader() {
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(20, 16, 20, 10);
    auto* title = settingsText(qstr(Copy::setTitle), OstFont::tracked(OstFont::sans(15, QFont::Black), -0.3),
                               OstColor::textStrong);
    title->setObjectName(QStringLiteral("settings-title"));
    title->setContentsMargins(78, 0, 0, 0);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* badge = settingsText(QString::fromStdString(SettingsLines::versionBadge(BundleInfo::version())),
                               OstFont::tracked(OstFont::mono(9.5, QFont::Bold), 0.7), OstColor::textSubtle);
    badge->setObjectName(QStringLiteral("settings-version"));
    layout->addWidget(badge);
    return header;
}

QWidget* SettingsView::makeSidebar() {
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("settings-sidebar"));
    sidebar->setFixedWidth(sidebarWidthPx);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(14, 6, 14, 0);
    layout->setSpacing(2);
    // There is one button per SettingsTab, in allCases order. The buttons are the sidebar's only
    // direct button children, in that order, which is what TabButton's arrow-key handling counts
    // on.
    for (SettingsTab tab : allCases<SettingsTab>()) {
        auto* button = new TabButton(tab, sidebar);
        button->setChecked(tab == tab_);
        // Clicking the tab already shown still calls selectTab, which rebuilds its pane.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        // Each button re-derives its checked state from tab_ on every tabChanged. Using the button
        // as the context object ends the connection when the button goes.
        connect(this, &SettingsView::tabChanged, button, [this, button] { button->setChecked(button->tab() == tab_); });
        layout->addWidget(button);
    }
    // The trailing stretch keeps the buttons packed at the top of the sidebar.
    layout->addStretch(1);
    return sidebar;
}

QAbstractButton* SettingsView::tabButton(SettingsTab tab) const {
    // findChild searches recursively by the object name set in TabButton's constructor and returns
    // null when no such child exists.
    return findChild<QAbstractButton*>(QStringLiteral("tab-") + qstr(rawValue(tab)));
}

void SettingsView::selectTab(SettingsTab tab) {
    // tab_ is set before the pane is built and before tabChanged fires, so the pane builders and
    // the buttons' handlers read the new tab.
    tab_ = tab;
    // takeWidget releases the old holder from the scroll area. Hiding it removes it from view at
    // once, and deleteLater defers the delete to the event loop, so the old pane is not destroyed
    // while a call from inside it may still be running.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto* holder = new QWidget;
    fillBackground(*holder, OstColor::surfaceCard);
    // The scroll area gives the pane the height its rows take at the area's width; the rows' minimum heights, each
    // taken at its narrowest, add up to more and would make a short pane scroll.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(paneLeadingPaddingPx, paneTopPaddingPx, paneTrailingPaddingPx, paneBottomPaddingPx);
    layout->setSpacing(0);
    // pane_ now points at the new pane; the previous one is already queued for deletion.
    pane_ = makePane(tab);
    pane_->setObjectName(QStringLiteral("pane-") + qstr(rawValue(tab)));
    layout->addWidget(pane_);
    // The stretch under the pane keeps a short pane at the top of the holder.
    layout->addStretch(1);
    // The scroll area takes ownership of the new holder, and later selectTab calls release it
    // again with takeWidget.
    scroll_->setWidget(holder);
    emit tabChanged();
}

QWidget* SettingsView::makePane(SettingsTab tab) {
    // Each case except account returns here. Account, and any value outside the listed
    // enumerators, falls out of the switch to the account pane below.
    switch (tab) {
        case SettingsTab::general:
            return makeGeneralPane(*this);
        case SettingsTab::nudges:
            return makeNudgesPane(*this);
        case SettingsTab::calibration:
            return makeCalibrationPane(*this);
        case SettingsTab::privacy:
            return makePrivacyPane(*this);
        case SettingsTab::mcp:
            return makeMcpPane(*this);
        case SettingsTab::subscription:
            return makeSubscriptionPane(*this);
        case SettingsTab::account:
            break;
    }
    // The account pane is not handed the view. It gets only these context entries and a pointer to
    // the settings.
    return accountPane({.fixtureAccount = context_.fixtureAccount,
                        .session = context_.session,
                        .onSignIn = context_.onSignIn,
                        .settings = &settings_,
                        .dialogs = context_.dialogs});
}

void SettingsView::attach(const SettingsContext& newer) {
    // Only the coordinator and inbox pointers are compared. When both match, the other fields are
    // not taken either and no signal fires, so a repeated attach does nothing.
    if (newer.coordinator == context_.coordinator && newer.mcpInbox == context_.mcpInbox) return;
    context_.coordinator = newer.coordinator;
    context_.mcpInbox = newer.mcpInbox;
    // The mismatch and the stored-profile and audit readers travel with the new parts. Every other
    // context field keeps the value given at construction.
    context_.mismatch = newer.mismatch;
    context_.readStoredProfile = newer.readStoredProfile;
    context_.readStoredAudit = newer.readStoredAudit;
    // The shown pane is not rebuilt; panes that listen to contextChanged reload through the new
    // parts.
    emit contextChanged();
}

void SettingsView::setProfile(std::optional<CalibrationProfile> profile) {
    // Each setter stores its value and emits its signal on every call, even when the value is
    // unchanged, so listeners refresh each time.
    profile_ = std::move(profile);
    emit profileChanged();
}

void SettingsView::setCalibrationNotice(std::optional<std::string> notice) {
    calibrationNotice_ = std::move(notice);
    emit calibrationNoticeChanged();
}

void SettingsView::setSlouchBusy(bool busy) {
    slouchBusy_ = busy;
    emit slouchBusyChanged();
}

void SettingsView::setCorruptCount(int count) {
    corruptCount_ = count;
    emit corruptCountChanged();
}

void SettingsView::setAuditEntries(std::vector<MCPAuditEntry> entries) {
    auditEntries_ = std::move(entries);
    emit auditEntriesChanged();
}

namespace {

// The engine's part `action` is carried out with.
bool hasPartFor(EngineAction action, const SettingsContext& context) {
    // mcpReset needs the inbox watcher. Every other action needs the coordinator. For example,
    // mcpReset with a coordinator but no inbox has no part to run with.
    return action == EngineAction::mcpReset ? context.mcpInbox != nullptr : context.coordinator != nullptr;
}

}  // namespace

bool SettingsView::holdsForEngine(EngineAction action) const {
    // This is false whenever the needed part is present, and false when it is missing but no hold
    // callback was given.
    return !hasPartFor(action, context_) && context_.holdForEngine;
}

void SettingsView::withEngine(EngineAction action, EngineWork work, const std::function<void()>& without) {
    // The order is: run now when the part is present, otherwise hold, otherwise fall back. When no
    // hold callback and no `without` exist, the action is dropped.
    if (hasPartFor(action, context_)) {
        // The continuation is moved out so the completion callback can own it. The wrapper skips
        // calling it when it is empty.
        auto then = std::move(work.then);
        work.run({.coordinator = context_.coordinator, .mcpInbox = context_.mcpInbox},
                 [then = std::move(then)](ActionOutcome outcome) {
                     if (then) then(outcome);
                 });
    } else if (context_.holdForEngine) {
        // The whole work, continuation included, goes to the hold callback.
        context_.holdForEngine(action, std::move(work));
    } else if (without) {
        without();
    }
}

void SettingsView::onWorker(std::function<void()> work, std::function<void()> done) {
    // The QPointer turns null once the view is destroyed, so `done` is skipped, though `work`
    // still runs. `done` may also be empty, since it is defaulted in the declaration.
    afterWork(context_.worker, std::move(work), [self = QPointer<SettingsView>(this), done = std::move(done)] {
        if (self && done) done();
    });
}

}  // namespace ostrel
