#include "MCP/TuningPrompt.hpp"

#include <fmt/format.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/WindowPresentation.hpp"

namespace ostrel {

namespace {
constexpr int questionWidthPx = 360;
}  // namespace

MessageBoxTuningPrompt::MessageBoxTuningPrompt(const AnswerTiming& timing)
    : timing_(timing), handOver_(timing.timerFactory().makeTimer()) {}

MessageBoxTuningPrompt::~MessageBoxTuningPrompt() = default;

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
    // Answered with the keyboard, it hands the keyboard on to a prompt that follows at once.
    auto answeredWithKeyboard = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [this, box, answeredWithKeyboard] {
        *answeredWithKeyboard = timing_.holds(*box);
    });
    QObject::connect(box, &QMessageBox::finished, box,
                     [this, box, allow, answeredWithKeyboard, answer = std::move(answer)] {
                         if (*answeredWithKeyboard) {
                             handOver_->start(handOverS, false, [] {});
                         } else {
                             handOver_->stop();
                         }
                         if (answer) answer(box->clickedButton() == allow);
                     });
    // An alert of the whole application: every other window of it waits for the answer, and none covers it.
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // A key or click aimed at the window it came in front of, this application's included, answers nothing.
    new AnswerGuard(*box, timing_);
    const bool handedOver = handOver_->isActive();
    handOver_->stop();
    showArrivedQuestion(*box, handedOver);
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
