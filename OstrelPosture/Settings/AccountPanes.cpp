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
#include "DesignSystem/Symbols.hpp"
#include "Settings/AppSettings.hpp"

namespace ostrel {

namespace {

constexpr int blockPaddingPx = 12;

// The interface's switch showing a value it cannot change here, see-through at `opacity`.
OstSwitch* shownSwitch(bool on, const char* name, double opacity) {
    auto* shown = new OstSwitch(on);
    shown->setObjectName(QString::fromLatin1(name));
    shown->setEnabled(false);
    account::setOpacity(shown, opacity);
    return shown;
}

QVBoxLayout* column(QWidget* host, int spacing, int paddingTop = 0, int paddingBottom = 0) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, paddingTop, 0, paddingBottom);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* titleAndSub(std::string_view title, const QColor& titleColour, QWidget* badge, const std::string& sub,
                     const QColor& subColour, const char* titleName) {
    auto* block = new QWidget;
    QVBoxLayout* layout = column(block, 3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(account::label(title, OstFont::sans(13.5, QFont::Bold), titleColour, titleName));
    if (badge) titleRow->addWidget(badge);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    layout->addWidget(account::wrappingLabel(sub, OstFont::sans(11.5, QFont::Normal), subColour));
    return block;
}

// A settings row: texts on the leading side, the control at its own size on the trailing side.
QWidget* row(QWidget* texts, QWidget* control, Qt::Alignment controlAlignment = Qt::AlignVCenter) {
    auto* shown = new QWidget;
    auto* layout = new QHBoxLayout(shown);
    layout->setContentsMargins(0, blockPaddingPx, 0, blockPaddingPx);
    layout->setSpacing(16);
    layout->addWidget(texts, 1);
    layout->addWidget(control, 0, controlAlignment);
    return shown;
}

QPushButton* softButton(std::string_view title, const char* name) {
    auto* button = new QPushButton(qstr(title));
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(OstFont::sans(12, QFont::Bold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                                         " padding: 7px 14px; }")
                              .arg(OstColor::btnSoftBg.name(), OstColor::textStrong.name()));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWidget* benefitRow(std::string_view text) {
    auto* shown = new QWidget;
    auto* layout = new QHBoxLayout(shown);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* check = new QLabel;
    check->setPixmap(symbolPixmap("checkmark", 9, OstColor::brand500, 2.0));
    check->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(check, 0, Qt::AlignTop);
    layout->addWidget(account::wrappingLabel(text, OstFont::sans(11.5, QFont::Normal), OstColor::textBody), 1);
    return shown;
}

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
    return account.email.value_or("—");
}

std::string accountInitials(const std::string& email) {
    const QString text = QString::fromStdString(email);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < 2 && graphemes.toNextBoundary() != -1; ++taken) end = graphemes.position();
    return text.left(end).toUpper().toStdString();
}

std::string signedInDate(Instant at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("MMM d, yyyy"))
        .toStdString();
}

QWidget* guestPane(const AccountPaneContext& context) {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("guestPane"));
    QVBoxLayout* layout = column(pane, 0);

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, blockPaddingPx, 0, blockPaddingPx);
    auto* texts = new QWidget;
    QVBoxLayout* textLayout = column(texts, 3);
    textLayout->addWidget(account::label(Copy::acctGuestTitle, OstFont::sans(14, QFont::Bold), OstColor::textStrong));
    textLayout->addWidget(
        account::wrappingLabel(Copy::acctGuestSub, OstFont::sans(11.5, QFont::Normal), OstColor::stone600));
    headerLayout->addWidget(texts, 1);
    auto* signIn = new OstPrimaryButton(qstr(Copy::acctSignIn));
    signIn->setObjectName(QStringLiteral("signInButton"));
    const bool available = context.session && context.session->service();
    signIn->setEnabled(available);
    account::setOpacity(signIn, available ? 1.0 : 0.5);
    QObject::connect(signIn, &QAbstractButton::clicked, signIn, [onSignIn = context.onSignIn] { onSignIn(); });
    headerLayout->addWidget(signIn, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    // A stored session that could not be renewed: say so once it happened, under the header.
    if (context.session && context.session->sessionExpiredNotice()) {
        layout->addWidget(account::wrappingLabel(Copy::sessionExpired, OstFont::sans(11, QFont::Normal),
                                                 OstColor::clay500, "sessionExpired"));
        layout->addSpacing(blockPaddingPx);
    }
    layout->addWidget(account::hairline(OstColor::sand150));

    auto* adds = new QWidget;
    QVBoxLayout* addsLayout = column(adds, 8, blockPaddingPx, blockPaddingPx);
    addsLayout->addWidget(account::label(Copy::acctAddsHeader, OstFont::tracked(OstFont::mono(9.5, QFont::Bold), 0.7),
                                         OstColor::stone500));
    for (std::string_view item : Copy::acctAddsItems) addsLayout->addWidget(benefitRow(item));
    layout->addWidget(adds);

    layout->addSpacing(4);
    layout->addWidget(
        account::wrappingLabel(Copy::acctPrivacyNote, OstFont::sans(11, QFont::Normal), OstColor::textSubtle));
    layout->addStretch(1);
    return pane;
}

