/*
 * Installs fatal-signal and hang-signal handlers that write capture files using only
 * async-signal-safe calls. It also runs a watchdog thread that signals the GUI thread when its
 * heartbeat goes stale. installCrashCapture prepares in advance everything the handlers use: both
 * headers, an open directory descriptor, a warmed-up unwinder and an alternate stack. writeReport
 * writes the header, the signal number, the raw backtrace addresses and a raw copy of
 * /proc/self/maps to a new file, the layout parseCaptureText reads. The GUI thread stamps
 * heartbeats, and HangWatchdog::poll, on its own thread, compares them with the clock.
 */
#include "Analytics/CrashCapture.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "Foundation/Files.hpp"

namespace ostrel {

namespace {

// Everything the handlers read is prepared at install and lives in static storage.
struct Header {
    // Fixed size so handlers never allocate; size counts the bytes in use.
    std::array<char, 1024> bytes{};
    std::size_t size = 0;
};
Header crashHeader;
Header hangHeader;
// The diagnostics folder's descriptor; it stays -1 until install, and handlers write nothing
// before then.
std::atomic<int> diagnosticsFd{-1};
// Gives every file in the process a distinct name even when two reports fall in the same second.
std::atomic<unsigned> fileSequence{0};
// crashWriting claims the one crash report, and crashWritten tells later faulting threads it is
// finished.
std::atomic<bool> crashWriting{false};
std::atomic<bool> crashWritten{false};
// Handlers run on this stack (SA_ONSTACK), so a fault caused by stack overflow can still be
// reported.
alignas(16) std::array<char, 64 * 1024> alternateStack;
HangWatchdog* processWatchdog = nullptr;

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int maxFrames = 128;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<unsigned>::is_always_lock_free,
              "signal handlers may only use lock-free atomics");

// --- async-signal-safe helpers: no allocation, no locks, no locale ---

// A fixed buffer that the handler fills and writes out in pieces.
struct Out {
    char bytes[256];
    std::size_t size = 0;
    void add(const char* text, std::size_t n) {
        // Stops quietly at 256 bytes instead of overrunning.
        for (std::size_t i = 0; i < n && size < sizeof bytes; ++i) bytes[size++] = text[i];
    }
    void add(const char* text) { add(text, std::strlen(text)); }
    // Digits come out least significant first and are copied back reversed; the do/while makes 0
    // print as "0".
    void addDecimal(std::uint64_t value) {
        char digits[24];
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) add(&digits[--n], 1);
    }
    // The same, one nibble at a time, with a "0x" prefix: 6699 gives "0x1a2b".
    void addHex(std::uint64_t value) {
        char digits[20];
        std::size_t n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        add("0x");
        while (n > 0) add(&digits[--n], 1);
    }
};

// Retries after EINTR and carries on after partial writes; any other error, or a zero-byte write,
// abandons the rest.
void writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void writeOut(int fd, const Out& out) {
    writeAll(fd, out.bytes, out.size);
}

void writeReport(const Header& header, const char* prefix, int signal) {
    // errno is saved and restored because the handler may interrupt code that is about to read it.
    const int saved = errno;
    const int dir = diagnosticsFd.load();
    if (dir < 0) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Out name;
    name.add(prefix);
    // The name is prefix, seconds, pid and sequence, such as "crash-100-42-0.txt"; negative
    // seconds clamp to 0.
    name.addDecimal(static_cast<std::uint64_t>(std::max<time_t>(0, now.tv_sec)));
    name.add("-");
    name.addDecimal(static_cast<std::uint64_t>(::getpid()));
    name.add("-");
    name.addDecimal(fileSequence.fetch_add(1));
    name.add(".txt");
    // NUL-terminates the name for openat; if the name filled the buffer, its last character is
    // overwritten.
    name.bytes[std::min(name.size, sizeof name.bytes - 1)] = '\0';
    // O_EXCL and O_NOFOLLOW never overwrite an existing file or write through a symlink, and mode
    // 0600 keeps the file to its owner.
    const int fd = ::openat(dir, name.bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        errno = saved;
        return;
    }
    writeAll(fd, header.bytes.data(), header.size);
    Out line;
    line.add("signal ");
    line.addDecimal(static_cast<std::uint64_t>(signal));
    line.add("\nframes\n");
    writeOut(fd, line);
    void* frames[maxFrames];
    // Does not load the unwinder here, because install has already called backtrace once.
    const int count = ::backtrace(frames, maxFrames);
    for (int i = 0; i < count; ++i) {
        Out frame;
        frame.addHex(reinterpret_cast<std::uintptr_t>(frames[i]));
        frame.add("\n");
        writeOut(fd, frame);
    }
    writeAll(fd, "maps\n", 5);
    // The maps are copied raw, so the addresses can be resolved later in another process.
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(maps, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            writeAll(fd, chunk, static_cast<std::size_t>(n));
        }
        ::close(maps);
    }
    ::close(fd);
    errno = saved;
}

