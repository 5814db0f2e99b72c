#include "MCP/TuningPrompt.hpp"

#include <fmt/format.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "DesignSystem/StyledLabel.hpp"

namespace ostrel {

namespace {
constexpr int questionWidthPx = 360;
}  // namespace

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
    QObject::connect(box, &QMessageBox::finished, box, [box, allow, answer = std::move(answer)] {
        if (answer) answer(box->clickedButton() == allow);
    });
    box->open();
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
