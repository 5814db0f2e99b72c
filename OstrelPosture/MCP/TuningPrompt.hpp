#pragma once
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/AnswerGuard.hpp"

namespace ostrel {

// Asks the user whether an agent's tuning request may be applied. A seam: the program shows a message box,
// tests answer directly.
class TuningPrompt {
public:
    static constexpr std::string_view title = "MCP tuning request";
    static constexpr std::string_view allowButton = "Allow";
    static constexpr std::string_view denyButton = "Deny";

    virtual ~TuningPrompt() = default;
    // Shows `informativeText` under the title and returns at once; `answer` runs once, later, on the GUI
    // thread: true only when "Allow" ended the question.
    virtual void ask(const std::string& informativeText, std::function<void(bool allowed)> answer) = 0;
};

// An application-modal message box above the application's windows: the title as window title and message,
// "Allow" as the default button, then "Deny". Closing it any other way denies, the application's quit included. It
// takes the keyboard only when the keyboard is the application's as it shows: a window of the application holds it,
// or the prompt follows within `handOverS` one answered with a key, a click being no answer by keyboard (the user
// answering a queue of requests by keyboard reaches each in turn); and no other program's window holds it, which
// the user may have gone to meanwhile, or the window manager given the keyboard back to as the answered prompt
// closed; and, handed over, no other program's window held it between the answer and the keyboard's arrival, where
// the window manager grants the prompt's request after the user's click into another program: the keyboard goes back
// there. It answers no key or click until it has held the keyboard for the timing's guard, again each time it gets
// the keyboard back. Deletes itself when answered.
class MessageBoxTuningPrompt final : public TuningPrompt {
public:
    static constexpr double handOverS = 2.0;

    explicit MessageBoxTuningPrompt(const AnswerTiming& timing = AnswerTiming::process());
    // The keyboard handed on goes with it; the application's own prompt finds it gone with the application.
    ~MessageBoxTuningPrompt() override;
    void ask(const std::string& informativeText, std::function<void(bool allowed)> answer) override;
    static MessageBoxTuningPrompt& shared();

private:
    // Whether the prompt shown now takes the keyboard over from one answered before.
    bool handsOver() const;

    const AnswerTiming& timing_;
    // When the last prompt was answered with a key, on the timing's clock, which never goes back as the wall clock
    // may; none when it was answered otherwise.
    std::optional<Instant> answeredWithKeyAt_;
    // The keyboard handed on from that answer, watched from then on; the application's until a prompt takes it.
    QPointer<KeyboardHandOver> handOver_;
};

// "An agent asks to change <key>: <old> → <new>. Applies instantly; revert anytime in Settings → MCP.", the
// old value "—" when there is none and the new one "default".
std::string tuningPromptText(std::string_view key, std::optional<double> oldValue, std::optional<double> newValue);

// The shortest text that reads back as the same double, always with a fractional part: 12.0, 2.5, 1080.0.
std::string promptValueText(double value);

}  // namespace ostrel
