#pragma once
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Domain/Calibration.hpp"
#include "Popover/PeekPreviewController.hpp"

namespace ostrel {

// The view of a ten-second baseline hold, shared by the onboarding's baseline page and the recalibration guide:
// headline, explanation, tips beside the dark stage with the camera picture (or the dashed figure) and the
// countdown, and a footnote row naming the last failure. Stateless: its owner builds a new one from the six
// values whenever one of them changes.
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

    // The three tips both holds show.
    static std::vector<Tip> holdTips();
};

}  // namespace ostrel
