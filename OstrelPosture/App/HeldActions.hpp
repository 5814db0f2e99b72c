#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class MCPInboxWatcher;
class PostureCoordinator;

// What the user can ask of the engine, as the user saw it named.
enum class EngineAction { deleteAllData, slouchRecapture, mcpReset, pause15, pause1h, pauseTomorrow, recalibration };

// The name the user saw for `action`, such as "delete all data".
std::string_view engineActionName(EngineAction action);

// The engine's parts an action is carried out with; both are there once they have been handed over.
struct EngineParts {
    PostureCoordinator* coordinator = nullptr;
    MCPInboxWatcher* mcpInbox = nullptr;
};

// What a carried-out action tells the window that asked: a line to show, or nothing when it went well.
using ActionOutcome = std::optional<std::string>;

// An action that needs the engine, split into the engine's side, which runs once however often it was asked for,
// and the follow-up of whoever asked, which checks itself whether its window still exists.
struct EngineWork {
    // Calls `done` on the GUI thread once the engine's side has finished.
    std::function<void(const EngineParts&, std::function<void(ActionOutcome)> done)> run;
    std::function<void(const ActionOutcome&)> then;
};

// Carries out an action once the engine's parts are there: at once when they are, else when they arrive.
using HoldForEngine = std::function<void(EngineAction, EngineWork)>;

// The actions taken before the engine's parts arrived, in the order taken. An action asked for again while it is
// held runs once, with every asker's follow-up; a pause replaces a pause held earlier, and goes last. GUI thread.
class HeldActions {
public:
    void hold(EngineAction action, EngineWork work);
    // Carries out every held action once, in the order taken, and forgets them.
    void carryOut(const EngineParts& parts);
    bool empty() const { return held_.empty(); }
    // The held actions, in the order taken.
    std::vector<EngineAction> actions() const;
    // The line a quit says about what will not be carried out; nothing when nothing is held.
    std::optional<std::string> quitLine() const;

private:
    struct Held {
        EngineAction action;
        EngineWork work;
        std::vector<std::function<void(const ActionOutcome&)>> thens;
    };
    std::vector<Held> held_;
};

}  // namespace ostrel