QWidget* signedInPane(const AccountInfo& account, const AccountPaneContext& context) {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("signedInPane"));
    QVBoxLayout* layout = column(pane, 0);
    const std::string email = shownEmail(account);

    // Account card.
    auto* card = new QWidget;
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(0, blockPaddingPx, 0, blockPaddingPx);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(avatar(accountInitials(email)));
    auto* who = new QWidget;
    QVBoxLayout* whoLayout = column(who, 2);
    auto* emailRow = new QHBoxLayout;
    emailRow->setSpacing(6);
    emailRow->addWidget(account::label(email, OstFont::sans(13.5, QFont::Bold), OstColor::textStrong, "email"));
    emailRow->addWidget(
        account::capsuleBadge(qstr(rawValue(account.provider)).toUpper().toStdString(), "providerBadge"));
    emailRow->addStretch(1);
    whoLayout->addLayout(emailRow);
    whoLayout->addWidget(account::label(Copy::acctSignedInSub(signedInDate(account.signedInAt)),
                                        OstFont::sans(11, QFont::Normal), OstColor::textMuted, "signedInSub"));
    cardLayout->addWidget(who, 1);
    QPushButton* signOut = softButton(Copy::acctSignOut, "signOutButton");
    QObject::connect(signOut, &QPushButton::clicked, signOut, [context] { signOutOfAccount(context); });
    cardLayout->addWidget(signOut, 0, Qt::AlignVCenter);
    layout->addWidget(card);
    layout->addWidget(account::hairline(OstColor::sand150));

    // Waitlist: shows the choice, cannot change it here.
    auto* notify = shownSwitch(context.settings && context.settings->notifyMeOptIn(), "notifySwitch", 0.7);
    if (context.settings) {
        QObject::connect(context.settings, &AppSettings::notifyMeOptInChanged, notify,
                         [notify, settings = context.settings] { notify->setOn(settings->notifyMeOptIn()); });
    }
    layout->addWidget(row(titleAndSub(Copy::acctNotifyTitle, OstColor::textStrong, nullptr, Copy::acctNotifySub(email),
                                      OstColor::stone600, "notifyTitle"),
                          notify));
    layout->addWidget(account::hairline(OstColor::sand150));

    // Sync, coming later.
    auto* sync = shownSwitch(false, "syncSwitch", 0.5);
    layout->addWidget(
        row(titleAndSub(Copy::setSyncTitle, OstColor::textMuted, account::capsuleBadge(Copy::setSyncLater, "syncBadge"),
                        std::string(Copy::acctSyncSub), OstColor::textMuted, "syncTitle"),
            sync, Qt::AlignTop));
    layout->addWidget(account::hairline(OstColor::sand150));

    // Delete.
    QPushButton* remove =
        account::textLink(Copy::setDeleteCTA, OstFont::sans(12.5, QFont::Bold), OstColor::loadHigh, "deleteButton");
    QObject::connect(remove, &QPushButton::clicked, remove, [context] { confirmDeleteAccount(context); });
    layout->addWidget(row(titleAndSub(Copy::acctDeleteTitle, OstColor::loadHigh, nullptr,
                                      std::string(Copy::acctDeleteSub), OstColor::stone600, "deleteTitle"),
                          remove, Qt::AlignTop));
    layout->addStretch(1);
    return pane;
}

void signOutOfAccount(const AccountPaneContext& context) {
    QPointer<SessionModel> session = context.session;
    if (!session) return;
    AuthService* service = session->service();
    if (!service) return session->setAuth({AuthState::Guest{}});
    // Whatever the backend answers, this computer is signed out.
    service->signOut([session](AuthResult) {
        if (session) session->setAuth({AuthState::Guest{}});
    });
}

void confirmDeleteAccount(const AccountPaneContext& context) {
    const bool confirmed = context.confirmDelete ? context.confirmDelete() : [] {
        QMessageBox alert(QMessageBox::Critical, QString(), QStringLiteral("Delete account?"));
        alert.setInformativeText(qstr(Copy::acctDeleteSub));
        QPushButton* remove = alert.addButton(qstr(Copy::setDeleteCTA), QMessageBox::DestructiveRole);
        alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        alert.setDefaultButton(remove);
        alert.exec();
        return alert.clickedButton() == remove;
    }();
    if (!confirmed) return;
    QPointer<SessionModel> session = context.session;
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
        connect(context_.session, &SessionModel::changed, this, &AccountPane::render);
    }
    render();
}

void AccountPane::render() {
    std::optional<AccountInfo> account = context_.fixtureAccount;
    if (!account && context_.session) account = context_.session->account();
    QWidget* next = account ? signedInPane(*account, context_) : guestPane(context_);
    if (shown_) {
        layout()->replaceWidget(shown_, next);
        shown_->deleteLater();
    } else {
        layout()->addWidget(next);
    }
    shown_ = next;
}

QWidget* accountPane(const AccountPaneContext& context) {
    return new AccountPane(context);
}

}  // namespace ostrel
