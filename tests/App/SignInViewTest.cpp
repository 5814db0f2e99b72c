/*
 * Tests of the sign-in form and its window controller, run against a fake auth service that
 * records each request and answers only when a test tells it to. Each test therefore controls the
 * order in which asynchronous results arrive. Form builds a session over the fake and a view whose
 * done callback only counts. Windows does the same through the controller, and QPointer shows when
 * a window has been deleted. Tests fill fields, press named buttons or call view methods, answer
 * the fake, and then check notice text, busy state, done count, session account, geometry or
 * pixels.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "Account/SessionModel.hpp"
#include "Account/SignInView.hpp"
#include "Account/SignInWindowController.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "FakeAuthService.hpp"
#include "Grab.hpp"
#include "TextInk.hpp"

namespace ostrel {
namespace {

using test::FakeAuthService;
using test::findNamed;
using test::sampleAccount;

// Converts with an explicit length because string_view data need not end in a NUL, so the Copy
// constants can be compared with label text.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Member order matters. service is initialised first, and session then takes ownership of that raw
// pointer. view comes last because it refers to session and its callback captures this. The raw
// pointer stays so tests can read calls and send answers. With withService false, session gets an
// empty unique_ptr.
struct Form {
    FakeAuthService* service;
    SessionModel session;
    int doneCount = 0;
    SignInView view;

    explicit Form(bool creating = false, bool withService = true)
        : service(withService ? new FakeAuthService : nullptr),
          session(std::unique_ptr<AuthService>(service)),
          view(
              session, [this] { ++doneCount; }, creating) {}

    QLineEdit* email() { return findNamed<QLineEdit>(view, "emailField"); }
    QLineEdit* password() { return findNamed<QLineEdit>(view, "passwordField"); }
    QAbstractButton* primary() { return findNamed<QAbstractButton>(view, "primaryButton"); }
    QString noticeText() { return findNamed<StyledLabel>(view, "notice")->text(); }
    void fill(const QString& e, const QString& p) {
        email()->setText(e);
        password()->setText(p);
    }
};

// A lone space counts as input, so the fields are not trimmed before the button is enabled.
TEST(SignInViewTest, SignInNeedsBothFieldsAndASpaceCounts) {
    Form form;
    EXPECT_FALSE(form.primary()->isEnabled());
    form.fill(QStringLiteral(" "), QString());
    EXPECT_FALSE(form.primary()->isEnabled());
    form.fill(QStringLiteral(" "), QStringLiteral(" "));
    EXPECT_TRUE(form.primary()->isEnabled());
    EXPECT_EQ(form.password()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form.password()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
}

TEST(SignInViewTest, OutcomeTable) {
    // An apple action calls appleSignIn directly; the other actions click the primary button. An
    // empty notice means the notice label must read empty.
    struct Case {
        const char* name;
        std::string action;  // apple, submit, create
        std::optional<AuthError> error;
        std::string notice;  // "" = none
        bool closes;
    };
    // An Unknown error shows its own rendering as the notice. Canceled behaves differently: it is
    // silent after apple but reads "canceled" after submit.
    const AuthError unknown{AuthError::Unknown{"no identity token"}};
    const Case cases[] = {
        {"apple success", "apple", std::nullopt, "", true},
        {"apple canceled", "apple", AuthError{AuthError::Canceled{}}, "", false},
        {"apple unavailable", "apple", AuthError{AuthError::SigningUnavailable{"needs a signed build"}},
         "needs a signed build", false},
        {"apple network", "apple", AuthError{AuthError::Network{"x"}}, std::string(Copy::signInOffline), false},
        {"apple unknown", "apple", unknown, R"(unknown("no identity token"))", false},
        {"sign-in success", "submit", std::nullopt, "", true},
        {"sign-in invalid", "submit", AuthError{AuthError::InvalidCredentials{}}, std::string(Copy::signInInvalid),
         false},
        {"sign-in network", "submit", AuthError{AuthError::Network{"x"}}, std::string(Copy::signInOffline), false},
        {"sign-in canceled", "submit", AuthError{AuthError::Canceled{}}, "canceled", false},
        {"create success", "create", std::nullopt, std::string(Copy::signInVerifySent), false},
        {"create invalid", "create", AuthError{AuthError::InvalidCredentials{}}, std::string(Copy::signInInvalid),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the create action starts the form in create mode, so its primary click sends create
        // rather than signIn.
        Form form(c.action == "create");
        form.fill(QStringLiteral("mira@example.com"), QStringLiteral("secret"));
        if (c.action == "apple") {
            form.view.appleSignIn();
        } else {
            form.primary()->click();
            EXPECT_EQ(form.service->calls.back(),
                      (c.action == "create" ? "create" : "signIn") + std::string(" mira@example.com secret"));
        }
        // While a request is pending, the view is busy: the primary button is disabled and shows
        // an ellipsis.
        EXPECT_TRUE(form.view.busy());
        EXPECT_FALSE(form.primary()->isEnabled());
        EXPECT_EQ(form.primary()->text(), QStringLiteral("…"));
        // Delivers the pending result: sampleAccount on success, or the case's error wrapped by
        // failure.
        form.service->answerAccount(c.error ? AccountResult(failure(*c.error)) : AccountResult(sampleAccount()));
        EXPECT_FALSE(form.view.busy());
        EXPECT_EQ(form.noticeText(), q(c.notice));
        // A successful create does not close the form; it shows the verify notice. The next check
        // still expects the session to hold an account whenever there was no error.
        EXPECT_EQ(form.doneCount, c.closes ? 1 : 0);
        EXPECT_EQ(form.session.account().has_value(), !c.error.has_value());
        EXPECT_EQ(form.email()->text(), QStringLiteral("mira@example.com"));
    }
}

TEST(SignInViewTest, WithoutAServiceEveryButtonSaysUnavailable) {
    for (const char* button : {"apple", "submit", "forgot"}) {
        SCOPED_TRACE(button);
        // Sign-in mode with no service, so form.service is null and must not be used here.
        Form form(false, false);
        form.fill(QStringLiteral("mira@example.com"), QStringLiteral("secret"));
        if (std::string(button) == "apple") findNamed<QPushButton>(form.view, "appleButton")->click();
        if (std::string(button) == "submit") form.primary()->click();
        if (std::string(button) == "forgot") findNamed<QPushButton>(form.view, "forgotLink")->click();
        // All three buttons report the same unavailable notice and never enter the busy state.
        EXPECT_EQ(form.noticeText(), q(Copy::signInUnavailable));
        EXPECT_FALSE(form.view.busy());
    }
}

TEST(SignInViewTest, ForgotSendsTheEmailAndAnyFailureReadsOffline) {
    Form form;
    findNamed<QPushButton>(form.view, "forgotLink")->click();
    // Pressing forgot with an empty e-mail field sends nothing.
    EXPECT_TRUE(form.service->calls.empty());  // no e-mail yet
    form.email()->setText(QStringLiteral("mira@example.com"));
    form.view.forgot();
    EXPECT_EQ(form.service->calls.back(), "reset mira@example.com");
    // A reset request does not make the view busy, unlike sign-in.
    EXPECT_FALSE(form.view.busy());
    form.service->answerDone(Unit{});
    EXPECT_EQ(form.noticeText(), q(Copy::signInResetSent));
    form.view.forgot();
    // Even InvalidCredentials reads as offline for a reset.
    form.service->answerDone(failure(AuthError{AuthError::InvalidCredentials{}}));
    EXPECT_EQ(form.noticeText(), q(Copy::signInOffline));
}

TEST(SignInViewTest, ModeSwitchKeepsFieldsAndClearsTheNotice) {
    Form form;
    form.fill(QStringLiteral("mira@example.com"), QStringLiteral("secret"));
    form.primary()->click();
    form.service->answerAccount(failure(AuthError{AuthError::InvalidCredentials{}}));
    ASSERT_FALSE(form.noticeText().isEmpty());
    // The notice was made non-empty first, so the check below proves that the switch clears it.
    findNamed<QPushButton>(form.view, "modeLink")->click();
    EXPECT_TRUE(form.view.creating());
    EXPECT_TRUE(form.noticeText().isEmpty());
    EXPECT_EQ(form.password()->text(), QStringLiteral("secret"));
    EXPECT_EQ(findNamed<QLabel>(form.view, "title")->text(), q(Copy::createTitle));
    EXPECT_EQ(form.primary()->text(), q(Copy::createCTA));
    EXPECT_EQ(findNamed<QPushButton>(form.view, "modeLink")->text(), q(Copy::createSignInLink));
    EXPECT_TRUE(findNamed<QPushButton>(form.view, "forgotLink")->isHidden());
}

// A link is its text alone: as wide as the text, and as high as the same link with stand-ins of its own face, also
// the guest link, whose arrow comes from a symbol face with a far taller box. Its words stay on the same rows.
TEST(SignInViewTest, LinksAreOneLineOfTheirFaceHigh) {
    Form form;
    // Showing the view and running events gives the links real geometry from the layout.
    form.view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(findNamed<QPushButton>(form.view, "guestLink")->text(), q(Copy::signInGuest));
    for (const char* name : {"forgotLink", "modeLink", "guestLink"}) {
        SCOPED_TRACE(name);
        auto* link = findNamed<QPushButton>(form.view, name);
        const QFontMetricsF metrics(link->font());
        // The width is the text advance rounded up; for example, an advance of 87.3 gives 88.
        EXPECT_EQ(link->width(), static_cast<int>(std::ceil(metrics.horizontalAdvance(link->text()))));
        if (link->text().contains(QStringLiteral("→"))) continue;
        // Text its own face holds: as high as Qt's own label of that face and text.
        QLabel plain(link->text());
        plain.setFont(link->font());
        EXPECT_EQ(link->height(), plain.sizeHint().height());
    }
    // A link whose symbol its own face lacks stands as high as the same line with a stand-in glyph of that face:
    // the fallback face's taller line never makes the link taller or moves its words.
    auto* link = findNamed<QPushButton>(form.view, "guestLink");
    const QString text = link->text();
    ASSERT_TRUE(text.contains(QStringLiteral("→")));
    const QFontMetricsF metrics(link->font());
    const int heightPx = link->height();
    const QImage shot = test::grabWidget(*link);
    // Swaps the arrow for a glyph the link's own face has. The height must stay the same.
    link->setText(test::withStandIns(text, QStringLiteral("→"), QStringLiteral(">")));
    QCoreApplication::processEvents();
    EXPECT_EQ(link->height(), heightPx);
    // words is the text before " →", so the ink comparison sees only glyphs of the link's own
    // face.
    const QString words = text.section(QStringLiteral(" →"), 0, 0);
    // The advance is truncated, so the rectangle never reaches into the space before the arrow.
    const QRect wordsRect(0, 0, static_cast<int>(metrics.horizontalAdvance(words)), heightPx);
    // Centred in a box as wide as the text, the words may shift by a fraction of a pixel sideways; their rows stay.
    const QImage standIn = test::grabWidget(*link);
    // The bottom-left pixel is taken as background, since it lies below and beside the words.
    const QColor background = test::pixelAt(shot, 0, heightPx - 1);
    const QRect ink = test::inkBounds(shot, wordsRect, background);
    ASSERT_FALSE(ink.isEmpty());
    const QRect standInInk = test::inkBounds(standIn, wordsRect, background);
    // Only rows are compared, because centring may move the words sideways by a fraction of a
    // pixel.
    EXPECT_EQ(ink.top(), standInInk.top()) << "the words stand where they would";
    EXPECT_EQ(ink.bottom(), standInInk.bottom());
}

TEST(SignInViewTest, GuestLinkClosesAndLeavesTheSessionAlone) {
    Form form;
    // The session is signed in first, so the test can show the guest link does not sign it out.
    form.session.setAuth({AuthState::SignedIn{sampleAccount()}});
    findNamed<QPushButton>(form.view, "guestLink")->click();
    EXPECT_EQ(form.doneCount, 1);
    EXPECT_EQ(form.session.account(), sampleAccount());
    EXPECT_TRUE(form.service->calls.empty());
}

// Sign-in windows of the controller over a session whose service the test answers.
struct Windows {
    // Default member initialisers run in declaration order, so service exists before session takes
    // ownership of it.
    FakeAuthService* service = new FakeAuthService;
    SessionModel session{std::unique_ptr<AuthService>(service)};
    SignInWindowController controller;

    // Returns a QPointer so tests can see when the window is deleted.
    QPointer<QWidget> show() {
        controller.show(session);
        return controller.window();
    }
};

TEST(SignInViewTest, ClosedWindowStillSignsTheSessionIn) {
    Windows windows;
    QPointer<QWidget> window = windows.show();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(420, 560));
    auto* view = window->findChild<SignInView*>();
    view->appleSignIn();
    window->close();
    // close alone does not delete the window; deletion is deferred, so those events are flushed
    // before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    // The answer arrives after its view is gone and must still reach the session.
    windows.service->answerAccount(sampleAccount());
    EXPECT_EQ(windows.session.account(), sampleAccount());
}

TEST(SignInViewTest, EachShowOpensANewWindowAndTheFixtureIsPlaced) {
    SessionModel session;
    SignInWindowController controller;
    // The second argument opens in create mode, which creating() confirms below. With the third
    // set, the window sits 200,140 from the primary screen's top-left corner.
    controller.show(session, false, true);
    QPointer<QWidget> first = controller.window();
    controller.show(session, true, true);
    QPointer<QWidget> second = controller.window();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(second->pos(), screen.topLeft() + QPoint(200, 140));
    EXPECT_TRUE(second->findChild<SignInView*>()->creating());
    findNamed<QPushButton>(*second, "guestLink")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_TRUE(first);
    // Once the newest window closes, controller.window() is null even though the first window is
    // still open.
    EXPECT_EQ(controller.window(), nullptr);
    // Closing the first window keeps it from outliving the test.
    first->close();
}

// A form closes the window it belongs to, not the controller's newest one.
TEST(SignInViewTest, AnOlderWindowsFormClosesThatWindowOnly) {
    // Covers both ways a form finishes: a completed sign-in and the guest link.
    for (bool bySignIn : {false, true}) {
        SCOPED_TRACE(bySignIn ? "signed in" : "guest");
        Windows windows;
        QPointer<QWidget> first = windows.show();
        QPointer<QWidget> second = windows.show();
        ASSERT_TRUE(first && second);
        if (bySignIn) {
            first->findChild<SignInView*>()->appleSignIn();
            windows.service->answerAccount(sampleAccount());
        } else {
            findNamed<QPushButton>(*first, "guestLink")->click();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(first);
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->isVisible());
        // The controller still tracks the newer window after the older one closes.
        EXPECT_EQ(windows.controller.window(), second);
        second->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A two-line notice makes the window taller; no text of the form loses a line to it.
TEST(SignInViewTest, TheNoticeAndSubtitleTakeTheLinesTheyNeed) {
    Windows windows;
    QPointer<QWidget> window = windows.show();
    ASSERT_TRUE(window);
    auto* view = window->findChild<SignInView*>();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(420, 560));

    findNamed<QLineEdit>(*view, "emailField")->setText(QStringLiteral("mira@example.com"));
    findNamed<QLineEdit>(*view, "passwordField")->setText(QStringLiteral("secret"));
    view->submit();
    windows.service->answerAccount(failure(AuthError{AuthError::Network{"offline"}}));
    // The form measures its texts in one layout pass and the window follows the form in the next.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();

    auto* notice = findNamed<StyledLabel>(*view, "notice");
    auto* subtitle = findNamed<StyledLabel>(*view, "subtitle");
    ASSERT_TRUE(notice && subtitle);
    EXPECT_EQ(notice->text(), q(Copy::signInOffline));
    // At the 420-pixel window width, the offline notice wraps to at least two lines.
    EXPECT_GE(notice->height(), 2 * notice->fontMetrics().lineSpacing());
    for (StyledLabel* label : {notice, subtitle}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // heightForWidth is the height the label's text needs at its width, so neither label is
        // clipped.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    EXPECT_GT(window->height(), 560);
    // The window matches the view's size, so the view fills it exactly.
    EXPECT_EQ(window->size(), view->size());
    // The last line of the form still has the bottom padding under it.
    auto* guest = findNamed<QWidget>(*view, "guestLink");
    // Keeps 20 pixels of padding under the last link.
    EXPECT_LE(guest->geometry().bottom(), view->height() - 20);
    window->close();
}

TEST(SignInScreenTest, SignInCreateAccountAndNotice) {
    for (bool creating : {false, true}) {
        // Runs without a service, so the sign-in click below produces the unavailable notice.
        Form form(creating, false);
        test::writeScreen(form.view, creating ? "create-account" : "sign-in");
        if (!creating) {
            form.fill(QStringLiteral("mira@example.com"), QStringLiteral("secret"));
            form.primary()->click();
            test::writeScreen(form.view, "sign-in-notice");
            const QImage image = test::grabWidget(form.view);
            // The corner pixel is compared with a fixed colour, with tolerance, to check the
            // background painted behind the notice screen.
            EXPECT_TRUE(test::colourNear(test::pixelAt(image, 2, 2), QColor(0xff, 0xfc, 0xf4)));
        }
    }
}

}  // namespace
}  // namespace ostrel
