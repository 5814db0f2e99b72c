/*
 * Builds the Account tab of the settings window: a guest pane with a sign-in button, or a
 * signed-in pane with the account card, a read-only waitlist switch, a sync row that cannot be
 * turned on and a delete link. AccountPane picks one pane when it is constructed and builds a
 * fresh one each time the session's changed signal fires, swapping the old pane out of its layout.
 * The sign-out and delete buttons call signOutOfAccount and confirmDeleteAccount. Both go through
 * the session's AuthService and make the session a guest through setAuth once the backend answers.
 * Every builder reads one AccountPaneContext, which the button lambdas capture by value, so they
 * never refer to a caller's context after it returns.
 */
#include "Settings/AccountPanes.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <chrono>

#include "Account/AccountWidgets.hpp"
#include "Account/SessionModel.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/OstSwitch.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsView/SettingsBlocks.hpp"

namespace ostrel {

namespace {

// Top and bottom padding of the guest header, the account card and the benefits block.
constexpr int blockPaddingPx = 12;

// The interface's switch showing a value it cannot change here, dimmed to `opacity`.
OstSwitch* readOnlySwitch(bool on, const char* name, double opacity) {
    auto* shown = new OstSwitch(on);
    shown->setObjectName(QString::fromLatin1(name));
    // Disabled so a click cannot flip it; where the value can change elsewhere, the caller keeps
    // it in step with setOn.
    shown->setEnabled(false);
    SettingsBlocks::dim(shown, opacity);
    return shown;
}

// Installs the layout on host with no side margins; only top and bottom padding can be set, and
// both default to none.
QVBoxLayout* paddedColumn(QWidget* host, int spacing, int paddingTop = 0, int paddingBottom = 0) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, paddingTop, 0, paddingBottom);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* paneText(std::string_view shown, const QFont& font, const QColor& colour) {
    return settingsText(qstr(shown), font, colour);
}

StyledLabel* wrappingPaneText(std::string_view shown, const QFont& font, const QColor& colour) {
    return settingsWrappingText(qstr(shown), font, colour);
}

StyledLabel* subtitle(std::string_view sub, const QColor& colour) {
    return wrappingPaneText(sub, OstFont::sans(11.5, QFont::Normal), colour);
}

// A 40-pixel square label with a 20px border radius, half its side, so it draws as a circle with
// the initials centred.
QWidget* avatar(const std::string& initials) {
    QLabel* circle = account::label(initials, OstFont::sans(13, QFont::Black), OstColor::brand700, "avatar");
    circle->setFixedSize(40, 40);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 20px; color: %2; }")
                              .arg(OstColor::brand100.name(), OstColor::brand700.name()));
    return circle;
}

}  // namespace

std::string shownEmail(const AccountInfo& account) {
    // With no e-mail the em dash is shown, and accountInitials then returns it as the avatar text.
    return account.email.value_or("—");
}

std::string accountInitials(const std::string& email) {
    const QString text = QString::fromStdString(email);
    // Counts grapheme boundaries rather than UTF-16 units, so a letter with a combining mark or a
    // surrogate pair counts as one character. For "ana@x" the first two boundaries are at 1 and 2,
    // so end is 2 and the result is "AN". For "a" the second boundary is never found, end stays 1
    // and the result is "A".
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < 2 && graphemes.toNextBoundary() != -1; ++taken) end = graphemes.position();
    return text.left(end).toUpper().toStdString();
}

std::string signedInDate(Instant at) {
    // fromMSecsSinceEpoch takes milliseconds since the epoch, so the Instant is converted to that
    // unit first; the resulting QDateTime is in local time.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("MMM d, yyyy"))
        .toStdString();
}

