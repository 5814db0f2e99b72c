/*
 * Builds the sign-in form and drives it through both of its modes, sign-in and account creation.
 * render() sets every text, visibility and enabled state from creating_, busy_, notice_ and the
 * two fields, and flags textsChanged_; the next LayoutRequest in event() re-measures once and
 * fitHeight grows the form to what its texts need. The Apple button, the primary button and the
 * forgot link hand their work to the session's AuthService. Each answer arrives later and captures
 * a QPointer to the view and the session, so a closed view still lets a success reach the session.
 * onDone_ ends the form: from the guest link, an Apple success or a sign-in success, but never
 * from an account creation.
 */
#include "Account/SignInView.hpp"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Account/AccountWidgets.hpp"
#include "Account/SessionModel.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstButtons.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/SvgImage.hpp"
#include "DesignSystem/Symbols.hpp"

namespace ostrel {

namespace {

// The fields and the Apple button are 40 px high with a radius of half that, 20 px, which makes
// capsule ends.
constexpr int fieldHeightPx = 40;
constexpr int textWidthPx = 330;
// With textWidthPx this sets centredText's side margins: for a form 500 px wide each side would
// get (500 − 2·42 − 330) / 2 = 43 px.
constexpr int formSidePx = 42;

// The product mark in a 44 px tile with rounded corners; until the mark's artwork is embedded, the brand tile with
// the leaf symbol stands in.
QLabel* logo() {
    constexpr int sizePx = 44;
    // The tile starts fully transparent, so the corners outside the rounded clip stay clear.
    QImage tile(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // Corner radius 10; both the artwork and the brand fill are drawn through this clip.
    const QPainterPath clip = continuousRoundedPath(QRectF(0, 0, sizePx, sizePx), 10);
    painter.setClipPath(clip);
    QFile mark(QStringLiteral(":/images/onboarding-logo.svg"));
    // When the resource cannot be opened or renders to a null image, the brand fill and a 24 px
    // leaf are drawn instead, at 10,10: (44 − 24) / 2 centres it.
    const QImage art = mark.open(QIODevice::ReadOnly) ? renderSvg(mark.readAll(), QSizeF(sizePx, sizePx)) : QImage();
    if (!art.isNull()) {
        painter.drawImage(0, 0, art);
    } else {
        painter.fillPath(clip, OstColor::brand500);
        painter.drawPixmap(10, 10, symbolPixmap("leaf.fill", 24, OstColor::white));
    }
    // Painting is finished before the tile is turned into the label's pixmap.
    painter.end();
    auto* shown = new QLabel;
    shown->setObjectName(QStringLiteral("logo"));
    shown->setPixmap(QPixmap::fromImage(tile));
    shown->setFixedSize(sizePx, sizePx);
    return shown;
}

QLineEdit* field(std::string_view placeholder, const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(qstr(placeholder));
    edit->setFont(OstFont::sans(13, QFont::Normal));
    edit->setFixedHeight(fieldHeightPx);
    // Radius fieldHeightPx / 2 gives the capsule; 13 px of padding on each side keeps the text off
    // the rounded ends.
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
                                       " padding: 0 13px; color: %4; }")
                            .arg(OstColor::white.name(), OstColor::borderSubtle.name())
                            .arg(fieldHeightPx / 2)
                            .arg(OstColor::textStrong.name()));
    // The style sheet draws no focus of its own.
    FocusRing::attachCapsule(*edit, OstColor::ring);
    return edit;
}

// Centred lines at most 330 px wide across the form's whole width. The room beside them is the label's own margin,
// so the layout measures the label's height at the width its lines really get.
StyledLabel* centredText(std::string_view text, const QFont& font, const QColor& colour, const char* name) {
    // Evaluated at compile time from the form's width, its side margins and the 330 px text width.
    constexpr int sidePx = (SignInView::widthPx - 2 * formSidePx - textWidthPx) / 2;
    StyledLabel* label = account::wrappingLabel(text, font, colour, name, Qt::AlignHCenter | Qt::AlignTop);
    label->setContentsMargins(sidePx, 0, sidePx, 0);
    return label;
}

QPushButton* appleButton() {
    auto* button = new QPushButton(qstr(Copy::signInApple));
    button->setObjectName(QStringLiteral("appleButton"));
    button->setFont(OstFont::sans(13, QFont::DemiBold));
    button->setIcon(QIcon(symbolPixmap("apple.logo", 13, OstColor::white, 2.0)));
    button->setIconSize(QSize(13, 13));
    button->setFixedHeight(fieldHeightPx);
    button->setCursor(Qt::PointingHandCursor);
    // Like the fields, a 40 px capsule; its white symbol is drawn at twice its size for sharpness,
    // assuming the fourth argument of symbolPixmap is the scale.
    button->setStyleSheet(QStringLiteral("QPushButton { background: #000000; color: #ffffff; border: none;"
                                         " border-radius: %1px; }")
                              .arg(fieldHeightPx / 2));
    FocusRing::attachCapsule(*button, OstColor::ring);
    return button;
}

QWidget* separatorRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Both hairlines take stretch 1 and the label keeps its own width, so the label sits centred
    // between them with 10 px gaps.
    layout->addWidget(account::hairline(OstColor::sand200), 1);
    layout->addWidget(account::label(Copy::signInOrEmail, OstFont::tracked(OstFont::mono(9, QFont::Bold), 0.7),
                                     OstColor::stone500, "orWithEmail"));
    layout->addWidget(account::hairline(OstColor::sand200), 1);
    return row;
}

}  // namespace

