#pragma once

namespace ostrel {

// Whether the process has been asked to quit (SIGTERM, SIGINT, SIGHUP): set from the signal handler, which is in place
// from the program's first step to its last, read from any thread. The event loop quits on such a signal once it runs
// again; the launch's steps before the event loop runs, and a wait that holds the window's thread (the launch's wait
// for a settings file being rewritten), look at this instead, so that nothing holds a quit back.
void noteQuitRequested() noexcept;
bool quitRequested() noexcept;

}  // namespace ostrel