QWidget* guestPane(const AccountPaneContext& context) {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("guestPane"));
    QVBoxLayout* layout = paddedColumn(pane, 0);

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, blockPaddingPx, 0, blockPaddingPx);
    headerLayout->setSpacing(0);
    auto* signIn = new OstPrimaryButton(qstr(Copy::acctSignIn));
    signIn->setObjectName(QStringLiteral("signInButton"));
    // Signing in needs a session with an auth service. Without one the button is disabled and
    // drawn at half opacity, but it stays connected.
    const bool available = context.session && context.session->service();
    signIn->setEnabled(available);
    if (!available) SettingsBlocks::dim(signIn, 0.5);
    // Copies the callback out of the context so a click does not depend on the context object
    // still existing; onSignIn is a no-op by default.
    QObject::connect(signIn, &QAbstractButton::clicked, signIn, [onSignIn = context.onSignIn] { onSignIn(); });
    SettingsBlocks::addTextsAndControl(
        *headerLayout,
        SettingsBlocks::textPair(paneText(Copy::acctGuestTitle, OstFont::sans(14, QFont::Bold), OstColor::textStrong),
                                 subtitle(Copy::acctGuestSub, OstColor::stone600)),
        signIn, Qt::AlignVCenter);
    layout->addWidget(header);

    // A stored session that could not be renewed: say so once it happened, under the header.
    if (context.session && context.session->sessionExpiredNotice()) {
        StyledLabel* expired =
            wrappingPaneText(Copy::sessionExpired, OstFont::sans(11, QFont::Normal), OstColor::clay500);
        expired->setObjectName(QStringLiteral("sessionExpired"));
        layout->addWidget(expired);
        layout->addSpacing(blockPaddingPx);
    }
    layout->addWidget(SettingsBlocks::divider());

    auto* adds = new QWidget;
    // The benefits block: a tracked monospace header, then one benefitRow per entry of
    // Copy::acctAddsItems, 8px apart.
    QVBoxLayout* addsLayout = paddedColumn(adds, 8, blockPaddingPx, blockPaddingPx);
    addsLayout->addWidget(
        paneText(Copy::acctAddsHeader, OstFont::tracked(OstFont::mono(9.5, QFont::Bold), 0.7), OstColor::stone500));
    for (std::string_view item : Copy::acctAddsItems) addsLayout->addWidget(SettingsBlocks::benefitRow(qstr(item)));
    layout->addWidget(adds);

    layout->addSpacing(4);
    layout->addWidget(wrappingPaneText(Copy::acctPrivacyNote, OstFont::sans(11, QFont::Normal), OstColor::textSubtle));
    // The stretch keeps the blocks packed at the top when the pane is taller than its content.
    layout->addStretch(1);
    return pane;
}

QWidget* signedInPane(const AccountInfo& account, const AccountPaneContext& context) {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("signedInPane"));
    QVBoxLayout* layout = paddedColumn(pane, 0);
    // Computed once and used for the avatar initials, the address label and the waitlist subtitle.
    const std::string email = shownEmail(account);

    // Account card.
    auto* card = new QWidget;
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(0, blockPaddingPx, 0, blockPaddingPx);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(avatar(accountInitials(email)));
    cardLayout->addSpacing(12);
    auto* who = new QWidget;
    QVBoxLayout* whoLayout = paddedColumn(who, 2);
    auto* emailRow = new QHBoxLayout;
    emailRow->setSpacing(6);
    QLabel* shownAddress = paneText(email, OstFont::sans(13.5, QFont::Bold), OstColor::textStrong);
    shownAddress->setObjectName(QStringLiteral("email"));
    emailRow->addWidget(shownAddress);
    // The provider's raw name, upper-cased, in a capsule to the right of the address.
    auto* provider = new CapsuleLabel(qstr(rawValue(account.provider)).toUpper(),
                                      OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7), OstColor::stone600,
                                      OstColor::surfaceInset, QMargins(7, 2, 7, 2));
    provider->setObjectName(QStringLiteral("providerBadge"));
    emailRow->addWidget(provider, 0, Qt::AlignVCenter);
    emailRow->addStretch(1);
    whoLayout->addLayout(emailRow);
    QLabel* since = paneText(Copy::acctSignedInSub(signedInDate(account.signedInAt)), OstFont::sans(11, QFont::Normal),
                         OstColor::textMuted);
    since->setObjectName(QStringLiteral("signedInSub"));
    whoLayout->addWidget(since);
    SoftButton* signOut =
        SettingsBlocks::softButton(qstr(Copy::acctSignOut), [context] { signOutOfAccount(context); });
    signOut->setObjectName(QStringLiteral("signOutButton"));
    SettingsBlocks::addTextsAndControl(*cardLayout, who, signOut, Qt::AlignVCenter);
    layout->addWidget(card);
    layout->addWidget(SettingsBlocks::divider());

    // Waitlist: shows the choice, cannot change it here.
    OstSwitch* notify = readOnlySwitch(context.settings && context.settings->notifyMeOptIn(), "notifySwitch", 0.7);
    if (context.settings) {
        QObject::connect(context.settings, &AppSettings::notifyMeOptInChanged, notify,
                         [notify, settings = context.settings] { notify->setOn(settings->notifyMeOptIn()); });
    }
    layout->addWidget(SettingsBlocks::row(qstr(Copy::acctNotifyTitle), qstr(Copy::acctNotifySub(email)), notify));
    layout->addWidget(SettingsBlocks::divider());

    // Sync, coming later.
    layout->addWidget(SettingsBlocks::textsRow(
        SettingsBlocks::textPair(
            SettingsBlocks::badgedTitle(qstr(Copy::setSyncTitle), OstColor::textMuted, qstr(Copy::setSyncLater)),
            subtitle(Copy::acctSyncSub, OstColor::textMuted)),
        readOnlySwitch(false, "syncSwitch", 0.5)));
    layout->addWidget(SettingsBlocks::divider());

    // Delete.
    QPushButton* remove =
        account::textLink(Copy::setDeleteCTA, OstFont::sans(12.5, QFont::Bold), OstColor::loadHigh, "deleteButton");
    // The link is passed as the asker so the dialog sits over the settings window; the connection
    // goes away with the link.
    QObject::connect(remove, &QPushButton::clicked, remove,
                     [context, remove] { confirmDeleteAccount(context, *remove); });
    layout->addWidget(SettingsBlocks::textsRow(
        SettingsBlocks::textPair(paneText(Copy::acctDeleteTitle, OstFont::sans(13.5, QFont::Bold), OstColor::loadHigh),
                                 subtitle(Copy::acctDeleteSub, OstColor::stone600)),
        remove));
    layout->addStretch(1);
    return pane;
}