// The widgets are built top to bottom; every text that depends on the mode starts empty and is
// filled by the render() at the end.
SignInView::SignInView(SessionModel& session, std::function<void()> onDone, bool creating, QWidget* parent)
    : QWidget(parent), session_(&session), onDone_(std::move(onDone)), creating_(creating) {
    setFixedSize(widthPx, heightPx);  // taller only when its texts need it (fitHeight)
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OstColor::sand25);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    // The 42 px sides are the formSidePx that centredText's margin arithmetic assumes.
    layout->setContentsMargins(formSidePx, 40, formSidePx, 20);
    layout->setSpacing(12);

    layout->addWidget(logo(), 0, Qt::AlignHCenter);
    title_ = account::label({}, OstFont::serif(22, QFont::Medium), OstColor::textStrong, "title");
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(centredText(Copy::signInSub, OstFont::sans(11.5, QFont::Normal), OstColor::stone600, "subtitle"));

    QPushButton* apple = appleButton();
    connect(apple, &QPushButton::clicked, this, &SignInView::appleSignIn);
    layout->addWidget(apple);
    layout->addWidget(separatorRow());

    email_ = field(Copy::signInEmailPlaceholder, "emailField");
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    password_ = field(Copy::signInPasswordPlaceholder, "passwordField");
    password_->setEchoMode(QLineEdit::Password);
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                   Qt::ImhNoAutoUppercase);
    layout->addWidget(email_);
    layout->addWidget(password_);

    // Starts with no text; render() gives it the mode's label or the busy ellipsis.
    primary_ = new OstPrimaryButton(QString());
    primary_->setObjectName(QStringLiteral("primaryButton"));
    primary_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(primary_, &QAbstractButton::clicked, this, &SignInView::submit);
    layout->addWidget(primary_);
    // Return in either field is the form's default action.
    for (QLineEdit* edit : {email_, password_}) {
        // Each keystroke re-renders, so the primary button's enabled state follows both fields.
        connect(edit, &QLineEdit::textChanged, this, &SignInView::render);
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            // Return submits only when the button could be clicked, so it does nothing while busy
            // or with an empty field.
            if (primary_->isEnabled()) submit();
        });
    }

    forgot_ =
        account::textLink(Copy::signInForgot, OstFont::sans(11.5, QFont::Normal), OstColor::stone600, "forgotLink");
    connect(forgot_, &QPushButton::clicked, this, &SignInView::forgot);
    layout->addWidget(forgot_, 0, Qt::AlignHCenter);

    // Starts empty and hidden; render() shows it only while notice_ holds a text.
    noticeLabel_ = centredText({}, OstFont::sans(11, QFont::Normal), OstColor::clay500, "notice");
    layout->addWidget(noticeLabel_);

    auto* rule = new QWidget;
    auto* ruleLayout = new QVBoxLayout(rule);
    ruleLayout->setContentsMargins(0, 2, 0, 0);
    ruleLayout->addWidget(account::hairline(OstColor::sand150));
    layout->addWidget(rule);

    auto* modeRow = new QHBoxLayout;
    // The design's 4 px between the question and its link is less than the link's ring reaches: the ring would
    // touch the question's last letter. The link keeps the ring's reach and 2 px clear beside it.
    modeRow->setSpacing(FocusRing::reachPx + 2);
    modeLead_ = account::label({}, OstFont::sans(11.5, QFont::Normal), OstColor::stone600, "modeLead");
    modeLink_ = account::textLink({}, OstFont::sans(11.5, QFont::Bold), OstColor::textLink, "modeLink", true);
    connect(modeLink_, &QPushButton::clicked, this, &SignInView::toggleMode);
    // Stretch on both sides centres the question and its link as one group.
    modeRow->addStretch(1);
    modeRow->addWidget(modeLead_);
    modeRow->addWidget(modeLink_);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);

    QPushButton* guest =
        account::textLink(Copy::signInGuest, OstFont::sans(12, QFont::Bold), OstColor::stone600, "guestLink");
    // Leaves the session as it is, a guest unless signed in earlier.
    connect(guest, &QPushButton::clicked, this, [this] { onDone_(); });
    layout->addWidget(guest, 0, Qt::AlignHCenter);
    // The stretch keeps the rows packed at the top when fitHeight makes the form taller.
    layout->addStretch(1);

    render();
}

