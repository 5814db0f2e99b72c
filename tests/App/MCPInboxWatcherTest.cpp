/*
 * Tests the watcher that polls an MCP inbox folder for JSON tuning requests. It decides each
 * request by automatic approval, by asking the user, or by refusing it as too old, and applies
 * approved ones through the coordinator. It appends one audit line per decision and removes the
 * file. WatcherRig builds a watcher over a temporary folder with a real pipeline, settings file,
 * fake clock and manual timers. A test writes files, calls tick to fire one poll and settle the
 * engine, then compares audit lines, questions asked, files left and the engine's tuning. Other
 * tests cover reading the newest audit entries, resetting everything, and the real message-box
 * prompt.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CoordinatedPipeline.hpp"
#include "DesignSystem/ManualTimers.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "Settings/AppSettings.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"
#include "WindowRigs.hpp"

namespace ostrel::test {
namespace {

// Answers every question with the test's choice on a later turn of the GUI thread, as the message box does, and
// notes each text. With `hold` set the answers wait until the test gives them.
class ScriptedPrompt final : public TuningPrompt {
public:
    // Each question's text is kept in asked order. With hold set, the callback waits in held until
    // the test calls it. Otherwise it is queued on the application's event loop with the allow
    // value captured when asked, so it runs only after ask has returned.
    void ask(const std::string& informativeText, std::function<void(bool)> answer) override {
        asked.push_back(informativeText);
        if (hold) {
            held.push_back(std::move(answer));
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answer = std::move(answer), a = allow] { answer(a); }, Qt::QueuedConnection);
    }
    bool allow = true;
    bool hold = false;
    std::vector<std::string> asked;
    std::vector<std::function<void(bool)>> held;
};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The next search starts after the inserted text, so text that a replacement brings in is not
    // replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A watcher over a temporary inbox, a real pipeline and coordinator, its own clock and manual timers.
struct WatcherRig {
    // The fake clock's starting time, in Unix seconds.
    static constexpr double startUnixS = 1'772'445'600;  // 2026-03-02T10:00:00Z

    // Questions go to the scripted prompt unless another one is given.
    explicit WatcherRig(TuningPrompt* otherPrompt = nullptr, FileSystem& files = FileSystem::real())
        : watcher(*engine.coordinator, settings, dir.path() / "support" / "mcp", otherPrompt ? *otherPrompt : prompt,
                  timers, clock, files) {
        // MCP is switched on and the inbox created before polling starts. start only arms the poll
        // timer, so nothing is read before the first tick.
        settings.setMcpEnabled(true);
        std::filesystem::create_directories(watcher.inboxDir());
        watcher.start(MCPInboxWatcher::pollIntervalS);
    }

    // The time of the next tick, and placeholders for dates relative to it.
    Instant nextTick() const { return addSeconds(clock.now(), MCPInboxWatcher::pollIntervalS); }
    // {600s ago} lies exactly at the age limit and {601s ago} one second past it. The cases below
    // rely on that: the first is decided and the second is turned down as a timeout.
    std::string withDates(std::string text) const {
        const Instant tick = nextTick();
        replaceAll(text, "{at}", OstrelJSON::formatDate(tick));
        replaceAll(text, "{600s ago}", OstrelJSON::formatDate(addSeconds(tick, -600)));
        replaceAll(text, "{601s ago}", OstrelJSON::formatDate(addSeconds(tick, -601)));
        replaceAll(text, "{in an hour}", OstrelJSON::formatDate(addSeconds(tick, 3600)));
        return text;
    }
    // The current time as the watcher formats it, used to date fresh requests and expected lines.
    std::string nowText() const { return OstrelJSON::formatDate(clock.now()); }
    std::filesystem::path put(const std::string& name, const std::string& content) const {
        const auto path = watcher.inboxDir() / name;
        writeAll(path, content);
        return path;
    }
    // Lets the poll timer fire once and everything it starts run to the end.
    void tick() {
        // Advancing the manual timers by one poll interval fires the poll. Settling then runs the
        // engine work that the sweep started, including any tuning it applied.
        timers.advance(MCPInboxWatcher::pollIntervalS);
        engine.settle();
    }
    // An absent log gives an empty list. A last line without a line feed still counts, and a
    // trailing line feed adds no empty line.
    std::vector<std::string> auditLines() const {
        std::vector<std::string> lines;
        if (!std::filesystem::exists(watcher.auditPath())) return lines;
        const std::string text = readAll(watcher.auditPath());
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            // When no line feed is left, substr takes the rest of the text and start jumps to the
            // end, which ends the loop.
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    CoordinatedPipeline engine;
    TempDir dir;
    AppSettings settings{openSettingsFile(QString::fromStdString((dir.path() / "settings.ini").string()))};
    FakeClock clock{instantFromUnixSeconds(startUnixS)};
    ManualTimerFactory timers{clock};
    ScriptedPrompt prompt;
    // Declared last, so every member its constructor takes is already built when it is.
    MCPInboxWatcher watcher;
};

// How the inbox entry is made: a regular file, a FIFO, a symbolic link to a request outside the
// inbox, or a file padded past the read limit or exactly to it.
enum class Entry { file, fifo, link, oversized, exactlyLimit };

struct RequestCase {
    const char* name;
    std::string content = {};
    bool autoApprove = false;
    bool allow = true;
    std::string expectedLine = {};    // "" when nothing is recorded
    std::string expectedPrompt = {};  // "" when nobody is asked
    // Applied to the default tuning to give the expected tuning; empty means the tuning stays at
    // its defaults.
    std::function<void(Tuning&)> changed = {};
    Entry entry = Entry::file;
    std::string fileName = "8E1D3C0A-3F5B-4B7A-9C2D-6A1B2C3D4E5F.json";
    // Whether the entry should still be present after the sweep.
    bool fileStays = false;
};

// The key arrives as raw JSON, quotes included, so a non-string key can be tested. An empty value
// leaves the value field out.
std::string request(const std::string& key, const std::string& value, const std::string& at = "{600s ago}") {
    std::string text = R"({"key":)" + key + R"(,"request_id":"8E1D3C0A-3F5B-4B7A-9C2D-6A1B2C3D4E5F","requested_at":")" +
                       at + R"(","status":"pending_user_approval")";
    if (!value.empty()) text += R"(,"value":)" + value;
    return text + "}";
}

// The informative text that the prompt shows for a change written as key, old value and new value.
std::string askedText(const std::string& change) {
    return "An agent asks to change " + change + ". Applies instantly; revert anytime in Settings → MCP.";
}

// The tuning after the engine accepted `value` for `key` from an agent.
template <typename Field>
std::function<void(Tuning&)> setByMcp(Field Tuning::*field, TuningKey key, double value) {
    // The field holds the value and its source is marked mcp, as the engine records an accepted
    // agent change.
    return [=](Tuning& t) {
        t.*field = value;
        t.sources[key] = TuningSource::mcp;
    };
}

// Only sources change, because expectations start from the defaults, whose values already match.
void resetEveryKey(Tuning& t) {
    for (TuningKey key : allTuningKeys) t.sources[key] = TuningSource::default_;
}

TEST(MCPInboxWatcherTest, EachRequestFileIsDecidedRecordedAndRemovedOnce) {
    // 70 KiB of spaces, enough to push a request past the 64 KiB limit.
    const std::string padding(70 * 1024, ' ');
    // The old values in the questions (1.5, 20.0, 12.0) are the default tuning's values, shown
    // with one decimal place. Cases without a line or a question are removed unrecorded: unknown
    // or non-string keys, text that is not JSON or not an object, a number too large to be finite,
    // a FIFO, a link and an oversized file.
    const RequestCase cases[] = {
        {.name = "automatic approval applies the value at once",
         .content = request(R"("personal_threshold_kg")", "14"),
         .autoApprove = true,
         .expectedLine = R"({"approved":true,"at":"{at}","key":"personal_threshold_kg","mode":"auto","value":14})",
         .changed = setByMcp(&Tuning::personalThresholdKg, TuningKey::personalThresholdKg, 14)},
        {.name = "allowed by the user",
         .content = request(R"("ema_half_life_s")", "2.5"),
         .expectedLine = R"({"approved":true,"at":"{at}","key":"ema_half_life_s","mode":"prompt","value":2.5})",
         .expectedPrompt = askedText("ema_half_life_s: 1.5 → 2.5"),
         .changed = setByMcp(&Tuning::emaHalfLifeS, TuningKey::emaHalfLifeS, 2.5)},
        {.name = "denied by the user: recorded, tuning untouched",
         .content = request(R"("heavy_enter_s")", "30"),
         .allow = false,
         .expectedLine = R"({"approved":false,"at":"{at}","key":"heavy_enter_s","mode":"prompt","value":30})",
         .expectedPrompt = askedText("heavy_enter_s: 20.0 → 30.0")},
        {.name = "601 s old: turned down unasked",
         .content = request(R"("heavy_enter_s")", "30", "{601s ago}"),
         .expectedLine = R"({"approved":false,"at":"{at}","key":"heavy_enter_s","mode":"timeout","value":30})"},
        {.name = "dated 1700, further back than the clock can count: turned down unasked",
         .content = request(R"("heavy_enter_s")", "30", "1700-01-01T00:00:00Z"),
         .expectedLine = R"({"approved":false,"at":"{at}","key":"heavy_enter_s","mode":"timeout","value":30})"},
        {.name = "the age test comes before the key test",
         .content = request(R"("bogus")", "", "{601s ago}"),
         .expectedLine = R"({"approved":false,"at":"{at}","key":"bogus","mode":"timeout"})"},
        {.name = "a date with a fraction never expires",
         .content = request(R"("heavy_exit_s")", "12", "2020-01-01T00:00:00.5Z"),
         .autoApprove = true,
         .expectedLine = R"({"approved":true,"at":"{at}","key":"heavy_exit_s","mode":"auto","value":12})",
         .changed = setByMcp(&Tuning::heavyExitS, TuningKey::heavyExitS, 12)},
        {.name = "a date in the future lets the request through",
         .content = request(R"("heavy_exit_s")", "12", "{in an hour}"),
         .autoApprove = true,
         .expectedLine = R"({"approved":true,"at":"{at}","key":"heavy_exit_s","mode":"auto","value":12})",
         .changed = setByMcp(&Tuning::heavyExitS, TuningKey::heavyExitS, 12)},
        {.name = "\"all\" sets all nine back to default, whatever value the file holds",
         .content = request(R"("all")", "3"),
         .autoApprove = true,
         .expectedLine = R"({"approved":true,"at":"{at}","key":"all","mode":"auto","value":3})",
         .changed = resetEveryKey},
        {.name = "\"all\" asked: no old value, the default offered",
         .content = request(R"("all")", ""),
         .expectedLine = R"({"approved":true,"at":"{at}","key":"all","mode":"prompt"})",
         .expectedPrompt = askedText("all: — → default"),
         .changed = resetEveryKey},
        {.name = "a value given as text counts as none: back to the default",
         .content = request(R"("personal_threshold_kg")", R"("14")"),
         .expectedLine = R"({"approved":true,"at":"{at}","key":"personal_threshold_kg","mode":"prompt"})",
         .expectedPrompt = askedText("personal_threshold_kg: 12.0 → default"),
         .changed = [](Tuning& t) { t.sources[TuningKey::personalThresholdKg] = TuningSource::default_; }},
        {.name = "a value out of range: refused by the engine, recorded as approved",
         .content = request(R"("personal_threshold_kg")", "99"),
         .autoApprove = true,
         .expectedLine = R"({"approved":true,"at":"{at}","key":"personal_threshold_kg","mode":"auto","value":99})"},
        {.name = "the raw key name matches no tunable", .content = request(R"("heavyEnterS")", "30")},
        {.name = "a key that is a number", .content = request("7", "30")},
        {.name = "not JSON", .content = "{\"key\":\"heavy_enter_s\","},
        {.name = "not an object", .content = R"(["heavy_enter_s",30])"},
        {.name = "a number too large to be finite",
         .content = request(R"("heavy_enter_s")", "1e400"),
         .autoApprove = true},
        {.name = "another ending is never touched",
         .content = request(R"("heavy_enter_s")", "30"),
         .autoApprove = true,
         .fileName = "request.json.tmp",
         .fileStays = true},
        {.name = "a FIFO is removed without blocking", .autoApprove = true, .entry = Entry::fifo},
        {.name = "a symbolic link is removed, its target neither read nor touched",
         .autoApprove = true,
         .entry = Entry::link},
        {.name = "more than 64 KiB is refused",
         .content = request(R"("heavy_enter_s")", "30") + padding,
         .autoApprove = true,
         .entry = Entry::oversized},
        {.name = "exactly 64 KiB is read",
         .content = request(R"("heavy_enter_s")", "30"),
         .autoApprove = true,
         .expectedLine = R"({"approved":true,"at":"{at}","key":"heavy_enter_s","mode":"auto","value":30})",
         .changed = setByMcp(&Tuning::heavyEnterS, TuningKey::heavyEnterS, 30),
         .entry = Entry::exactlyLimit},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rig, so files, log and tuning start clean.
        WatcherRig rig;
        rig.settings.setMcpTuningAutoApprove(c.autoApprove);
        rig.prompt.allow = c.allow;
        // Placeholders are filled in before writing, measured from the tick that will read the
        // file.
        const std::string content = rig.withDates(c.content);
        const std::filesystem::path file = rig.watcher.inboxDir() / c.fileName;
        const std::filesystem::path elsewhere = rig.dir.path() / "elsewhere.json";
        switch (c.entry) {
            case Entry::file:
                rig.put(c.fileName, content);
                break;
            case Entry::fifo:
                // Opening a FIFO for reading could block. The case expects it removed without
                // being read.
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                break;
            case Entry::link:
                // The link's target is a valid fresh request, so following the link would apply
                // and record it. The case expects no record, and expects the target to stay.
                writeAll(elsewhere, request(R"("heavy_enter_s")", "30", rig.nowText()));
                std::filesystem::create_symlink(elsewhere, file);
                break;
            case Entry::oversized:
                rig.put(c.fileName, content);
                break;
            case Entry::exactlyLimit:
                // The content must be shorter than the limit. Trailing spaces after the JSON fill
                // the file to exactly requestFileMaxBytes, the largest size that is read.
                rig.put(c.fileName, content + std::string(requestFileMaxBytes - content.size(), ' '));
                break;
        }

        std::vector<std::string> expectedLines;
        if (!c.expectedLine.empty()) expectedLines.push_back(rig.withDates(c.expectedLine));

        rig.tick();

        EXPECT_EQ(rig.auditLines(), expectedLines);
        EXPECT_EQ(rig.prompt.asked,
                  c.expectedPrompt.empty() ? std::vector<std::string>{} : std::vector{c.expectedPrompt});
        // symlink_status makes a left-behind link or FIFO count as present without following it.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(file)), c.fileStays);
        if (c.entry == Entry::link) {
            EXPECT_TRUE(std::filesystem::exists(elsewhere));
        }
        Tuning expectedTuning = Tuning::defaults();
        if (c.changed) c.changed(expectedTuning);
        // The engine's whole tuning is compared, so a stray change to any other key also fails.
        EXPECT_EQ(rig.engine.tuning(), expectedTuning);
    }
}

TEST(MCPInboxWatcherTest, RequestsWaitForTheFirstTickAndWhileMcpIsOff) {
    WatcherRig rig;
    rig.settings.setMcpTuningAutoApprove(true);
    rig.settings.setMcpEnabled(false);
    // Dated now, so age cannot be the reason the file is left alone.
    const auto file = rig.put("A.json", request(R"("heavy_exit_s")", "12", rig.nowText()));
    rig.tick();
    rig.tick();
    // With MCP off, two ticks leave the file in place.
    EXPECT_TRUE(std::filesystem::exists(file));

    rig.settings.setMcpEnabled(true);
    // Switching MCP on starts no sweep by itself. A tenth of a second short of the interval
    // nothing has happened, and the poll after the last tenth takes the file.
    rig.timers.advance(MCPInboxWatcher::pollIntervalS - 0.1);
    rig.engine.settle();
    EXPECT_TRUE(std::filesystem::exists(file));
    rig.timers.advance(0.1);
    rig.engine.settle();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(rig.auditLines().size(), 1u);
    EXPECT_EQ(rig.engine.tuning().heavyExitS, 12);
}

TEST(MCPInboxWatcherTest, TicksDuringAnOpenQuestionStartNoSecondSweep) {
    WatcherRig rig;
    // Questions stay unanswered until the test calls the callbacks in held.
    rig.prompt.hold = true;
    const auto first = rig.put("A.json", request(R"("heavy_exit_s")", "12", rig.nowText()));
    rig.tick();
    ASSERT_EQ(rig.prompt.asked.size(), 1u);
    const auto second = rig.put("B.json", request(R"("heavy_enter_s")", "30", rig.nowText()));
    // While a question is open, further ticks start no sweep.
    rig.tick();
    rig.tick();
    EXPECT_EQ(rig.prompt.asked.size(), 1u);  // neither the first file again nor the new one
    EXPECT_TRUE(std::filesystem::exists(first));

    // Answering lets the open sweep finish: A is recorded and removed. B was not in that sweep's
    // listing.
    rig.prompt.held.front()(true);
    rig.engine.settle();
    EXPECT_EQ(rig.auditLines().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));  // listed by the next sweep, not this one

    // Later questions are answered by themselves, so the next tick decides B.
    rig.prompt.hold = false;
    rig.tick();
    EXPECT_EQ(rig.prompt.asked.size(), 2u);
    EXPECT_EQ(rig.auditLines().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(second));
    const Tuning tuning = rig.engine.tuning();
    EXPECT_EQ(tuning.heavyExitS, 12);
    EXPECT_EQ(tuning.heavyEnterS, 30);
}

TEST(MCPInboxWatcherTest, RecentAuditReadsTheNewestGoodLinesFirst) {
    WatcherRig rig;
    EXPECT_TRUE(rig.watcher.recentAudit(10).empty());  // no log yet

    std::string log;
    // Twelve good entries one second apart, with values 10 to 21, approved when i is even. After
    // the eleventh come an entry with an unreadable date and an empty line; recentAudit is
    // expected to skip both.
    for (int i = 0; i < 12; ++i) {
        const MCPAuditEntry entry{.at = addSeconds(rig.clock.now(), i),
                                  .key = "heavy_enter_s",
                                  .value = 10.0 + i,
                                  .approved = i % 2 == 0,
                                  .mode = "prompt"};
        log += entry.encode().value() + "\n";
        if (i == 10) log += "{\"approved\":true,\"at\":\"yesterday\",\"key\":\"all\",\"mode\":\"auto\"}\n\n";
    }
    std::filesystem::create_directories(rig.watcher.auditPath().parent_path());
    writeAll(rig.watcher.auditPath(), log);

    // Newest first: positions 0 to 9 hold i = 11 down to 2, so the values run from 21 down to 12.
    const std::vector<MCPAuditEntry> recent = rig.watcher.recentAudit(10);
    ASSERT_EQ(recent.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(recent[i].value, 21.0 - i);
        EXPECT_EQ(recent[i].at, addSeconds(rig.clock.now(), 11 - i));
        EXPECT_EQ(recent[i].approved, (11 - i) % 2 == 0);
    }
    // Asking for zero entries gives none, even with a log present.
    EXPECT_EQ(rig.watcher.recentAudit(0).size(), 0u);
}

// The real files, counting every byte read from them.
struct CountingFileSystem : FileSystem {
    Result<std::string, FileError> readFile(const std::filesystem::path& path, std::size_t maxBytes,
                                            Links links) const override {
        auto text = FileSystem::readFile(path, maxBytes, links);
        if (text) readBytes += text.value().size();
        return text;
    }
    Result<std::string, FileError> readRange(const std::filesystem::path& path, std::uint64_t offset,
                                             std::size_t length) const override {
        auto text = FileSystem::readRange(path, offset, length);
        if (text) readBytes += text.value().size();
        return text;
    }
    // Mutable because the overridden readers are const.
    mutable std::size_t readBytes = 0;
};

TEST(MCPInboxWatcherTest, RecentAuditOfALongLogReadsOnlyItsEnd) {
    CountingFileSystem files;
    WatcherRig rig(nullptr, files);
    auto entryLine = [&](int i) {
        return MCPAuditEntry{.at = addSeconds(rig.clock.now(), i), .key = "heavy_enter_s", .value = double(i),
                             .approved = true, .mode = "auto"}
            .encode()
            .value();
    };
    // About 4 MB of entries, with lines that cross every block boundary somewhere and bad lines among the newest.
    std::string log;
    // Ends as the number of entries written, so the newest value is count - 1.
    int count = 0;
    while (log.size() < (std::size_t{4} << 20)) log += entryLine(count++) + "\n";
    // The newest good entry follows a bad line and an empty line, which the reader must pass over.
    log += "not an entry\n\n" + entryLine(count++) + "\n";
    std::filesystem::create_directories(rig.watcher.auditPath().parent_path());
    writeAll(rig.watcher.auditPath(), log);

    const std::vector<MCPAuditEntry> recent = rig.watcher.recentAudit(10);
    ASSERT_EQ(recent.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(recent[i].value, count - 1 - i);
    // Ten entries from the end fit within one block, so no more than one block is read.
    EXPECT_LE(files.readBytes, MCPAuditLog::blockBytes);

    // Asking for more than the bound holds stops at the bound, with every entry read whole and in order.
    files.readBytes = 0;
    // Far more than the log holds, to reach the read bound.
    const std::vector<MCPAuditEntry> many = rig.watcher.recentAudit(1'000'000);
    // Reading stops at exactly readBoundBytes, well short of the roughly 4 MiB log, yet more than
    // 1000 entries come back whole, newest first.
    EXPECT_EQ(files.readBytes, MCPAuditLog::readBoundBytes);
    ASSERT_GT(many.size(), 1000u);
    for (std::size_t i = 0; i < many.size(); ++i) ASSERT_EQ(many[i].value, count - 1 - double(i));
}

TEST(MCPInboxWatcherTest, RecentAuditReadsASmallLogWhole) {
    WatcherRig rig;
    std::filesystem::create_directories(rig.watcher.auditPath().parent_path());
    const std::string line = MCPAuditEntry{.at = rig.clock.now(), .key = "all", .value = std::nullopt, .approved = true, .mode = "auto"}
                                 .encode()
                                 .value();
    // No line feed after the last line: it still counts.
    writeAll(rig.watcher.auditPath(), line + "\n" + line);
    // Two entries come back: the last line counts even without a line feed.
    EXPECT_EQ(rig.watcher.recentAudit(10).size(), 2u);
}

TEST(MCPInboxWatcherTest, ResetAllRecordsOneEntryInANewPrivateLog) {
    WatcherRig rig;
    rig.settings.setMcpEnabled(false);  // the reset does not look at the switch
    // The log's folder is removed, so recording the reset has to create it again.
    std::filesystem::remove_all(rig.watcher.auditPath().parent_path());
    // A tuning is changed first, so the reset has something to undo.
    rig.engine.coordinator->applyTuning(
        TuningPatch{.key = TuningKey::highFatigue, .value = 70, .requestID = Uuid::random()}, {});
    rig.engine.settle();

    bool done = false;
    rig.watcher.resetAllToDefaults([&] { done = true; });
    EXPECT_FALSE(done);  // the engine answers later
    rig.engine.settle();
    ASSERT_TRUE(done);

    Tuning expected = Tuning::defaults();
    resetEveryKey(expected);
    EXPECT_EQ(rig.engine.tuning(), expected);
    EXPECT_EQ(rig.auditLines(),
              std::vector<std::string>{R"({"approved":true,"at":")" + OstrelJSON::formatDate(rig.clock.now()) +
                                       R"(","key":"all","mode":"reset_all"})"});
    // The recreated log is readable only by its owner, with mode 0600 for the file and 0700 for
    // its folder.
    EXPECT_EQ(modeOf(rig.watcher.auditPath()), 0600u);
    EXPECT_EQ(modeOf(rig.watcher.auditPath().parent_path()), 0700u);

    // A second reset, without a callback, adds a second line.
    rig.watcher.resetAllToDefaults();
    rig.engine.settle();
    EXPECT_EQ(rig.auditLines().size(), 2u);  // appended, never rewritten
}

// A list of the audit log on screen loads it again when a reset is announced: only an entry that is in the log is
// announced. The action that waits on the reset (a busy button) finishes in every case.
TEST(MCPInboxWatcherTest, AResetIsAnnouncedOnlyOnceItsEntryIsWrittenAndAlwaysFinishes) {
    WatcherRig rig;
    int announced = 0;
    // Counts resetRecorded signals.
    QObject::connect(&rig.watcher, &MCPInboxWatcher::resetRecorded, [&] { ++announced; });
    int finished = 0;
    // A folder in the log's place refuses the append.
    std::filesystem::create_directories(rig.watcher.auditPath());
    rig.watcher.resetAllToDefaults([&] { ++finished; });
    rig.engine.settle();
    // The callback runs although the append failed, and nothing is announced.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(announced, 0);

    // Removes the empty folder that stood in the log's place, so the next append can create the
    // file.
    std::filesystem::remove(rig.watcher.auditPath());
    rig.watcher.resetAllToDefaults([&] { ++finished; });
    rig.engine.settle();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(rig.auditLines().size(), 1u);

    // A watcher that goes while the engine applies the reset.
    auto* going = new MCPInboxWatcher(*rig.engine.coordinator, rig.settings, rig.dir / "other-mcp", rig.prompt,
                                      rig.timers, rig.clock);
    // Deleted before the engine answers: the callback still runs once settled, so finished reaches
    // three.
    going->resetAllToDefaults([&] { ++finished; });
    delete going;
    rig.engine.settle();
    EXPECT_EQ(finished, 3);
}

// The message box that is up; null when there is none.
QMessageBox* openBox() {
    // Only a visible box counts, so one closed but not yet deleted is ignored.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    }
    return nullptr;
}

QAbstractButton* buttonLabelled(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text) return button;
    }
    // A missing label fails the test, and the caller receives null.
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The message box on a clock of its own, which the test moves past its guard once the box has the keyboard.
struct GuardedMessageBox {
    // Clicks the button labelled `text` once the box answers clicks.
    void click(QMessageBox& box, const QString& text) {
        activate(box);
        // The guard runs on the box's own timers, so advancing it does not fire the watcher's
        // poll.
        timers.advance(AnswerTiming::defaultGuardS);
        if (QAbstractButton* button = buttonLabelled(box, text)) {
            EXPECT_TRUE(button->isEnabled()) << "the box answers no click after its guard";
            button->click();
        }
    }

    FakeClock clock;
    ManualTimerFactory timers{clock};
    // The prompt's timing uses this struct's own clock and timers.
    AnswerTiming timing{.timers = &timers, .clock = &clock};
    MessageBoxTuningPrompt prompt{timing};
};

TEST(MCPInboxWatcherTest, TheMessageBoxAsksAndItsAnswerContinuesTheSweep) {
    GuardedMessageBox asked;
    WatcherRig rig(&asked.prompt);
    // Out of range, so the engine refuses it after "Allow": the entry still says approved.
    rig.put("A.json", request(R"("personal_threshold_kg")", "2.5", rig.nowText()));
    // The tick shows the modal box. The watcher's sweep waits for its answer.
    rig.tick();
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "MCP tuning request");
    EXPECT_EQ(box->text(), "MCP tuning request");
    EXPECT_EQ(box->informativeText(), QString::fromStdString(askedText("personal_threshold_kg: 12.0 → 2.5")));
    // Exactly two buttons, with Allow as the default.
    ASSERT_EQ(box->buttons().size(), 2);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), "Allow");
    EXPECT_TRUE(box->isModal());
    asked.click(*box, "Allow");
    rig.engine.settle();
    EXPECT_EQ(openBox(), nullptr);
    ASSERT_EQ(rig.auditLines().size(), 1u);
    // Allow is recorded as approved although the engine refuses 2.5.
    EXPECT_NE(rig.auditLines()[0].find(R"("approved":true)"), std::string::npos);

    // An "all" request without a value offers the default.
    rig.put("B.json", request(R"("all")", "", rig.nowText()));
    rig.tick();
    box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), QString::fromStdString(askedText("all: — → default")));
    asked.click(*box, "Deny");
    rig.engine.settle();
    EXPECT_EQ(openBox(), nullptr);
    ASSERT_EQ(rig.auditLines().size(), 2u);
    // The denial is recorded with mode prompt and no value.
    EXPECT_EQ(rig.auditLines()[1], R"({"approved":false,"at":")" + rig.nowText() + R"(","key":"all","mode":"prompt"})");
    // The tuning stays at its defaults: the 2.5 was refused and the reset was denied.
    EXPECT_EQ(rig.engine.tuning(), Tuning::defaults());
}

}  // namespace
}  // namespace ostrel::test
