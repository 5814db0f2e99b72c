/*
 * Tests crash and hang capture end to end. A child process is made to fault, and the test checks
 * the capture file it leaves in a fresh diagnostics folder: its permissions, name and text layout.
 * That text then goes through parseCaptureText and sanitizeCrashStack. A watchdog test drives beat
 * and poll with explicit seconds on this thread and counts hang files after each step. Pure tests
 * cover maps parsing, address symbolisation, lenient parsing of cut or malformed capture text,
 * capture-name recognition and OS text formatting.
 */
#include "Analytics/CrashCapture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Analytics/CaptureFile.hpp"
#include "Analytics/CrashSanitiser.hpp"
#include "CrashChild.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using test::modeOf;

// Sorted so that index 0 is deterministic. Because the error_code overload is used, a folder that
// does not exist yields an empty list instead of throwing.
std::vector<std::string> captureFiles(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CrashCapture, ChildThatFaultsWritesHeaderAddressesAndMapsAndDiesByItsSignal) {
    test::TempDir root;
    const auto dir = root.path() / "diagnostics";
    pid_t pid = 0;
    // The capture handler must still let the child die by SIGSEGV rather than exit normally, which
    // is what the two status checks below require.
    const int status = test::runCrashChild(dir, &pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    // Owner-only permissions on both the folder and the file.
    EXPECT_EQ(modeOf(dir), 0700u);
    const auto names = captureFiles(dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("crash-"));
    // Only the prefix and the "-<pid>-0.txt" suffix are pinned here; the field between them is not
    // checked.
    EXPECT_TRUE(names[0].ends_with(fmt::format("-{}-0.txt", pid))) << names[0];
    EXPECT_EQ(modeOf(dir / names[0]), 0600u);

    const std::string text = test::readAll(dir / names[0]);
    // Matched byte for byte up to the "0x" that opens the first frame line; signal 11 is SIGSEGV
    // on Linux.
    const std::string header =
        "ostrel-diagnostic 1\nkind crash\nversion 9.9.9\nos " + currentOsText() + "\nsignal 11\nframes\n0x";
    EXPECT_TRUE(text.starts_with(header)) << text.substr(0, 200);
    const auto maps = text.find("\nmaps\n");
    ASSERT_NE(maps, std::string::npos);
    // The maps section must list the child's own executable, so frames in it can be symbolised
    // later.
    EXPECT_NE(text.find("/OstrelPostureCrashChild\n", maps), std::string::npos);
    // Counts newlines from inside the first frame up to the '\n' that starts "\nmaps\n", so n
    // frames give n-1 newlines: 5 frames count 4, the minimum required.
    const auto frameLines =
        std::count(text.begin() + static_cast<long>(header.size()), text.begin() + static_cast<long>(maps), '\n');
    EXPECT_GE(frameLines, 4);
}

TEST(CrashCapture, SymbolisedFramesOfOurBinaryAndLibcPassTheSanitiser) {
    test::TempDir root;
    const auto dir = root.path() / "diagnostics";
    ASSERT_TRUE(WIFSIGNALED(test::runCrashChild(dir)));
    const auto names = captureFiles(dir);
    ASSERT_EQ(names.size(), 1u);

    // Frames come out symbolised against the file's own maps section, with directories stripped,
    // so no frame may contain '/'.
    const CapturedReport report = parseCaptureText(test::readAll(dir / names[0]), CrashKind::crash);
    EXPECT_EQ(report.appVersion, "9.9.9");
    ASSERT_FALSE(report.frames.empty());
    for (const auto& frame : report.frames) EXPECT_EQ(frame.find('/'), std::string::npos) << frame;

    // The sanitiser must keep frames of the crashing binary and of libc, each as a module name
    // plus an offset.
    const CrashPayload payload = sanitizeCrashStack(report.frames, "os", "9.9.9", CrashKind::crash, Instant{});
    EXPECT_NE(payload.sanitizedStack.find("OstrelPostureCrashChild +0x"), std::string::npos) << payload.sanitizedStack;
    EXPECT_NE(payload.sanitizedStack.find("libc.so.6 +0x"), std::string::npos) << payload.sanitizedStack;
}

TEST(CrashCapture, WatchdogWritesOneHangFilePerEpisode) {
    test::TempDir root;
    const auto dir = root.path() / "diagnostics";
    // Capture must be installed before the watchdog can write any hang file into dir.
    ASSERT_TRUE(installCrashCapture(dir, "1.2.3"));
    // This thread plays the GUI thread: the hang signal's handler runs here, before poll() returns.
    HangWatchdog watchdog(::pthread_self());
    // One scripted step: an optional beat, then a poll, then the expected total of hang files.
    struct Step {
        double beatS;  // < 0: no beat
        double pollS;
        std::size_t files;
    } steps[] = {
        {-1, 99.5, 0},                         // never beaten: not armed
        {100, 101.0, 0},                       // fresh
        {-1, 102.0, 0},                        // exactly at the limit
        {-1, 102.1, 1},                        // older than 2 s: a hang
        {-1, 102.3, 1},                        // same episode
        {-1, 104.0, 1},    {104.2, 104.4, 1},  // a beat ends the episode
        {-1, 105.5, 1},    {-1, 106.3, 2},     // the next episode
        {107.0, 107.2, 2},                     // over
        {-1, 111.0, 2},  // a poll after a long gap: the process was stopped, the wait starts again
        {-1, 112.9, 2},    {-1, 113.1, 3},
    };
    // With a 2 s limit, the beat at 100 makes 102.0 no hang but 102.1 a hang (file 1). The beat at
    // 104.2 ends that episode. 106.3 is 2.1 s past it (file 2). The poll at 111.0 comes 3.8 s
    // after the one at 107.2, so the wait restarts: 112.9 is 1.9 s later and still fine, while
    // 113.1 gives file 3.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pollS);
        if (step.beatS >= 0) watchdog.beat(step.beatS);
        watchdog.poll(step.pollS);
        EXPECT_EQ(captureFiles(dir).size(), step.files);
    }
    const auto names = captureFiles(dir);
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names[0].starts_with("hang-"));
    const std::string text = test::readAll(dir / names[0]);
    EXPECT_TRUE(text.starts_with("ostrel-diagnostic 1\nkind hang\nversion 1.2.3\nos "));
    // The hang file records the watchdog's own signal in the same layout a crash uses.
    EXPECT_NE(text.find(fmt::format("\nsignal {}\nframes\n0x", HangWatchdog::hangSignal())), std::string::npos);
    EXPECT_NE(text.find("\nmaps\n"), std::string::npos);
}