void onFatalSignal(int signal, siginfo_t*, void*) {
    // The exchange lets only the first faulting thread write the crash report.
    if (!crashWriting.exchange(true)) {
        writeReport(crashHeader, "crash-", signal);
        crashWritten.store(true);
    } else {
        // Another thread is writing the report of the first fault: give it up to 2 s before dying.
        for (int i = 0; i < 200 && !crashWritten.load(); ++i) {
            timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    // Restoring the default action makes the re-raised signal end the process instead of
    // re-entering this handler.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    // The signal stays blocked until the handler returns, then kills the process with its default action.
    ::raise(signal);
}

// Returns normally, so the GUI thread resumes after the report.
void onHangSignal(int signal, siginfo_t*, void*) {
    writeReport(hangHeader, "hang-", signal);
}

// --- install-time helpers (may allocate) ---

std::string oneLine(std::string_view text) {
    // Line breaks become spaces, so a version or OS text cannot add header lines that the parser
    // would read as fields.
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

void formatHeader(Header& header, std::string_view kind, std::string_view version, std::string_view os) {
    const std::string text =
        fmt::format("ostrel-diagnostic 1\nkind {}\nversion {}\nos {}\n", kind, oneLine(version), oneLine(os));
    // An absurdly long version or OS text is cut at a line's end rather than overrun the buffer.
    std::string_view bytes = text;
    // Keeps one byte free for the newline added below: a 1100-byte text is cut to 1023 bytes, and
    // the newline makes 1024.
    if (bytes.size() > header.bytes.size()) bytes = bytes.substr(0, header.bytes.size() - 1);
    std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
    header.size = bytes.size();
    // The header always ends in a newline, so "signal" starts its own line.
    if (bytes.back() != '\n') header.bytes[header.size++] = '\n';
}

std::string readSmallFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void install(int signal, void (*handler)(int, siginfo_t*, void*), int extraFlags) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    // SA_SIGINFO selects the three-argument handler, and SA_ONSTACK runs it on the alternate
    // stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | extraFlags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

std::string formatOsText(std::string_view osRelease, std::string_view kernelRelease) {
    std::string name = "Linux";
    std::size_t start = 0;
    // Every PRETTY_NAME line is read and the last non-empty one wins; quotes are removed only when
    // both ends match.
    while (start < osRelease.size()) {
        std::size_t end = osRelease.find('\n', start);
        if (end == std::string_view::npos) end = osRelease.size();
        std::string_view line = osRelease.substr(start, end - start);
        start = end + 1;
        constexpr std::string_view key = "PRETTY_NAME=";
        if (!line.starts_with(key)) continue;
        std::string_view value = line.substr(key.size());
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (!value.empty()) name = std::string(value);
    }
    // PRETTY_NAME="Example OS 1" with kernel 6.1 gives "Example OS 1, Linux 6.1"; without
    // os-release it gives "Linux, Linux 6.1".
    return fmt::format("{}, Linux {}", name, kernelRelease);
}

std::string currentOsText() {
    std::string osRelease = readSmallFile("/etc/os-release");
    if (osRelease.empty()) osRelease = readSmallFile("/usr/lib/os-release");
    utsname system{};
    const std::string kernel = ::uname(&system) == 0 ? system.release : "unknown";
    return formatOsText(osRelease, kernel);
}

bool installCrashCapture(const std::filesystem::path& diagnosticsDir, std::string_view appVersion) {
    if (!FileSystem::real().createDirectories(diagnosticsDir)) return false;
    // O_NOFOLLOW refuses a folder that is a symlink. The descriptor stays open so handlers can
    // openat without resolving a path.
    const int dir = ::open(diagnosticsDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0) return false;
    const std::string os = currentOsText();
    formatHeader(crashHeader, "crash", appVersion, os);
    formatHeader(hangHeader, "hang", appVersion, os);
    // A repeated install swaps descriptors atomically, so a handler sees the old one or the new,
    // and the old one is closed afterwards.
    const int previous = diagnosticsFd.exchange(dir);
    if (previous >= 0) ::close(previous);

    // The first backtrace loads the unwinder (and allocates); do it now, never in a handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);
    for (int signal : fatalSignals) install(signal, onFatalSignal, 0);
    // A hang report interrupts whatever the GUI thread waits in; the call resumes afterwards.
    install(HangWatchdog::hangSignal(), onHangSignal, SA_RESTART);

    // Only the first install makes the watchdog; later installs reuse it.
    if (!processWatchdog) {
        // Lives for the whole process: its thread may poll until the very end.
        processWatchdog = new HangWatchdog(::pthread_self());
        processWatchdog->startPolling();
    }
    return true;
}

void stampHangHeartbeat() {
    if (processWatchdog) processWatchdog->beat(monotonicNowS());
}

void stopHangHeartbeat() {
    if (processWatchdog) processWatchdog->disarm();
}

double monotonicNowS() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// NaN means "never": no beat, no episode, no poll and no restart yet.
HangWatchdog::HangWatchdog(pthread_t watched)
    : watched_(watched),
      lastBeatS_(std::numeric_limits<double>::quiet_NaN()),
      episodeBeatS_(std::numeric_limits<double>::quiet_NaN()),
      lastPollS_(std::numeric_limits<double>::quiet_NaN()),
      restartS_(std::numeric_limits<double>::quiet_NaN()) {}

HangWatchdog::~HangWatchdog() {
    {
        // stopping_ is set under the mutex so the polling thread's wait predicate sees it; then
        // the thread is woken and joined.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int HangWatchdog::hangSignal() {
    return SIGRTMIN + 4;
}

void HangWatchdog::beat(double nowS) {
    lastBeatS_.store(nowS);
}

void HangWatchdog::disarm() {
    // A NaN heartbeat makes poll return before signalling, so a thread that stops beating on
    // purpose is never reported.
    lastBeatS_.store(std::numeric_limits<double>::quiet_NaN());
}

bool HangWatchdog::poll(double nowS) {
    const double lastBeatS = lastBeatS_.load();
    // A gap between polls longer than hangLimitS means the polling thread itself did not run, as
    // during a suspend. That moment becomes restartS_, so the time asleep is not blamed on the GUI
    // thread.
    const bool paused = !std::isnan(lastPollS_) && nowS - lastPollS_ > hangLimitS;
    lastPollS_ = nowS;
    if (paused) restartS_ = nowS;
    if (std::isnan(lastBeatS)) return false;
    // A new beat ends the episode, so the next stall can be reported again.
    if (lastBeatS != episodeBeatS_) inEpisode_ = false;  // a beat since the episode began ends it
    // Example: last beat at 100 s, a pause detected at 200 s. The reference becomes 200, so a poll
    // at 201 measures 1 s, not 101 s.
    const double sinceS = nowS - (std::isnan(restartS_) ? lastBeatS : std::max(lastBeatS, restartS_));
    if (inEpisode_ || sinceS <= hangLimitS) return false;
    inEpisode_ = true;
    episodeBeatS_ = lastBeatS;
    // inEpisode_ is set even when pthread_kill fails, so a failed signal is not retried within the
    // same episode.
    return ::pthread_kill(watched_, hangSignal()) == 0;
}

void HangWatchdog::startPolling() {
    // A second call does nothing while the thread exists.
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        // The predicate ends the loop once stopping_ is set; otherwise poll runs each interval
        // with the mutex released, so the destructor can take it.
        while (!wake_.wait_for(lock, std::chrono::duration<double>(heartbeatIntervalS), [this] { return stopping_; })) {
            lock.unlock();
            poll(monotonicNowS());
            lock.lock();
        }
    });
}

}  // namespace ostrel
