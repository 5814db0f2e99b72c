/*
 * Widget tests for the account tab of settings. An AccountPane is built from an AccountPaneContext
 * holding a SessionModel, optionally a fixture account and AppSettings, and it shows either a
 * guest pane or a signed-in pane. FakeAuthService records calls and lets a test answer each
 * pending one by hand, so the pane can be checked before and after the service replies. Other
 * tests go through SupabaseAuthService against a local FakeAuthBackend, or through a SettingsRig
 * whose dialog seam answers the delete confirmation. The last test renders both panes to screen
 * images.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "Account/SessionModel.hpp"
#include "Account/SupabaseAuthService.hpp"
#include "AwaitAnswer.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "FakeAuthBackend.hpp"
#include "FakeAuthService.hpp"
#include "Grab.hpp"
#include "QtWarningTrap.hpp"
#include "Settings/AccountPanes.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/SettingsView/SettingsBlocks.hpp"
#include "SettingsRig.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using test::FakeAuthService;
using test::findNamed;
using test::sampleAccount;

// Only the session and fixture are set, and every other context field keeps its default.
AccountPaneContext contextFor(SessionModel* session, std::optional<AccountInfo> fixture = std::nullopt) {
    AccountPaneContext context;
    context.session = session;
    context.fixtureAccount = std::move(fixture);
    return context;
}

bool showsSignedIn(const AccountPane& pane) {
    // No pane shown counts as not signed in.
    return pane.shownPane() && pane.shownPane()->objectName() == QStringLiteral("signedInPane");
}

TEST(AccountPanesTest, DerivedTexts) {
    // A missing email is shown as a dash, and the initials of a dash stay a dash.
    EXPECT_EQ(shownEmail(sampleAccount("A", std::nullopt)), "—");
    EXPECT_EQ(accountInitials("—"), "—");
    // Initials are the first two characters, upper-cased. "é" counts as one character, so "éa@x"
    // gives "ÉA".
    EXPECT_EQ(accountInitials("mira@example.com"), "MI");
    EXPECT_EQ(accountInitials("é"), "É");
    EXPECT_EQ(accountInitials("éa@x"), "ÉA");
    EXPECT_EQ(signedInDate(instantFromUnixSeconds(1'767'268'800)), "Jan 1, 2026");  // noon UTC
}

TEST(AccountPanesTest, TabFollowsTheSessionLive) {
    // The raw pointer is kept after SessionModel takes ownership, so the test can answer calls
    // while the session lives.
    auto* service = new FakeAuthService;
    SessionModel session{std::unique_ptr<AuthService>(service)};
    AccountPane pane(contextFor(&session));
    EXPECT_FALSE(showsSignedIn(pane));
    EXPECT_TRUE(findNamed<QAbstractButton>(pane, "signInButton")->isEnabled());

    session.apply(sampleAccount("A", std::nullopt, AuthProvider::apple));
    ASSERT_TRUE(showsSignedIn(pane));
    EXPECT_EQ(findNamed<QLabel>(pane, "email")->text(), QStringLiteral("—"));
    EXPECT_EQ(findNamed<QLabel>(pane, "avatar")->text(), QStringLiteral("—"));
    // The provider badge shows the provider in capitals.
    EXPECT_EQ(findNamed<QLabel>(pane, "providerBadge")->text(), QStringLiteral("APPLE"));

    findNamed<QAbstractButton>(pane, "signOutButton")->click();
    EXPECT_TRUE(showsSignedIn(pane));  // until the service answers
    service->answerDone(failure(AuthError{AuthError::Network{"down"}}));
    // A sign-out that fails on the network still ends the signed-in view.
    EXPECT_FALSE(showsSignedIn(pane));
}

// "Delete account?" is asked through the settings window's dialog seam, over the settings window; only the delete
// answer and a deletion that succeeds end the session.
TEST(AccountPanesTest, DeletionIsAskedOverTheSettingsWindowAndNeedsSuccess) {
    test::SettingsRig rig;
    auto* service = new FakeAuthService;
    SessionModel session{std::unique_ptr<AuthService>(service)};
    session.apply(sampleAccount());
    rig.context.session = &session;
    QString answer = QStringLiteral("Cancel");
    std::vector<QWidget*> parents;
    // Each confirmation checks its icon and texts, records its parent, then clicks the button
    // whose text equals the current `answer`.
    rig.context.dialogs.runAlert = [&](QMessageBox& box) {
        parents.push_back(box.parentWidget());
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.text(), QStringLiteral("Delete account?"));
        EXPECT_EQ(box.informativeText().toStdString(), Copy::acctDeleteSub);
        for (QAbstractButton* button : box.buttons())
            if (button->text() == answer) button->click();
    };
    SettingsView& view = rig.open(SettingsTab::account);
    auto askToDelete = [&] { findNamed<QPushButton>(view, "deleteButton")->click(); };

    askToDelete();
    // "Cancel" is answered, so nothing reaches the service.
    EXPECT_TRUE(service->calls.empty());

    answer = QString::fromStdString(std::string(Copy::setDeleteCTA));
    askToDelete();
    service->answerDone(failure(AuthError{AuthError::Unknown{"HTTP 500"}}));
    // A failed deletion leaves the account exactly as it was.
    EXPECT_EQ(session.account(), sampleAccount());

    askToDelete();
    service->answerDone(Unit{});
    EXPECT_FALSE(session.account());
    EXPECT_EQ(service->calls, (std::vector<std::string>{"delete", "delete"}));
    // All three asks, the cancelled one included, were shown over the settings window.
    EXPECT_EQ(parents, std::vector<QWidget*>(3, view.window()));
}

TEST(AccountPanesTest, WithoutAServiceSignInIsDimmedAndFixtureStays) {
    SessionModel session;
    AccountPane guest(contextFor(&session));
    // Without a service there is nothing to sign in with, so the button is disabled.
    EXPECT_FALSE(findNamed<QAbstractButton>(guest, "signInButton")->isEnabled());

    AccountPane fixture(contextFor(&session, sampleAccount()));
    findNamed<QAbstractButton>(fixture, "signOutButton")->click();
    // The fixture account is not held by the session, so sign-out leaves that pane signed in.
    EXPECT_TRUE(showsSignedIn(fixture));
}

TEST(AccountPanesTest, EveryBlockKeepsARowsRoomBetweenItsTextsAndItsControl) {
    // Each block names its control and a text of the column beside it (by its words, or by name for the card's
    // date line).
    struct Case {
        bool signedIn;
        const char* control;
        std::string_view text;
    };
    // The signed-in card's sub-line is found by its object name, and the others by their words.
    const Case cases[] = {
        {false, "signInButton", Copy::acctGuestSub},
        {true, "signOutButton", "signedInSub"},
        {true, "syncSwitch", Copy::acctSyncSub},
        {true, "deleteButton", Copy::acctDeleteSub},
    };
    SessionModel session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(accountPane(contextFor(&session, c.signedIn ? std::optional(sampleAccount()) : std::nullopt)));
        host.resize(560, 420);
        host.show();
        QWidget* text = nullptr;
        // Searches plain and styled labels by text, and any widget by object name. The last match
        // wins.
        for (auto* widget : host.findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(widget);
            auto* styled = qobject_cast<StyledLabel*>(widget);
            const QString words = label ? label->text() : styled ? styled->text() : QString();
            if (words.toStdString() == c.text || widget->objectName().toStdString() == c.text) text = widget;
        }
        ASSERT_TRUE(text);
        // The texts' column takes the width to spare, so its trailing edge is as far as its lines may reach.
        QWidget* column = text->parentWidget();
        const int columnEndPx = column->mapTo(&host, QPoint(column->width(), 0)).x();
        auto* control = findNamed<QWidget>(host, c.control);
        // The gap from the text column's trailing edge to the control's leading edge, in host
        // coordinates, must equal the shared constant.
        EXPECT_EQ(control->mapTo(&host, QPoint(0, 0)).x() - columnEndPx, SettingsBlocks::rowTextsToControlPx);
        // Nothing lies over it where it now stands: a click at its middle lands on it.
        QWidget* hit = host.childAt(control->mapTo(&host, control->rect().center()));
        EXPECT_TRUE(hit == control || control->isAncestorOf(hit));
    }
}

TEST(AccountPanesTest, ExpiredSessionIsToldOnTheGuestPane) {
    auto* service = new FakeAuthService;
    SessionModel session{std::unique_ptr<AuthService>(service)};
    session.apply(sampleAccount());
    AccountPane pane(contextFor(&session));
    session.restore();
    // Restore answers with no account, so the session ends and the guest pane shows the expired
    // notice.
    service->answerRestore(std::nullopt);
    ASSERT_FALSE(showsSignedIn(pane));
    EXPECT_EQ(findNamed<StyledLabel>(pane, "sessionExpired")->text().toStdString(), Copy::sessionExpired);
}

// The whole way against the local backend: sign out with the server down still shows the guest pane.
TEST(AccountPanesTest, SignOutWithTheServerDownShowsGuest) {
    // Held in an optional so that resetting it takes the server down mid-test.
    std::optional<test::FakeAuthBackend> backend(std::in_place);
    backend->route("/auth/v1/token?grant_type=password",
                   {200, R"({"access_token":"a","refresh_token":"r","expires_at":9999999999,"user":{"id":"u1"}})"});
    auto tokens = std::make_shared<MemoryTokenStore>();
    SupabaseAuthService::Options options;
    options.tokens = tokens;
    options.timeoutS = 10;  // a loaded test machine answers late; the closed port fails at once
    // Released so the raw pointer stays usable for signIn while the session owns the service.
    auto* live = SupabaseAuthService::create({backend->url(), "anon"}, options).release();
    SessionModel session{std::unique_ptr<AuthService>(live)};
    session.apply(*test::awaitAnswer<AccountResult>([&](auto done) { live->signIn("a@b.c", "pw", done); }));
    AccountPane pane(contextFor(&session));
    ASSERT_TRUE(showsSignedIn(pane));
    backend.reset();  // the server goes down
    findNamed<QAbstractButton>(pane, "signOutButton")->click();
    // runEventsUntil keeps the event loop turning until the pane leaves the signed-in view or the
    // wait gives up.
    EXPECT_TRUE(test::runEventsUntil([&] { return !showsSignedIn(pane); }));
    // Stored tokens are cleared even though the server could not be told.
    EXPECT_FALSE(tokens->contents());
}

// Sign-out and deletion from the settings window, the whole way against the local backend (which refuses a call
// that is not JSON, as the real one does): each ends the session and neither says anything on standard error.
TEST(AccountPanesTest, SignOutAndDeletionReachTheBackendWithoutAWarning) {
    test::QtWarningTrap trap;
    const std::string signIn = "/auth/v1/token?grant_type=password";
    const std::string logout = "/auth/v1/logout?scope=global";
    const std::string deletion = "/functions/v1/delete-account";
    test::FakeAuthBackend backend;
    backend.route(signIn, {200, test::sessionAnswer("U1", "access-1", 9'999'999'999)});
    backend.route(logout, {204, ""});
    backend.route(deletion, {200, "{}"});
    auto tokens = std::make_shared<MemoryTokenStore>();
    SupabaseAuthService::Options options;
    options.tokens = tokens;
    options.timeoutS = 10;
    SessionModel session{SupabaseAuthService::create({backend.url(), "anon"}, options)};
    test::SettingsRig rig;
    rig.context.session = &session;
    rig.context.dialogs.runAlert = [](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            if (button->text().toStdString() == Copy::setDeleteCTA) button->click();
    };
    SettingsView& view = rig.open(SettingsTab::account);

    for (const char* button : {"signOutButton", "deleteButton"}) {
        SCOPED_TRACE(button);
        // Each round signs in again first, so both buttons start from a live session.
        session.apply(*test::awaitAnswer<AccountResult>(
            [&](auto done) { session.service()->signIn("mira@example.com", "pass-word", done); }));
        // Processes pending deferred deletions before the click, so objects queued for deletion
        // during sign-in are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(session.account());
        findNamed<QAbstractButton>(view, button)->click();
        EXPECT_TRUE(test::runEventsUntil([&] { return !session.account(); }));
        EXPECT_FALSE(tokens->contents());
    }
    std::vector<std::string> targets;
    for (const auto& request : backend.requests()) targets.push_back(request.target);
    // Deletion is followed by a logout call. The sign-out round's logout comes right after its own
    // sign-in.
    EXPECT_EQ(targets, (std::vector<std::string>{signIn, logout, signIn, deletion, logout}));
    // Qt said nothing on standard error throughout.
    EXPECT_EQ(trap.warnings(), std::vector<std::string>());
}

TEST(AccountPanesTest, WaitlistSwitchFollowsTheSetting) {
    test::TempDir dir;
    AppSettings settings(openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string())));
    SessionModel session;
    AccountPaneContext context = contextFor(&session, sampleAccount());
    context.settings = &settings;
    AccountPane pane(context);
    auto* notify = findNamed<QWidget>(pane, "notifySwitch");
    // The switch reports its state through the accessible description, and it follows the setting
    // live.
    EXPECT_EQ(notify->accessibleDescription(), QStringLiteral("off"));
    settings.setNotifyMeOptIn(true);
    EXPECT_EQ(notify->accessibleDescription(), QStringLiteral("on"));
}

TEST(AccountPanesScreenTest, GuestAndSignedIn) {
    SessionModel session;
    // Set so that the guest image includes the expired-session notice.
    session.setSessionExpiredNotice(true);
    for (bool signedIn : {false, true}) {
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, QColor(0xff, 0xfc, 0xf4));
        host.setPalette(palette);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(24, 12, 24, 12);
        layout->addWidget(accountPane(contextFor(&session, signedIn ? std::optional(sampleAccount()) : std::nullopt)));
        host.resize(560, signedIn ? 420 : 340);
        // One image per state: the guest pane is shorter, so its host is 340 high.
        test::writeScreen(host, signedIn ? "settings-account-signed" : "settings-account-guest");
        EXPECT_EQ(static_cast<AccountPane*>(host.findChild<AccountPane*>())->shownPane()->objectName(),
                  signedIn ? QStringLiteral("signedInPane") : QStringLiteral("guestPane"));
    }
}

}  // namespace
}  // namespace ostrel