// The one place the mode texts, the notice and the button state are written; every setter below
// ends by calling it.
void SignInView::render() {
    title_->setText(qstr(creating_ ? Copy::createTitle : Copy::signInTitle));
    primary_->setText(busy_ ? QStringLiteral("…") : qstr(creating_ ? Copy::createCTA : Copy::signInCTA));
    // No trimming: a space is content.
    primary_->setEnabled(!busy_ && !email_->text().isEmpty() && !password_->text().isEmpty());
    forgot_->setVisible(!creating_);
    noticeLabel_->setText(notice_ ? QString::fromStdString(*notice_) : QString());
    noticeLabel_->setVisible(notice_.has_value());
    modeLead_->setText(qstr(creating_ ? Copy::createHaveOne : Copy::signInNewHere));
    modeLink_->setText(qstr(creating_ ? Copy::createSignInLink : Copy::signInCreateLink));
    // Flags the texts so the next LayoutRequest re-measures them once.
    textsChanged_ = true;
}

void SignInView::fitHeight() {
    // Every text takes the lines it needs: a longer notice makes the form taller, never a line shorter.
    const int needed = std::max(heightPx, layout()->totalHeightForWidth(widthPx));
    if (needed != height()) setFixedHeight(needed);
}

bool SignInView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The base handling runs first and its result is returned unchanged; only layout requests add
    // the re-measuring.
    if (event->type() == QEvent::LayoutRequest) {
        // A text that changed is measured once the label has taken it in; the layout forgets what it measured
        // before (once: forgetting asks for another layout pass).
        if (textsChanged_) {
            textsChanged_ = false;
            layout()->invalidate();
        }
        fitHeight();
    }
    return handled;
}

void SignInView::setBusy(bool busy) {
    busy_ = busy;
    render();
}

