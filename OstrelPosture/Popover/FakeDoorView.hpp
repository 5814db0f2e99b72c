#pragma once
#include <QWidget>
#include <functional>

namespace ostrel {

class OstPrimaryButton;

// The coming-soon page behind the reset teaser: a short note, a button to be told when it opens (it reads "You're
// in line ✓" once asked and then does nothing), and "Not now". The opt-in flag lives with the owner.
class FakeDoorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 340;

    FakeDoorView(bool notifyOptedIn, std::function<void()> onNotify, std::function<void()> onNotNow,
                 QWidget* parent = nullptr);
    void setNotifyOptedIn(bool optedIn);
    bool notifyOptedIn() const { return optedIn_; }

private:
    bool optedIn_;
    OstPrimaryButton* notify_;
};

}  // namespace ostrel