void signOutOfAccount(const AccountPaneContext& context) {
    // Held as a QPointer so the backend callback can tell whether the session was destroyed before
    // the answer arrived.
    QPointer<SessionModel> session = context.session;
    if (!session) return;
    AuthService* service = session->service();
    // With no service there is nothing remote to end, so the session becomes a guest at once,
    // synchronously, inside the click.
    if (!service) return session->setAuth({AuthState::Guest{}});
    // Whatever the backend answers, this computer is signed out.
    service->signOut([session](AuthResult) {
        if (session) session->setAuth({AuthState::Guest{}});
    });
}

void confirmDeleteAccount(const AccountPaneContext& context, QWidget& asker) {
    // Parented to the asker's top-level window; it lives on the stack and is gone when this
    // function returns.
    QMessageBox alert(asker.window());
    alert.setIcon(QMessageBox::Critical);
    alert.setText(QStringLiteral("Delete account?"));
    alert.setInformativeText(qstr(Copy::acctDeleteSub));
    QPushButton* remove = alert.addButton(qstr(Copy::setDeleteCTA), QMessageBox::DestructiveRole);
    alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(remove);
    // The clicked button is read right after, so runAlert has to return only once the alert is
    // answered. Cancel or closing the alert any other way leaves clickedButton different from
    // remove, and nothing is deleted.
    context.dialogs.runAlert(alert);
    const bool confirmed = alert.clickedButton() == remove;
    if (!confirmed) return;
    QPointer<SessionModel> session = context.session;
    // Without a service the confirmed deletion does nothing, and the session stays signed in.
    if (!session || !session->service()) return;
    // A failed deletion keeps the account signed in; the user may try again.
    session->service()->deleteAccount([session](AuthResult result) {
        if (result.ok() && session) session->setAuth({AuthState::Guest{}});
    });
}

AccountPane::AccountPane(AccountPaneContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("accountPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (context_.session) {
        // The pane is the receiver, so render is not called after the pane is destroyed.
        connect(context_.session, &SessionModel::changed, this, &AccountPane::render);
    }
    // The first render finds shown_ null and adds the pane to the empty layout.
    render();
}

void AccountPane::render() {
    // A fixture account wins over the session: the signed-in pane is always built, and a session
    // change rebuilds the same fixture.
    std::optional<AccountInfo> account = context_.fixtureAccount;
    if (!account && context_.session) account = context_.session->account();
    QWidget* next = account ? signedInPane(*account, context_) : guestPane(context_);
    if (shown_) {
        // The layout hands back the old pane's item, which is ours to delete.
        delete layout()->replaceWidget(shown_, next);
        shown_->deleteLater();
    } else {
        layout()->addWidget(next);
    }
    shown_ = next;
}

QWidget* accountPane(const AccountPaneContext& context) {
    // The pane has no parent; whoever places it takes ownership.
    return new AccountPane(context);
}

}  // namespace ostrel
