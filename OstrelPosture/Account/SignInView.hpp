#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrel {

class OstPrimaryButton;
class SessionModel;
class StyledLabel;

// The sign-in form: Sign in with Apple, e-mail sign-in or account creation, a password-reset link, and leaving as
// a guest. It reaches the backend only through the session's service and records a sign-in with
// `SessionModel::apply`. Its state lives as long as the widget: a new window starts with empty fields. It is 420 px
// wide and 560 px high unless its texts need more height (a two-line notice), which it then takes.
class SignInView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 420;
    static constexpr int heightPx = 560;

    SignInView(SessionModel& session, std::function<void()> onDone, bool creating, QWidget* parent = nullptr);

    bool creating() const { return creating_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& notice() const { return notice_; }

    void appleSignIn();
    void submit();
    void forgot();
    // Switches between signing in and creating an account; the fields keep their text, the notice goes.
    void toggleMode();

protected:
    bool event(QEvent* event) override;

private:
    void setBusy(bool busy);
    void setNotice(std::optional<std::string> notice);
    void render();
    // At least the window's 560 px, and as tall as the form's texts need at its width.
    void fitHeight();

    QPointer<SessionModel> session_;
    std::function<void()> onDone_;
    bool creating_;
    bool busy_ = false;
    std::optional<std::string> notice_;
    bool textsChanged_ = true;

    QLabel* title_;
    QLineEdit* email_;
    QLineEdit* password_;
    OstPrimaryButton* primary_;
    QPushButton* forgot_;
    StyledLabel* noticeLabel_;
    QLabel* modeLead_;
    QPushButton* modeLink_;
};

}  // namespace ostrel
