#pragma once
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Calibration/CalibrationParts.hpp"
#include "Domain/Calibration.hpp"
#include "Popover/PeekPreviewController.hpp"

namespace ostrel {

// The view of a ten-second baseline hold, shared by the onboarding's baseline page and the recalibration guide:
// headline, explanation, tips beside the dark stage with the camera picture (or the dashed figure) and the
// countdown, and a footnote row naming the last failure. Its owner either builds a new one from the six values
// whenever one of them changes, or brings the ones that change during a hold up to date with showHold and showTitle.
class CalibrationStagePanel : public QWidget {
    Q_OBJECT
public:
    struct Tip {
        std::string title;
        std::string body;
    };
    struct Values {
        std::string title;
        std::string bodyText;
        std::vector<Tip> tips;
        int countdown = 10;
        std::optional<CalibrationFailure> failure;
        std::shared_ptr<PreviewSession> preview;  // none shows the dashed figure
    };

    static constexpr int tipColumnWidthPx = 200;
    static constexpr int stageWidthPx = 250;
    static constexpr int stageHeightPx = 230;

    explicit CalibrationStagePanel(const Values& values, QWidget* parent = nullptr);

    // Shows `countdown`, `failure` and the camera picture of `preview` in place.
    void showHold(int countdown, std::optional<CalibrationFailure> failure,
                  const std::shared_ptr<PreviewSession>& preview);
    // Shows `title` as the headline in place.
    void showTitle(std::string_view title);

    // The three tips both holds show.
    static std::vector<Tip> holdTips();

private:
    StyledLabel* title_;
    StyledLabel* countdown_;
    StyledLabel* failure_;
    CalibrationParts::FillSlot* picture_;
};

}  // namespace ostrel
