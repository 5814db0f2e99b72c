#pragma once

namespace ostrel {

// Whether the process has been asked to quit (SIGTERM, SIGINT, SIGHUP): set from the signal handler, read from any
// thread. The event loop quits on such a signal once it runs again; a wait that holds the window's thread before that
// (the launch's wait for a settings file being rewritten) looks at this instead, so that no wait holds a quit back.
void noteQuitRequested() noexcept;
bool quitRequested() noexcept;

}  // namespace ostrel
