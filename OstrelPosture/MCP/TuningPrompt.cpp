#include "MCP/TuningPrompt.hpp"

#include <fmt/format.h>

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/WindowPresentation.hpp"

namespace ostrel {

namespace {

constexpr int questionWidthPx = 360;

// Tells whether a message box was answered with a key: a button clicked as the input that last reached the box came
// from the keyboard rather than the pointer.
class KeyAnswer final : public QObject {
public:
    explicit KeyAnswer(QMessageBox& box) : QObject(&box) {
        box.installEventFilter(this);
        for (QAbstractButton* button : box.buttons()) button->installEventFilter(this);
        connect(&box, &QMessageBox::buttonClicked, this, [this] { answered_ = key_; });
    }
    bool answered() const { return answered_; }

    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) key_ = true;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) key_ = false;
        return false;
    }

private:
    bool key_ = false;
    bool answered_ = false;
};

}  // namespace

MessageBoxTuningPrompt::MessageBoxTuningPrompt(const AnswerTiming& timing) : timing_(timing) {}

bool MessageBoxTuningPrompt::handsOver() const {
    if (!answeredWithKeyAt_) return false;
    // On a clock that went back since the answer (one given as the timing's) the gap is not known to be short.
    const double sinceS = secondsBetween(*answeredWithKeyAt_, timing_.now());
    return sinceS >= 0 && sinceS <= handOverS;
}

void MessageBoxTuningPrompt::ask(const std::string& informativeText, std::function<void(bool allowed)> answer) {
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(qstr(title));
    box->setText(qstr(title));
    box->setInformativeText(QString::fromStdString(informativeText));
    QPushButton* allow = box->addButton(qstr(allowButton), QMessageBox::AcceptRole);
    QPushButton* deny = box->addButton(qstr(denyButton), QMessageBox::RejectRole);
    // The title reads as a heading and the question on few lines, as in an alert, rather than in a narrow column.
    if (auto* heading = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
    }
    if (auto* question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        question->setMinimumWidth(questionWidthPx);
    }
    box->setDefaultButton(allow);
    box->setEscapeButton(deny);
    // Answered with a key, it hands the keyboard on to a prompt that follows at once.
    auto* keyAnswer = new KeyAnswer(*box);
    QObject::connect(box, &QMessageBox::finished, box, [this, box, allow, keyAnswer, answer = std::move(answer)] {
        answeredWithKeyAt_ = keyAnswer->answered() ? std::optional(timing_.now()) : std::nullopt;
        if (answer) answer(box->clickedButton() == allow);
    });
    // An alert of the whole application: every other window of it waits for the answer, and none covers it.
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // A key or click aimed at the window it came in front of, this application's included, answers nothing.
    new AnswerGuard(*box, timing_);
    const bool handedOver = handsOver();
    answeredWithKeyAt_.reset();
    showArrivedQuestion(*box, handedOver, timing_.keyboard);
}

MessageBoxTuningPrompt& MessageBoxTuningPrompt::shared() {
    static MessageBoxTuningPrompt instance;
    return instance;
}

std::string promptValueText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";  // whole values; not 1e+20, inf or nan
    return text;
}

std::string tuningPromptText(std::string_view key, std::optional<double> oldValue, std::optional<double> newValue) {
    return fmt::format("An agent asks to change {}: {} → {}. Applies instantly; revert anytime in Settings → MCP.", key,
                       oldValue ? promptValueText(*oldValue) : "—", newValue ? promptValueText(*newValue) : "default");
}

}  // namespace ostrel
