#pragma once
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "Onboarding/OnboardingStep.hpp"

namespace ostrel {

class AppSettings;
class OnboardingModel;

// The onboarding canvas: 620 x 540, the page of the model's step over the footer bar. The page and the footer are
// built anew, without any animation, only when the step changes; a value the page shows changes its widgets in
// place, so a press that is under way and the keyboard focus stay where they are. Controls are found by objectName.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 620;
    static constexpr int heightPx = 540;

    // The footer stores the unit and the nudge choice through `settings`, the application's shared settings
    // model, so everything that reads them sees the choice at once.
    OnboardingView(OnboardingModel& model, AppSettings& settings, QWidget* parent = nullptr);

    OnboardingModel& model() const { return model_; }
    QWidget* page() const { return page_; }
    QWidget* footer() const { return footer_; }

    // Whether the page of `step` sits in the middle of the page area rather than at its top.
    static bool verticallyCentered(OnboardingStep step);

private:
    struct Viewfinder;

    void showStep();
    void refreshPage();
    void pageCameFor(OnboardingStep step);
    // Gives the focus to the first control of the page, else of the footer, in reading order; a page that comes
    // on screen is where the keyboard goes on.
    void focusFirstStop();
    QWidget* buildPage();
    QWidget* buildFooter();

    QWidget* privacyPage();
    QWidget* cameraPage();
    QWidget* unitsPage();
    QWidget* frameCheckPage();
    QWidget* baselinePage();
    QWidget* tryItPage();
    QWidget* nudgesPage();
    QWidget* donePage();
    // The dark camera box, `heightPx` high; one that `givesWay` shrinks to what its crowded page leaves.
    Viewfinder viewfinder(int heightPx, bool givesWay = false);
    void showCamera(const Viewfinder& finder, bool withGuide);

    OnboardingModel& model_;
    AppSettings& settings_;
    // Brings the page on screen up to the model's values; set by the page's builder, none for a page that shows no
    // value but the step.
    std::function<void()> refresh_;
    QPointer<QWidget> page_;
    QPointer<QWidget> footer_;
    QVBoxLayout* pageArea_;
    QVBoxLayout* footerArea_;
};

}  // namespace ostrel
