#pragma once
#include <QPointer>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "Onboarding/OnboardingStep.hpp"

namespace ostrel {

class OnboardingModel;

// The onboarding canvas: 620 x 540, the page of the model's step over the footer bar. A page is rebuilt at once,
// without any animation, when the step or a value that page shows changes. Controls are found by objectName.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 620;
    static constexpr int heightPx = 540;

    // Where the footer stores the unit and the nudge choice: straight into the settings file, not through the
    // settings model.
    using SettingsOpener = std::function<std::unique_ptr<QSettings>()>;

    explicit OnboardingView(OnboardingModel& model, SettingsOpener openSettings = {}, QWidget* parent = nullptr);

    OnboardingModel& model() const { return model_; }
    QWidget* page() const { return page_; }
    QWidget* footer() const { return footer_; }

    // Whether the page of `step` sits in the middle of the page area rather than at its top.
    static bool verticallyCentered(OnboardingStep step);

private:
    void rebuild();
    void rebuildIf(bool (*reads)(OnboardingStep));
    void pageCameFor(OnboardingStep step);
    QWidget* buildPage();
    QWidget* buildFooter();
    void store(const char* key, const QVariant& value);

    QWidget* privacyPage();
    QWidget* cameraPage();
    QWidget* unitsPage();
    QWidget* frameCheckPage();
    QWidget* baselinePage();
    QWidget* tryItPage();
    QWidget* nudgesPage();
    QWidget* donePage();
    QWidget* viewfinder(int heightPx, QWidget* fill, bool cameraMissing, bool liveMarker);
    QWidget* cameraFill();

    OnboardingModel& model_;
    SettingsOpener openSettings_;
    QPointer<QWidget> page_;
    QPointer<QWidget> footer_;
    QVBoxLayout* pageArea_;
    QVBoxLayout* footerArea_;
};

}  // namespace ostrel
