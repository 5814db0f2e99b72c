// Whether a launch may delete old days by the keep period the settings file holds.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Copy/Copy.hpp"
#include "Settings/RetentionGate.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(RetentionGateTest, OnlyAChosenKeepPeriodOrAnUntouchedDefaultDeletesDays) {
    const fs::path file = "/home/someone/.config/OstrelPosture/OstrelPosture.ini";
    const fs::path copy = "/home/someone/.config/OstrelPosture/OstrelPosture.ini.corrupt-2";
    using Outcome = SettingsCheck::Outcome;
    using CopyOnFile = Result<std::optional<fs::path>, FileError>;
    const CopyOnFile none = std::optional<fs::path>();
    const CopyOnFile aside = std::optional(copy);
    const CopyOnFile unlisted = failure(errorFor(EACCES, "cannot list", file.parent_path()));
    struct Case {
        const char* what;
        Outcome outcome;
        // Nothing when the file has no keep period key.
        std::optional<QVariant> stored;
        CopyOnFile setAsideCopy;
        // What the waiting line must name; empty when the days may be deleted.
        std::vector<std::string> named;
        // What the launch's check found wrong with a file it left as it is, and what lets a launch use it.
        std::string fileIs = {};
        std::string resumesOnce = {};
        // The file as read has lines Qt skips; a copy of it was kept before a save dropped them.
        bool skipsLines = false;
        std::optional<fs::path> keptCopy = std::nullopt;
        // The copies kept for writers that hold what no save read, or the failure to read the record of them.
        Result<std::vector<CopyHoldingWrites>, FileError> writerCopies = std::vector<CopyHoldingWrites>();
    };
    const fs::path writerCopy = "/home/someone/.config/OstrelPosture/OstrelPosture.ini.kept-2";
    const WriterCopy keptForWriter = WriterCopy::of(writerCopy, file, FileIdentity{}, "[General]\n");
    const std::vector<CopyHoldingWrites> holdingWrites{{.copy = keptForWriter, .unreadable = std::nullopt}};
    const std::vector<CopyHoldingWrites> unreadableCopy{
        {.copy = keptForWriter, .unreadable = errorFor(EIO, "cannot read", writerCopy)}};
    const Result<std::vector<CopyHoldingWrites>, FileError> unreadableRecord =
        failure(errorFor(EACCES, "cannot read", "/home/someone/.local/share/OstrelPosture/settings-writer-copies.json"));
    const fs::path kept = "/home/someone/.config/OstrelPosture/OstrelPosture.ini.kept";
    const std::string chooseIn = fmt::format("Settings → {} → \"{}\"", Copy::setTabPrivacy, Copy::setKeepTitle);
    const std::vector<Case> cases = {
        {"a first launch: nothing stored, nothing set aside", Outcome::readable, std::nullopt, none, {}},
        {"a chosen keep period", Outcome::readable, QString("d30"), none, {}},
        {"a keep period chosen after the settings were set aside", Outcome::readable, QString("y1"), aside, {}},
        {"chosen in the launch that set the settings aside", Outcome::setAside, QString("forever"), aside, {}},
        {"nothing stored since the settings were set aside", Outcome::readable, std::nullopt, aside,
         {copy.string(), chooseIn}},
        {"the launch that set them aside", Outcome::setAside, std::nullopt, aside, {copy.string(), chooseIn}},
        {"an unknown keep period", Outcome::readable, QString("y2"), none, {"\"y2\"", file.string(), chooseIn}},
        {"letter case is part of the value", Outcome::readable, QString("Forever"), none, {"\"Forever\""}},
        {"an empty value", Outcome::readable, QString(""), none, {"\"\"", chooseIn}},
        {"a value that is not text", Outcome::readable, QByteArray("d30"), none, {file.string(), chooseIn}},
        {"a stored value Qt cannot load", Outcome::readable, QVariant(), none,
         {"the keep period stored in " + file.string(), chooseIn}},
        {"an unknown value beside a set-aside copy", Outcome::readable, QString("y2"), aside, {"\"y2\""}},
        {"a FIFO in the settings file's place", Outcome::unreadable, QString("d30"), none,
         {"the settings file is not a regular file, so no keep period is known; deleting old days resumes once the "
          "settings can be read"},
         "is not a regular file", "the settings can be read"},
        {"a chosen keep period in a folder that cannot be listed", Outcome::readable, QString("d90"), unlisted, {}},
        {"nothing stored in a folder that cannot be listed", Outcome::readable, std::nullopt, unlisted,
         {"the settings folder " + file.parent_path().string() + " cannot be listed (" + std::strerror(EACCES) + ")",
          chooseIn}},
        {"an unknown value holding a line feed", Outcome::readable, QString("y2\nOSTREL: planted"), none,
         {"\"y2\\nOSTREL: planted\"", chooseIn}},
        // A keep period may be among the lines Qt skips, before and after a save dropped them.
        {"nothing read beside lines Qt skips", Outcome::readable, std::nullopt, none, {file.string(), chooseIn}, {}, {},
         true},
        {"a keep period read beside lines Qt skips", Outcome::readable, QString("forever"), none, {}, {}, {}, true},
        {"nothing stored since a copy with such lines was kept", Outcome::readable, std::nullopt, none,
         {kept.string(), chooseIn}, {}, {}, false, kept},
        {"a keep period chosen after a copy was kept", Outcome::readable, QString("d30"), none, {}, {}, {}, false, kept},
        // What a writer wrote into its copy may be the keep period the user meant, whatever the file stores.
        {"a chosen keep period while a writer's copy holds its writes", Outcome::readable, QString("d30"), none,
         {writerCopy.string(), "look at it, then remove it or choose a keep period in " + chooseIn}, {}, {}, false,
         std::nullopt, holdingWrites},
        {"nothing stored while a writer's copy holds its writes", Outcome::readable, std::nullopt, none,
         {writerCopy.string()}, {}, {}, false, std::nullopt, holdingWrites},
        {"a record of writers' copies that cannot be read", Outcome::readable, QString("d30"), none,
         {"settings-writer-copies.json", "resumes once it can be read, or is removed"}, {}, {}, false, std::nullopt,
         unreadableRecord},
        {"a writer's copy that cannot be read", Outcome::readable, QString("d30"), none,
         {writerCopy.string() + " of the settings file, kept while another process had it open for writing, cannot be "
          "read (cannot read " + writerCopy.string() + ": " + std::strerror(EIO) + "), which may be the keep period"},
         {}, {}, false, std::nullopt, unreadableCopy},
        // Keep all deletes no day: no keep period in a copy could keep more.
        {"Keep all while a writer's copy holds its writes", Outcome::readable, QString("forever"), none, {}, {}, {},
         false, std::nullopt, holdingWrites},
        {"Keep all while the record of writers' copies cannot be read", Outcome::readable, QString("forever"), none, {},
         {}, {}, false, std::nullopt, unreadableRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto wait = retentionWait({.outcome = c.outcome,
                                         .fileIs = c.fileIs,
                                         .resumesOnce = c.resumesOnce,
                                         .file = file,
                                         .stored = c.stored,
                                         .setAsideCopy = c.setAsideCopy,
                                         .skipsLines = c.skipsLines,
                                         .keptCopy = c.keptCopy,
                                         .writerCopies = c.writerCopies});
        ASSERT_EQ(wait.has_value(), !c.named.empty()) << wait.value_or("");
        for (const std::string& name : c.named) EXPECT_NE(wait->find(name), std::string::npos) << *wait;
        if (c.writerCopies && !c.writerCopies.value().empty() && c.writerCopies.value().front().unreadable) {
            EXPECT_EQ(wait->find("holds what"), std::string::npos) << "an unreadable copy is not said to hold writes";
        }
        if (wait) {
            EXPECT_EQ(wait->find('\n'), std::string::npos) << "one line";
        }
    }
}

