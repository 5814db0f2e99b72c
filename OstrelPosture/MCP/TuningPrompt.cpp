#include "MCP/TuningPrompt.hpp"

#include <fmt/format.h>

#include <cstdint>

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "DesignSystem/StyledLabel.hpp"
#include "DesignSystem/WindowPresentation.hpp"

namespace ostrel {

namespace {

constexpr int questionWidthPx = 360;

// Tells whether a message box was answered with a key, and the window system's time of that key: a button clicked as
// the input that last reached the box came from the keyboard rather than the pointer.
class KeyAnswer final : public QObject {
public:
    explicit KeyAnswer(QMessageBox& box) : QObject(&box) {
        box.installEventFilter(this);
        for (QAbstractButton* button : box.buttons()) button->installEventFilter(this);
        connect(&box, &QMessageBox::buttonClicked, this, [this] { answered_ = key_; });
    }
    // The window system's time of the key that answered it; none when no key did.
    std::optional<std::uint32_t> answered() const { return answered_; }

    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        // On X11 the X server's time of the key, which fits in 32 bits.
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            key_ = std::uint32_t(static_cast<const QKeyEvent&>(*event).timestamp());
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) key_.reset();
        return false;
    }

private:
    std::optional<std::uint32_t> key_;
    std::optional<std::uint32_t> answered_;
};

}  // namespace

MessageBoxTuningPrompt::MessageBoxTuningPrompt(const AnswerTiming& timing) : timing_(timing) {}

MessageBoxTuningPrompt::~MessageBoxTuningPrompt() {
    delete handOver_.data();
}

namespace {

// Whether the timing's clock is no more than `spanS` past `at`. On a clock that went back since (one given as the
// timing's) the gap is not known to be short.
bool within(const AnswerTiming& timing, Instant at, double spanS) {
    const double sinceS = secondsBetween(at, timing.now());
    return sinceS >= 0 && sinceS <= spanS;
}

}  // namespace

bool MessageBoxTuningPrompt::handsOver() const {
    return answeredWithKeyAt_ && within(timing_, *answeredWithKeyAt_, handOverS);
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
        delete handOver_.data();
        answeredWithKeyAt_.reset();
        if (const std::optional<std::uint32_t> keyTime = keyAnswer->answered()) {
            const Instant at = timing_.now();
            answeredWithKeyAt_ = at;
            // The prompt that follows within the hand-over's span has as long again for its keyboard to arrive.
            handOver_ = new KeyboardHandOver(*keyTime, timing_.keyboard,
                                             [&timing = timing_, at] { return within(timing, at, 2 * handOverS); });
        }
        if (answer) answer(box->clickedButton() == allow);
    });
    // An alert of the whole application: every other window of it waits for the answer, and none covers it.
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // A key or click aimed at the window it came in front of, this application's included, answers nothing.
    new AnswerGuard(*box, timing_);
    KeyboardHandOver* handOver = handOver_;
    if (!handsOver()) {
        delete handOver;
        handOver = nullptr;
    }
    handOver_.clear();
    answeredWithKeyAt_.reset();
    showArrivedQuestion(*box, handOver, timing_.keyboard);
}

MessageBoxTuningPrompt& MessageBoxTuningPrompt::shared() {
    // Never destroyed: its hand-over belongs to the application, which lets it go as it ends.
    static auto* instance = new MessageBoxTuningPrompt;
    return *instance;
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
