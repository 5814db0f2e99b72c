#pragma once
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace ostrel {

// Crash and hang capture. Fatal signals (SEGV, BUS, ILL, FPE, ABRT, TRAP) and the hang signal are handled
// on an alternate stack by handlers that make only async-signal-safe calls: each writes one new file
// (O_CREAT|O_EXCL|O_NOFOLLOW, 0600) into the diagnostics folder opened at install, then a fatal signal is
// raised again with its default action, so the exit status still shows it. A capture file is text:
//
//   ostrel-diagnostic 1
//   kind crash|hang
//   version <the running version>
//   os <PRETTY_NAME of os-release>, Linux <kernel release>
//   signal <number>
//   frames
//   0x<return address, lower-case hex>        one a line, innermost first
//   maps
//   <a copy of /proc/self/maps, to the end of the file>
//
// named "crash-<unix seconds>-<pid>-<n>.txt" or "hang-<unix seconds>-<pid>-<n>.txt". The first four lines
// are formatted at install; the raw files hold library paths and never leave the machine (see
// CaptureFile.hpp for reading them back).
//
// Call once from main() before the QApplication exists, on the thread that will run the GUI: it
// remembers that thread as the one the hang watchdog watches. Returns false (and captures nothing) when
// the folder cannot be created or opened. Calling it again replaces the folder and the version.
bool installCrashCapture(const std::filesystem::path& diagnosticsDir, std::string_view appVersion);

// The OS text recorded with every report: "<PRETTY_NAME>, Linux <kernel release>". `osRelease` is the
// content of os-release; without a PRETTY_NAME the name is "Linux".
std::string formatOsText(std::string_view osRelease, std::string_view kernelRelease);
std::string currentOsText();

// Stamps the heartbeat of the watchdog that installCrashCapture started; the GUI thread calls it every
// 0.25 s while the event loop runs. The watchdog is armed by the first stamp and disarmed again by
// stopHangHeartbeat() (at quit, so a slow shutdown is no hang). Both do nothing without a capture.
void stampHangHeartbeat();
void stopHangHeartbeat();

// Watches a heartbeat: when the newest beat is older than 2 s, it sends the hang signal to the watched
// thread, whose handler writes a hang file; one signal per episode, which ends with the next beat. Times
// are seconds on a monotonic clock. A gap of more than 2 s between two polls means the whole process was
// stopped or the machine slept: the wait starts again from that poll instead of counting as a hang.
class HangWatchdog {
public:
    static constexpr double heartbeatIntervalS = 0.25;
    static constexpr double hangLimitS = 2.0;

    explicit HangWatchdog(pthread_t watched);
    ~HangWatchdog();  // stops the polling thread, if any
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    void beat(double nowS);
    void disarm();
    // One check at `nowS`; true when it signalled the watched thread.
    bool poll(double nowS);
    // Polls every 0.25 s on a thread of its own, on the monotonic clock.
    void startPolling();

    // The real-time signal that asks the watched thread to write a hang file.
    static int hangSignal();

private:
    pthread_t watched_;
    std::atomic<double> lastBeatS_;
    double episodeBeatS_;
    double lastPollS_;
    double restartS_;
    bool inEpisode_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// Seconds on the monotonic clock that the watchdog uses.
double monotonicNowS();

}  // namespace ostrel