// One fixture covers a read-only and an executable mapping of one binary, an anonymous line with a
// trailing space, [vdso], a path with spaces ending in " (deleted)", and a final line cut
// mid-address.
const char* const mapsFixture =
    "5581a2400000-5581a2450000 r--p 00000000 08:01 1234   /opt/ostrel/bin/OstrelPosture\n"
    "5581a2450000-5581a2600000 r-xp 00050000 08:01 1234   /opt/ostrel/bin/OstrelPosture\n"
    "7f0000000000-7f0000028000 r--p 00000000 08:01 99     /usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "7f0000028000-7f000019d000 r-xp 00028000 08:01 99     /usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "7f1000000000-7f1000021000 rw-p 00000000 00:00 0 \n"
    "7ffd00000000-7ffd00002000 r-xp 00000000 00:00 0      [vdso]\n"
    "7f2000000000-7f2000001000 r-xp 00001000 08:01 77     /home/someone/My Build/libOstrelKit x.so (deleted)\n"
    "7f3000000000-7f30000";  // cut short, as a crash may leave it

// The cut line is dropped, leaving 7 regions.
TEST(CaptureFile, AddressesBecomeModuleNamesAndFileOffsets) {
    const auto regions = parseMaps(mapsFixture);
    EXPECT_EQ(regions.size(), 7u);
    struct Case {
        std::uint64_t address;
        const char* frame;
    } cases[] = {
        {0x5581a2451234, "OstrelPosture +0x51234"},
        {0x5581a2400000, "OstrelPosture +0x0"},
        {0x7f0000029000, "libc.so.6 +0x29000"},
        {0x7f1000000010, "??? +0x7f1000000010"},  // anonymous memory
        {0x7ffd00000500, "[vdso] +0x500"},
        {0x7f2000000010, "libOstrelKit x.so +0x1010"},
        {0x7f3000000001, "??? +0x7f3000000001"},  // only in the cut line
        {0x10, "??? +0x10"},
    };
    for (const auto& c : cases) EXPECT_EQ(symbolizeAddress(c.address, regions), c.frame);
}

// The kind always comes from the caller's argument (hang), not the file's "kind crash" line. The
// version survives whenever the magic line is present, even when frames cannot be read.
TEST(CaptureFile, ParsesTheFormatAndKeepsTheHeaderOfABrokenFile) {
    const std::string header = "ostrel-diagnostic 1\nkind crash\nversion 2.0\nos Debian, Linux 6.1\nsignal 6\n";
    struct Case {
        std::string text;
        std::vector<std::string> frames;
        std::optional<std::string> version;
    } cases[] = {
        {header + "frames\n0x5581a2451234\n0x7f0000029000\nmaps\n" + mapsFixture,
         {"OstrelPosture +0x51234", "libc.so.6 +0x29000"},
         "2.0"},
        {header + "frames\nmaps\n" + mapsFixture, {}, "2.0"},
        {header + "frames\n0x5581a2451234\n", {}, "2.0"},            // cut before the maps
        {header + "frames\n0xzz\nmaps\n" + mapsFixture, {}, "2.0"},  // an address that is none
        {"version 2.0\nframes\n0x5581a2451234\nmaps\n" + std::string(mapsFixture), {}, std::nullopt},  // no magic
        {"", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const CapturedReport report = parseCaptureText(c.text, CrashKind::hang);
        EXPECT_EQ(report.kind, CrashKind::hang);
        EXPECT_EQ(report.frames, c.frames);
        EXPECT_EQ(report.appVersion, c.version);
    }
}

// Only a kind prefix with a ".txt" ending counts, so a ".tmp" name is rejected.
TEST(CaptureFile, OnlyCaptureNamesAreRead) {
    EXPECT_EQ(captureKindFromName("crash-1797163007-1260-0.txt"), CrashKind::crash);
    EXPECT_EQ(captureKindFromName("hang-1797163007-1260-3.txt"), CrashKind::hang);
    EXPECT_EQ(captureKindFromName("crash-1.txt.tmp"), std::nullopt);
    EXPECT_EQ(captureKindFromName("notes.txt"), std::nullopt);
}

// PRETTY_NAME is taken quoted or unquoted; with empty os-release text the distribution part falls
// back to "Linux".
TEST(CrashCapture, OsTextNamesTheDistributionAndTheKernel) {
    EXPECT_EQ(formatOsText("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n", "6.1.0-18"),
              "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18");
    EXPECT_EQ(formatOsText("PRETTY_NAME=Arch\n", "6.9"), "Arch, Linux 6.9");
    EXPECT_EQ(formatOsText("", "6.9"), "Linux, Linux 6.9");
}

}  // namespace
}  // namespace ostrel