void SignInView::setNotice(std::optional<std::string> notice) {
    notice_ = std::move(notice);
    render();
}

// The notice belonged to the other mode, so switching clears it.
void SignInView::toggleMode() {
    creating_ = !creating_;
    notice_.reset();
    render();
}

void SignInView::appleSignIn() {
    AuthService* service = session_ ? session_->service() : nullptr;
    if (!service) return setNotice(std::string(Copy::signInUnavailable));
    // busy_ is set before setNotice, so its one render shows both the ellipsis and the cleared
    // notice.
    busy_ = true;
    setNotice(std::nullopt);
    // The view may be closed before the answer; a success still signs the session in.
    service->signInWithApple([view = QPointer<SignInView>(this), session = session_](AccountResult result) {
        // The busy state ends first; the session applies the result even when the view is gone.
        if (view) view->setBusy(false);
        if (!session) return;
        const std::optional<AuthError> error = session->apply(std::move(result));
        if (!view) return;
        // Success ends the form. Otherwise SigningUnavailable shows its own message, Network the
        // offline text, Canceled nothing, and any other error its describe() text.
        if (!error) return view->onDone_();
        std::visit(overloaded{
                       [&](const AuthError::SigningUnavailable& e) { view->setNotice(e.message); },
                       [&](const AuthError::Network&) { view->setNotice(std::string(Copy::signInOffline)); },
                       [&](const AuthError::Canceled&) {},
                       [&](const auto&) { view->setNotice(describe(*error)); },
                   },
                   error->reason);
    });
}

void SignInView::submit() {
    AuthService* service = session_ ? session_->service() : nullptr;
    if (!service) return setNotice(std::string(Copy::signInUnavailable));
    busy_ = true;
    setNotice(std::nullopt);
    // Captured now, so a mode switch while waiting does not change how the answer is read.
    const bool creating = creating_;
    auto answered = [view = QPointer<SignInView>(this), session = session_, creating](AccountResult result) {
        if (view) {
            view->busy_ = false;
            // busy_ and notice_ are set directly and rendered once; a created account shows the
            // verify notice, which the apply below leaves in place.
            if (creating && result.ok()) view->notice_ = std::string(Copy::signInVerifySent);
            view->render();
        }
        if (!session) return;
        const std::optional<AuthError> error = session->apply(std::move(result));
        if (!view) return;
        if (!error) {
            // Sign-in ends the form; a created account stays on it with the verify notice, though
            // the session is now signed in.
            if (!creating) view->onDone_();
            return;
        }
        std::visit(overloaded{
                       [&](const AuthError::Network&) { view->setNotice(std::string(Copy::signInOffline)); },
                       [&](const AuthError::InvalidCredentials&) { view->setNotice(std::string(Copy::signInInvalid)); },
                       [&](const auto&) { view->setNotice(describe(*error)); },
                   },
                   error->reason);
    };
    // The texts go as typed, untrimmed, as render() requires.
    const std::string email = email_->text().toStdString();
    const std::string password = password_->text().toStdString();
    if (creating) {
        service->createAccount(email, password, std::move(answered));
    } else {
        service->signIn(email, password, std::move(answered));
    }
}

void SignInView::forgot() {
    // Without a service the link says what the other buttons say, rather than doing nothing.
    AuthService* service = session_ ? session_->service() : nullptr;
    if (!service) return setNotice(std::string(Copy::signInUnavailable));
    // An empty address sends nothing and shows nothing; the form never goes busy for a reset.
    if (email_->text().isEmpty()) return;
    service->resetPassword(email_->text().toStdString(), [view = QPointer<SignInView>(this)](AuthResult result) {
        if (!view) return;
        // Any failure shows the offline text, whatever the error.
        view->setNotice(std::string(result.ok() ? Copy::signInResetSent : Copy::signInOffline));
    });
}

}  // namespace ostrel
