#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Foundation/Time.hpp"

// The facts from which the engine decides whether to watch the user and how hard to run the
// camera, the events that change them, and what is derived from them. Plain values: the reducers
// live in Domain/RunStateMachine.hpp.
namespace ostrel {

// When a pause ends.
struct PauseEnd {
    struct At {
        Instant at;
        bool operator==(const At&) const = default;
    };
    struct UntilTomorrow {
        bool operator==(const UntilTomorrow&) const = default;
    };

    std::variant<At, UntilTomorrow> value;

    bool operator==(const PauseEnd&) const = default;
};

// The pause in force, numbered by the pause generation it was given when it began.
struct PauseState {
    PauseEnd until{};
    std::int64_t generation = 0;

    bool operator==(const PauseState&) const = default;
};

// Why the camera cannot be used.
struct UnavailableReason {
    struct CameraInUse {
        std::optional<std::string> appName;
        bool operator==(const CameraInUse&) const = default;
    };
    struct PermissionDenied {
        bool operator==(const PermissionDenied&) const = default;
    };
    struct NoCamera {
        bool operator==(const NoCamera&) const = default;
    };

    std::variant<CameraInUse, PermissionDenied, NoCamera> value;

    bool operator==(const UnavailableReason&) const = default;
};

// Another application holds the camera; its name when known.
struct CameraOccupancy {
    std::optional<std::string> appName{};

    bool operator==(const CameraOccupancy&) const = default;
};

// One fact that changed.
struct RunEvent {
    struct PresenceLost {
        Instant since;  // time of the first missed presence sample
        bool operator==(const PresenceLost&) const = default;
    };
    struct UserPaused {
        PauseEnd end;
        bool operator==(const UserPaused&) const = default;
    };
    struct PauseExpired {
        std::int64_t generation;
        bool operator==(const PauseExpired&) const = default;
    };
    struct CameraOccupied {
        std::optional<std::string> appName;
        bool operator==(const CameraOccupied&) const = default;
    };
    struct LowPowerChanged {
        bool on;
        bool operator==(const LowPowerChanged&) const = default;
    };
    struct Calibrated {
        bool operator==(const Calibrated&) const = default;
    };
    struct CalibrationCleared {
        bool operator==(const CalibrationCleared&) const = default;
    };
    struct PresenceRegained {
        bool operator==(const PresenceRegained&) const = default;
    };
    struct UserResumed {
        bool operator==(const UserResumed&) const = default;
    };
    struct CameraFreed {
        bool operator==(const CameraFreed&) const = default;
    };
    struct CameraGone {
        bool operator==(const CameraGone&) const = default;
    };
    struct PermissionDenied {
        bool operator==(const PermissionDenied&) const = default;
    };
    struct PermissionGranted {
        bool operator==(const PermissionGranted&) const = default;
    };
    struct LidClosed {
        bool operator==(const LidClosed&) const = default;
    };
    struct LidOpened {
        bool operator==(const LidOpened&) const = default;
    };
    struct ScreenLocked {
        bool operator==(const ScreenLocked&) const = default;
    };
    struct ScreenUnlocked {
        bool operator==(const ScreenUnlocked&) const = default;
    };

    std::variant<PresenceLost, UserPaused, PauseExpired, CameraOccupied, LowPowerChanged, Calibrated,
                 CalibrationCleared, PresenceRegained, UserResumed, CameraFreed, CameraGone, PermissionDenied,
                 PermissionGranted, LidClosed, LidOpened, ScreenLocked, ScreenUnlocked>
        value;

    bool operator==(const RunEvent&) const = default;
};

// The facts the engine knows. Only the reducer of run events changes them.
struct RunConditions {
    bool calibrated = false;
    std::optional<PauseState> pause{};
    std::int64_t lastPauseGeneration = 0;  // counts the pauses begun since the conditions were created
    bool screenLocked = false;
    bool clamshell = false;
    bool cameraPermissionDenied = false;
    bool cameraMissing = false;
    std::optional<CameraOccupancy> cameraOccupied{};
    bool lowPower = false;
    std::optional<Instant> absentSince{};
    bool reliefActive = false;  // no event sets it

    // Every flag false, nothing present, generation 0.
    static RunConditions initial() { return RunConditions{}; }

    bool operator==(const RunConditions&) const = default;
};

// The state the interface shows, derived from the conditions by a fixed priority.
struct RunState {
    struct Away {
        Instant since;
        bool operator==(const Away&) const = default;
    };
    struct Paused {
        PauseEnd until;
        bool operator==(const Paused&) const = default;
    };
    struct Unavailable {
        UnavailableReason reason;
        bool operator==(const Unavailable&) const = default;
    };
    struct Uncalibrated {
        bool operator==(const Uncalibrated&) const = default;
    };
    struct Monitoring {
        bool operator==(const Monitoring&) const = default;
    };
    struct Clamshell {
        bool operator==(const Clamshell&) const = default;
    };
    struct ScreenLocked {
        bool operator==(const ScreenLocked&) const = default;
    };
    struct LowPower {
        bool operator==(const LowPower&) const = default;
    };
    struct ReliefSession {
        bool operator==(const ReliefSession&) const = default;
    };

    std::variant<Away, Paused, Unavailable, Uncalibrated, Monitoring, Clamshell, ScreenLocked, LowPower, ReliefSession>
        value;

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }

    bool operator==(const RunState&) const = default;
};

// Why the camera is off.
struct CaptureOffReason {
    struct Unavailable {
        UnavailableReason reason;
        bool operator==(const Unavailable&) const = default;
    };
    struct Paused {
        bool operator==(const Paused&) const = default;
    };
    struct ScreenLocked {
        bool operator==(const ScreenLocked&) const = default;
    };
    struct Clamshell {
        bool operator==(const Clamshell&) const = default;
    };

    std::variant<Unavailable, Paused, ScreenLocked, Clamshell> value;

    bool operator==(const CaptureOffReason&) const = default;
};

// How the camera runs.
struct CapturePolicy {
    struct Off {
        CaptureOffReason reason;
        bool operator==(const Off&) const = default;
    };
    // The camera runs; frames serve presence detection only.
    struct PresenceOnly {
        bool operator==(const PresenceOnly&) const = default;
    };
    // The camera runs; frames are processed only in the active part of the burst cycle.
    struct Bursts {
        bool operator==(const Bursts&) const = default;
    };
    struct Full {
        bool operator==(const Full&) const = default;
    };

    std::variant<Off, PresenceOnly, Bursts, Full> value;

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }

    bool operator==(const CapturePolicy&) const = default;
};

// The low-power burst cycle in force, repeating from `anchor`. `generation` counts the pipeline's
// schedules; nothing here reads it.
struct BurstSchedule {
    Instant anchor{};
    std::int64_t generation = 0;

    bool operator==(const BurstSchedule&) const = default;
};

// Where a moment falls in the burst cycle.
struct BurstPhase {
    struct Active {
        Instant endsAt;
        bool operator==(const Active&) const = default;
    };
    struct Gap {
        Instant nextBurstAt;
        bool operator==(const Gap&) const = default;
    };

    std::variant<Active, Gap> value;

    bool operator==(const BurstPhase&) const = default;
};

// Textual forms for diagnostics and traces: the case name, followed for a case with values by
// those values in parentheses, such as "away(2026-03-01T08:15:00Z)" or
// "off(unavailable(cameraInUse(nil)))".
std::string toString(const PauseEnd& end);
std::string toString(const UnavailableReason& reason);
std::string toString(const RunState& state);
std::string toString(const CaptureOffReason& reason);
std::string toString(const CapturePolicy& policy);

}  // namespace ostrel
