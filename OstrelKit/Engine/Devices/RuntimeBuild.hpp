#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "Engine/Devices/EngineSelection.hpp"

namespace ostrel {

// The engine's runtime chosen and built on a thread of its own, so that whoever waits for it may give it up: a first
// launch builds the model's cache entry, which takes seconds, and a quit meanwhile does not wait for it. A build given
// up on runs on to its end unseen, or the process ends under it: what it was making in the model cache is held while
// it is made, and what a build cut short left there is removed at the cache's next opening.
// A handle: its copies share one build, so that one thread may wait for it while another gives it up.
class RuntimeBuild {
public:
    RuntimeBuild();

    // Runs `select` on a thread of its own and waits for what it selected; none once the build is given up, before the
    // wait or during it (given up before, `select` never runs). Once per build.
    std::optional<SelectedRuntime> run(std::function<SelectedRuntime()> select);
    // From any thread: the wait ends at once with none, now or when it comes. Its thread runs on.
    void giveUp();

    // Whether a build's thread still runs in this process: as the process ends, only one given up on.
    static bool anyRunning();
    // Waits until no build's thread runs, for a process that must not end under one.
    static void awaitRunning();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ostrel
