#pragma once
#include <QColor>
#include <QFont>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/FillCircle.hpp"
#include "Domain/Calibration.hpp"
#include "Engine/EngineUpdate.hpp"
#include "Foundation/Time.hpp"

// What each part of the popover shows for an update: plain functions of values, so the widgets only map them.
namespace ostrel {

// The face under the header of the main page; `starting` only until the engine is there.
enum class PopoverFace { main, paused, stateCard, starting };

struct PopoverLooks {
    // --- Root -------------------------------------------------------------------------------------------------
    // Monitoring, and the low-power cycle with a frame at hand, show the main face; a pause the paused face; every
    // other state a state card.
    static PopoverFace face(const EngineUpdate& update);
    // Only the main face has the footer.
    static bool hasFooter(PopoverFace face) { return face == PopoverFace::main; }

    // --- Header badge -----------------------------------------------------------------------------------------
    struct BadgeLook {
        std::string text;  // upper-cased
        bool live = false;
        QColor dot;
        QColor textColour;
        bool chevron = false;
        bool operator==(const BadgeLook&) const = default;
    };
    // The state's own word, or nothing for monitoring, a locked screen and a relief session.
    static std::optional<std::string_view> stateLabel(const RunState& state);
    // Live while monitoring a known frame.
    static bool isLive(const EngineUpdate& update);
    static BadgeLook badge(const EngineUpdate& update);
    // Before the engine is there: a grey STARTING.
    static BadgeLook startingBadge();

    // --- Main face --------------------------------------------------------------------------------------------
    struct HeroLook {
        std::string number;  // kilograms, without unit
        QColor zoneColour;
        QColor unitColour;
        QColor fill;
        std::string objectLine;
        std::string tiltLine;
        double tiltDeg = 0;  // picks the pose image
        bool autoBadge = false;
        bool operator==(const HeroLook&) const = default;
    };
    struct MainLook {
        std::optional<HeroLook> hero;  // nothing: the unknown card
        FillCircle::Inputs fatigue;
        FillCircle::Inputs budget;
        std::string bottomLine;  // the stats line, or the hold note of the unknown layout
        bool teaser = false;     // only in the watch zone
    };
    static constexpr double gaugeSizePx = 76;
    static MainLook mainFace(const EngineUpdate& update);

    // --- State cards ------------------------------------------------------------------------------------------
    enum class StateCard { away, cameraBusy, lid, bursts, collecting, setUp, fallback, starting };
    struct StatusLine {
        std::string_view symbol;
        QFont::Weight symbolWeight = QFont::Normal;
        QColor colour;
        std::string text;
        bool operator==(const StatusLine&) const = default;
    };
    struct Progress {
        int value = 0;
        int total = 0;
        bool operator==(const Progress&) const = default;
    };
    // Where a card's call-to-action line leads: the recalibration guide, or Settings on its Calibration tab.
    enum class CtaRoute { recalibrate, cameraSettings };
    struct CardLook {
        StateCard card = StateCard::fallback;
        std::string title;
        std::string body;
        QColor tint;
        std::optional<StatusLine> status;
        std::optional<Progress> progress;
        std::optional<std::string> cta;
        CtaRoute ctaRoute = CtaRoute::recalibrate;
        std::optional<std::string> button;
        std::optional<std::string> footnote;
        bool operator==(const CardLook&) const = default;
    };
    // The card of a state, chosen by the state alone (and, uncalibrated, by the automatic baseline's progress).
    static StateCard stateCard(const RunState& state, const EngineUpdate* update);
    // "Fatigue 46 → 42 and easing", only while fatigue is above 0.
    static std::optional<std::string> easingLine(const EngineUpdate* update);
    // "Next check-in 13 s · numbers update in steps" while a next burst is known; past bursts read 0 s.
    static std::optional<std::string> countdownLine(const EngineUpdate* update, Instant now);
    static CardLook card(const RunState& state, const EngineUpdate* update, Instant now);
    // The card shown while the engine is still being made.
    static CardLook startingCard();

    // --- Footer -----------------------------------------------------------------------------------------------
    struct FooterLook {
        std::optional<std::string> hintLine;
        QColor capsuleText;
        QColor capsuleFill;
        QColor capsuleBorder;  // transparent without a hint
        bool operator==(const FooterLook&) const = default;
    };
    static FooterLook footer(std::optional<ContextMismatch> hint);

    // --- Camera peek ------------------------------------------------------------------------------------------
    // Paused or unavailable: the camera is off.
    static bool peekIsOff(const RunState& state);
    struct PeekReading {
        std::string number;
        std::string comparison;
        std::string tiltLine;
        bool operator==(const PeekReading&) const = default;
    };
    // Only a known shown frame gives a reading.
    static std::optional<PeekReading> peekReading(const EngineUpdate& update);
};

}  // namespace ostrel