TEST(RetentionGateTest, AnyKeepPeriodKeyInTheFileCountsAsStoredWhateverQtMakesOfIt) {
    struct Case {
        const char* what;
        std::string line;
        bool waits;
    };
    const std::vector<Case> cases = {
        {"no keep period key", "ostrel.analyticsEnabled=false\n", false},
        {"a known keep period", "ostrel.retention=y1\n", false},
        {"an invalid value", "ostrel.retention=@Invalid()\n", true},
        // A type a newer version registers (as after a downgrade): Qt reads it as an invalid value.
        {"a value of a type this build cannot load",
         "ostrel.retention=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10NewerKeepPeriod\\0\\0)\n", true},
        {"an empty value", "ostrel.retention=\n", true},
        {"a list", "ostrel.retention=d30, y1\n", true},
        // Qt reads the rest of a file with lines it skips: a keep period may be among those lines, or read.
        {"a keep period line without \"=\" beside a setting Qt reads", "ostrel.unit=lb\nostrel.retention forever\n",
         true},
        {"a comment beside a chosen keep period", "# keep my days\nostrel.retention=forever\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir / "OstrelPosture.ini";
        test::writeAll(file, "[General]\n" + c.line);
        const auto keep =
            keepPeriodOnFile(*openSettingsFile(QString::fromStdString(file.string())), SettingsCheck{}, WriterCopies(dir.path()));
        EXPECT_EQ(keep.file, file);
        EXPECT_EQ(retentionWait(keep).has_value(), c.waits) << retentionWait(keep).value_or("");
    }
}

// A save keeps a writer's copy beside the file the settings name leads to: a copy there is seen as one beside the name.
TEST(RetentionGateTest, AKeptCopyBesideTheFileALinkLeadsToIsSeen) {
    test::TempDir dir;
    const fs::path target = dir / "elsewhere" / "settings.ini";
    const fs::path file = dir / "config" / "OstrelPosture.ini";
    fs::create_directories(target.parent_path());
    fs::create_directories(file.parent_path());
    test::writeAll(target, "[General]\nostrel.unit=lb\n");
    fs::create_symlink(target, file);
    const auto open = [&] {
        return keepPeriodOnFile(*openSettingsFile(QString::fromStdString(file.string())), SettingsCheck{},
                                WriterCopies(dir.path()));
    };
    EXPECT_EQ(open().keptCopy, std::nullopt);
    EXPECT_FALSE(retentionWait(open()).has_value());
    test::writeAll(dir / "elsewhere" / "settings.ini.kept", "[General]\nostrel.retention=forever\n");
    EXPECT_EQ(open().keptCopy, dir / "elsewhere" / "settings.ini.kept");
    EXPECT_NE(retentionWait(open()).value_or("").find("settings.ini.kept"), std::string::npos);
}

// A writer's copy that holds just what its save read keeps nothing of the user's, and hides no older kept copy that may:
// a copy kept before a save dropped lines that were not settings still holds days back while no keep period is stored.
TEST(RetentionGateTest, AWritersCopyHoldingOnlyWhatWasReadHidesNoOlderKeptCopy) {
    test::TempDir dir;
    const fs::path file = dir / "OstrelPosture.ini";
    const std::string read = "[General]\nostrel.unit=lb\n";
    test::writeAll(file, read);
    WriterCopies copies(dir / "data");
    const auto open = [&] {
        return keepPeriodOnFile(*openSettingsFile(QString::fromStdString(file.string())), SettingsCheck{}, copies);
    };
    const fs::path writers = dir / "OstrelPosture.ini.kept-2";
    test::writeAll(writers, read);
    ASSERT_TRUE(copies.remember(WriterCopy::of(writers, file, FileSystem::real().identify(writers).value(), read)));
    EXPECT_EQ(open().keptCopy, std::nullopt) << "the writer's copy alone holds nothing of the user's";

    test::writeAll(dir / "OstrelPosture.ini.kept", "# keep all\n[General]\nostrel.retention=forever\n");
    EXPECT_EQ(open().keptCopy, dir / "OstrelPosture.ini.kept");
    EXPECT_NE(retentionWait(open()).value_or("").find("OstrelPosture.ini.kept"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
