#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "Domain/Account.hpp"
#include "Foundation/Time.hpp"
#include "Settings/SettingsView/SettingsContext.hpp"

namespace ostrel {

class AppSettings;
class SessionModel;

// What the Account tab reads from the settings window's context.
struct AccountPaneContext {
    std::optional<AccountInfo> fixtureAccount;  // screenshots only: always shown as signed in
    SessionModel* session = nullptr;
    std::function<void()> onSignIn = [] {};
    AppSettings* settings = nullptr;  // the waitlist choice, shown read-only
    // The settings window's dialogs: "Delete account?" is asked through them.
    SettingsDialogs dialogs = SettingsDialogs::modal();
};

// The shown e-mail: the account's, or an em dash.
std::string shownEmail(const AccountInfo& account);
// The first two characters (not bytes) of the shown e-mail, upper-cased.
std::string accountInitials(const std::string& shownEmail);
// "MMM d, yyyy" in US English in the local time zone, whatever the user's locale.
std::string signedInDate(Instant at);

// The Account tab's content: the signed-in pane for the fixture account or the session's account, else the guest
// pane; it follows the session live.
class AccountPane : public QWidget {
    Q_OBJECT
public:
    explicit AccountPane(AccountPaneContext context, QWidget* parent = nullptr);
    QWidget* shownPane() const { return shown_; }

private:
    void render();

    AccountPaneContext context_;
    QPointer<QWidget> shown_;
};

QWidget* accountPane(const AccountPaneContext& context);
QWidget* guestPane(const AccountPaneContext& context);
QWidget* signedInPane(const AccountInfo& account, const AccountPaneContext& context);
// Asks for confirmation over the window of `asker` (the settings window), then deletes the account; the session
// becomes a guest only when the deletion succeeded.
void confirmDeleteAccount(const AccountPaneContext& context, QWidget& asker);
// Signs out remotely when there is a service, then locally whatever the backend answered.
void signOutOfAccount(const AccountPaneContext& context);

}  // namespace ostrel
