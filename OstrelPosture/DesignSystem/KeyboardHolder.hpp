#pragma once
// Who holds the keyboard, the window system's input focus: a window of the application or another program's. Asked
// by the questions that wait for a second with the keyboard and by the presentation of a question that arrives by
// itself; the keyboard handed from one question to the next is watched here too.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

// Whether `window` is on the screen and holds the keyboard, as the window system has it: on X11 the application may
// count a window active while the X server sends the keys to another one.
bool holdsTheKeyboard(const QWidget& window);

// The window of another program that holds the keyboard, as the window system has it: on X11 the input focus is on a
// window that is neither the application's own, nor a frame the window manager put around one of them, nor nobody's:
// none, the pointer's root, a root window, or a window the window manager made that frames no other program's window
// (where it parks the keyboard when no window has it). For a frame of another program's window, that window. None
// off X11, where no other program is asked about.
std::optional<std::uint32_t> anotherProgramsWindowWithTheKeyboard();

// Asks the window system to give `window`, on the screen, the keyboard as of `serverTime`, an X server's time from
// before any act of the user's elsewhere, rather than as of the latest time the application has heard of, which may
// come after such an act: a window manager that weighs the user's last act turns the request down then. Without a
// window manager, and off X11, the window is simply activated.
void askForTheKeyboard(QWidget& window, std::uint32_t serverTime);

// Gives the keyboard from `window` to another program's X window `holder`, as the user would by choosing it in a
// taskbar; without a window manager the focus is set there. Nothing off X11.
void giveTheKeyboardBack(const QWidget& window, std::uint32_t holder);

// Who answers those questions and gives the keyboard back: the window system, or a test's own answers where it gives
// them.
struct KeyboardHolder {
    // Whether a window holds the keyboard; none: holdsTheKeyboard.
    std::function<bool(const QWidget&)> holdsKeyboard = {};
    // Whether another program's window holds it; none: anotherProgramsWindowWithTheKeyboard.
    std::function<bool()> anotherProgramHoldsKeyboard = {};
    // Gives the keyboard from a window back to another program's; none: giveTheKeyboardBack.
    std::function<void(const QWidget&, std::uint32_t holder)> giveKeyboardBack = {};

    bool holds(const QWidget& window) const;
    bool withAnotherProgram() const { return anotherProgramsWindow().has_value(); }
    // The window of another program that holds the keyboard (0 where a test's answer names none); none when no other
    // program holds it.
    std::optional<std::uint32_t> anotherProgramsWindow() const;
    void giveBack(const QWidget& window, std::uint32_t holder) const;
};

// The keyboard handed from a question answered with a key to one that follows: the X server's latest time the
// application has heard of while the keyboard was still its own, from that key's on, and whether another program's
// window has held the keyboard since, as the X server tells of the focus reaching the windows on the screen at the
// answer, and as seen at each change of its holder the application hears of (its own focus, the window manager's
// active window) and at each look asked for. The user may click into another program after the answer, and the
// window manager grant the following question's request after that click nonetheless. Belongs to the application
// until a question takes it; goes once its span is over.
class KeyboardHandOver final : public QObject, public QAbstractNativeEventFilter {
public:
    // `lasts` tells whether a keyboard arriving now comes by the hand-over; after that it comes by the user's own act.
    KeyboardHandOver(std::uint32_t keyServerTime, KeyboardHolder keyboard, std::function<bool()> lasts);
    ~KeyboardHandOver() override;

    // The time to ask for the keyboard at: no later than the user's act elsewhere that the application has not yet
    // heard of, and no earlier than the application's own requests since the key, which Qt stamps with its latest
    // time, and which a window manager counts as the user's last act.
    std::uint32_t requestTime() const { return requestTime_; }
    // Looks once more, and answers whether another program's window has held the keyboard since the answer.
    bool anotherProgramHeldIt();
    // Whether the question it was given to still waits for the keyboard to reach it: the window manager may give it
    // as the question is mapped, before Qt counts the question active.
    bool awaited() const { return question_ && !reached_; }
    // Keeps the keyboard, once it reaches `question`, only where no other program held it meanwhile: else it goes
    // back to the other program's window, as the question had never taken it. Belongs to `question` from now on.
    void keepOnlyIfUnheld(QWidget& question);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look();
    void seen(std::optional<std::uint32_t> holder);
    // Where the question holds the keyboard now, as the window system has it (Qt may count it active before), keeps
    // it or gives it back, once.
    void arrived();

    std::uint32_t requestTime_;
    KeyboardHolder keyboard_;
    std::function<bool()> lasts_;
    // The other program's window last seen holding the keyboard.
    std::optional<std::uint32_t> holder_;
    // The question that keeps the keyboard only if unheld, until the keyboard has reached it.
    QPointer<QWidget> question_;
    // Whether the X server has told of the keyboard reaching the question.
    bool reached_ = false;
    // Other programs' windows at the top of the tree, whose focus is watched.
    std::vector<std::uint32_t> watched_;
};

}  // namespace ostrel
