#include "Foundation/Files.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FaultyFileSystem.hpp"
#include "OddFiles.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

using test::FaultyFileSystem;
using test::modeOf;

TEST(FilesTest, AtomicWriteCreatesPrivateFileAndFoldersAndReplacesContent) {
    test::TempDir dir;
    auto path = dir / "a/b/day.json";
    auto& fs = FileSystem::real();
    ASSERT_TRUE(fs.writeAtomically(path, "first"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(dir / "a"), 0700);
    EXPECT_EQ(modeOf(dir / "a/b"), 0700);
    ASSERT_TRUE(fs.writeAtomically(path, "second"));
    EXPECT_EQ(fs.readFile(path, ReadLimit::smallFileBytes).value(), "second");
    EXPECT_EQ(fs.list(dir / "a/b").value(), std::vector<std::string>{"day.json"}) << "no temporary left";
}

// The two ways a file is replaced whole, and where a write through `path` lands.
struct Writer {
    const char* name;
    FileResult (FileSystem::*write)(const std::filesystem::path&, std::string_view);
    // Whether the new file keeps the mode and group of the file it replaces (the user's file), or is private.
    bool keepsTheFilesOwn;
};
const Writer writers[] = {
    {"writeAtomically", &FileSystem::writeAtomically, false},
    {"replaceUsersFile", &FileSystem::replaceUsersFile, true},
};

// The permission bits and group of a file itself.
std::pair<unsigned, gid_t> modeAndGroupOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {0, static_cast<gid_t>(-1)};
    return {st.st_mode & 07777, st.st_gid};
}

// Nothing is created, removed or replaced by a fixed name: whatever stands beside the file under the name a fixed
// temporary would take stays as it was, and no temporary is left behind.
TEST(FilesTest, NeitherWriterTouchesWhatStandsAtATemporarysNameBesideTheFile) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::function<void(const fs::path& name, const fs::path& theirs)> make;
        std::function<void(const fs::path& name, const fs::path& theirs)> check;
    } standing[] = {
        {"a file", [](const auto& name, const auto&) { test::writeAll(name, "stale"); },
         [](const auto& name, const auto&) { EXPECT_EQ(test::readAll(name), "stale"); }},
        {"a link to someone's file", [](const auto& name, const auto& theirs) { fs::create_symlink(theirs, name); },
         [](const auto& name, const auto& theirs) {
             EXPECT_EQ(fs::read_symlink(name), theirs);
             EXPECT_EQ(test::readAll(theirs), "theirs");
         }},
        {"a folder", [](const auto& name, const auto&) { fs::create_directory(name); },
         [](const auto& name, const auto&) { EXPECT_TRUE(fs::is_empty(name)); }},
    };
    for (const Writer& writer : writers) {
        for (const auto& thing : standing) {
            SCOPED_TRACE(std::string(writer.name) + ", " + thing.what);
            test::TempDir dir;
            const auto path = dir / "day.json";
            const auto name = dir / ".tmp-day.json";
            const auto theirs = dir / "theirs";
            test::writeAll(path, "old");
            test::writeAll(theirs, "theirs");
            thing.make(name, theirs);

            auto& files = FileSystem::real();
            const auto written = (files.*writer.write)(path, "new");
            ASSERT_TRUE(written) << written.error().message;
            EXPECT_EQ(test::readAll(path), "new");
            if (!fs::exists(fs::symlink_status(name))) {
                ADD_FAILURE() << "what stood there was removed";
                continue;
            }
            thing.check(name, theirs);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
                << "no temporary left";
        }
    }
}

// A save killed between naming its temporary and renaming it over `path`: a child process that dies just before the
// rename (both writers name their temporary in one way; replaceUsersFile offers the step before it). Returns whether
// it died so.
bool killedMidSave(const std::filesystem::path& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        (void)FileSystem::real().replaceUsersFile(path, "killed", [] {
            ::raise(SIGKILL);
            return FileResult(Unit{});
        });
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// What a writer that was killed left beside a file (a temporary named as the writer names it, whose writer holds it no
// more) goes at the next save of that file, and nothing else does: a live writer's temporary, a link or a folder under
// such a name, one with a second name, another user's, another file's, names of another form (the form earlier
// versions named theirs with is the user's now) and the user's own ".tmp-" files stay as they are.
TEST(FilesTest, ASaveRemovesOnlyWhatKilledSavesOfTheSameFileLeft) {
    namespace fs = std::filesystem;
    enum class Made { file, heldFile, link, folder, twoNames, anotherUsers };
    const struct {
        const char* name;
        Made made;
        bool goes;
    } entries[] = {
        {".tmp-day.json.ostrel-abc123", Made::file, true},
        {".tmp-day.json.ostrel-Z0z9Q1", Made::file, true},
        {".tmp-day.json.ostrel-live01", Made::heldFile, false},
        {".tmp-day.json.ostrel-link01", Made::link, false},
        {".tmp-day.json.ostrel-fold01", Made::folder, false},
        {".tmp-day.json.ostrel-twice1", Made::twoNames, false},
        {".tmp-day.json.ostrel-other1", Made::anotherUsers, false},
        {".tmp-day.json.abc123", Made::file, false},
        {".tmp-day.json.backup", Made::file, false},
        {".tmp-day.json.ostrel-abc12", Made::file, false},
        {".tmp-day.json.ostrel-abc1234", Made::file, false},
        {".tmp-day.json.ostrel-abc-12", Made::file, false},
        {".tmp-day.json.ostrel", Made::file, false},
        {".tmp-day.json", Made::file, false},
        {".tmp-other.json.ostrel-abc123", Made::file, false},
        {".tmp-x", Made::file, false},
        {"day.json.ostrel-abc123", Made::file, false},
    };
    // Only root gives a file to another user.
    const bool asRoot = ::geteuid() == 0;
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        test::TempDir dir;
        const auto path = dir / "day.json";
        const auto theirs = dir / "theirs";
        test::writeAll(path, "old");
        test::writeAll(theirs, "theirs");
        std::set<std::string> expected = {"day.json", "theirs"};
        // A save killed just before its rename, in a process of its own: its temporary is the one new name.
        ASSERT_TRUE(killedMidSave(path));
        const std::set<std::string> killedLeft = test::namesIn(dir.path());
        ASSERT_EQ(killedLeft.size(), 3u);
        std::vector<int> liveWriters;  // descriptors that hold temporaries as their writer does
        for (const auto& entry : entries) {
            const auto at = dir / entry.name;
            if (entry.made == Made::anotherUsers && !asRoot) continue;
            if (!entry.goes) expected.insert(entry.name);
            if (entry.made == Made::link) {
                fs::create_symlink(theirs, at);
            } else if (entry.made == Made::folder) {
                fs::create_directory(at);
                test::writeAll(at / "inside", entry.name);
            } else {
                test::writeAll(at, entry.name);
            }
            if (entry.made == Made::heldFile) {
                const int fd = ::open(at.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
                liveWriters.push_back(fd);
            }
            if (entry.made == Made::twoNames) {
                fs::create_hard_link(at, dir / "second-name");
                expected.insert("second-name");
            }
            if (entry.made == Made::anotherUsers) {
                ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
            }
        }

        const auto written = (FileSystem::real().*writer.write)(path, "new");
        for (int fd : liveWriters) ::close(fd);
        ASSERT_TRUE(written) << written.error().message;
        EXPECT_EQ(test::readAll(path), "new");
        EXPECT_EQ(test::namesIn(dir.path()), expected);
        for (const auto& entry : entries) {
            const auto at = dir / entry.name;
            if (entry.goes || !fs::exists(fs::symlink_status(at))) continue;
            if (entry.made == Made::link) {
                EXPECT_EQ(fs::read_symlink(at), theirs) << entry.name;
            }
            const auto content = entry.made == Made::folder ? at / "inside" : at;
            EXPECT_EQ(test::readAll(content), entry.made == Made::link ? "theirs" : entry.name) << entry.name;
        }
    }
    if (!asRoot) GTEST_SKIP() << "not run here: a temporary's name on another user's file (only root can give one)";
}

// Leftovers come from writers that were killed, so a process looks for those of a file once, at its first save of it:
// a folder of thousands of files is not listed again at every save.
TEST(FilesTest, AProcessLooksForAFilesLeftoversOnce) {
    test::TempDir dir;
    const auto path = dir / "day.json";
    FaultyFileSystem files;
    const auto before = dir / ".tmp-day.json.ostrel-early1";
    test::writeAll(before, "early");
    ASSERT_TRUE(files.writeAtomically(path, "first"));
    EXPECT_FALSE(std::filesystem::exists(before)) << "the first save looks";
    const auto after = dir / ".tmp-day.json.ostrel-late01";
    test::writeAll(after, "late");
    ASSERT_TRUE(files.writeAtomically(path, "second"));
    EXPECT_TRUE(std::filesystem::exists(after)) << "no second look in this process";
    EXPECT_EQ(std::count(files.listed.begin(), files.listed.end(), dir.path()), 1);
}

// Saves of one file side by side in two processes never take each other's temporary for a leftover: every save
// succeeds, the file is one of them whole, and no temporary is left. A process looks for leftovers at its first save
// only, so each look another process's first save makes runs here beside the saves, as it would at any moment.
TEST(FilesTest, SavesOfOneFileSideBySideNeverTakeEachOthersTemporary) {
    test::TempDir dir;
    const auto path = dir / "day.json";
    std::atomic<int> failed{0};
    std::atomic<bool> saving{true};
    auto save = [&](char mark) {
        for (int i = 0; i < 300; ++i) {
            if (!FileSystem::real().writeAtomically(path, std::string(512, mark))) ++failed;
        }
    };
    auto look = [&] {
        while (saving) FileSystem::real().removeLeftoverTemporaries(dir.path(), {LeftoverForm::Kind::file, "day.json"});
    };
    std::thread first(save, 'a');
    std::thread second(save, 'b');
    std::thread looking(look);
    first.join();
    second.join();
    saving = false;
    looking.join();
    EXPECT_EQ(failed.load(), 0);
    const std::string text = test::readAll(path);
    EXPECT_TRUE(text == std::string(512, 'a') || text == std::string(512, 'b')) << text;
    EXPECT_EQ(test::namesIn(dir.path()), std::set<std::string>{"day.json"});
}

// Whether a process has a file open for writing is what a read lease tells: refused while any process holds the file
// open for writing, granted otherwise, and given back at once (a writer that opens the file next is not held up). A
// missing file is not found, and a FIFO is refused without waiting for a writer.
TEST(FilesTest, OpenForWritingTellsWhetherAProcessHoldsTheFileOpenForWriting) {
    const struct {
        const char* what;
        std::optional<int> flags;  // how another process holds the file open; nothing: it does not
        bool open;
    } cases[] = {
        {"nobody holds it", std::nullopt, false},
        {"held open to read", O_RDONLY, false},
        {"held open to write", O_WRONLY, true},
        {"held open to append", O_WRONLY | O_APPEND, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto path = dir / "settings.ini";
        test::writeAll(path, "[General]\n");
        int opened[2];
        int release[2];
        ASSERT_EQ(::pipe(opened), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t child = c.flags ? ::fork() : -1;
        if (child == 0) {
            ::close(release[1]);
            const int fd = ::open(path.c_str(), *c.flags);
            char byte = fd >= 0 ? 1 : 0;
            (void)!::write(opened[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);  // until the test closes its end
            ::_exit(0);
        }
        ::close(opened[1]);
        ::close(release[0]);
        char byte = 0;
        if (c.flags) {
            ASSERT_EQ(::read(opened[0], &byte, 1), 1);
        }
        const auto answer = FileSystem::real().isOpenForWriting(path);
        ::close(release[1]);
        ::close(opened[0]);
        if (child > 0) {
            ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        }
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(answer.value(), c.open);
        const int next = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(next, 0) << "the lease was given back: " << std::strerror(errno);
        if (next >= 0) ::close(next);
        const auto afterwards = FileSystem::real().isOpenForWriting(path);
        EXPECT_TRUE(afterwards && !afterwards.value()) << "once the writer is gone";
    }
    test::TempDir dir;
    const auto missing = FileSystem::real().isOpenForWriting(dir / "missing.ini");
    EXPECT_TRUE(!missing && missing.error().notFound());
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    const auto fifo = FileSystem::real().isOpenForWriting(dir / "fifo.ini");
    EXPECT_TRUE(!fifo && fifo.error().code == EINVAL);
}

// The file the user keeps keeps what they gave it, as far as the process may give it: its permission bits and its
// group (a group the process is not in stays behind, and the save goes on). The files the engine owns are private
// whatever stood there, and a new file is private from its creation.
TEST(FilesTest, AReplacementKeepsTheModeAndGroupOfAUsersFileAndMakesEveryOtherFilePrivate) {
    // The user a test that runs as root becomes where the file's group must not be one of the process's.
    constexpr uid_t nobody = 65534;
    enum class Group { processes, anotherOfTheUsers, notTheUsers };
    const struct {
        const char* what;
        std::optional<unsigned> mode;  // of the file there; nothing: no file
        Group group;
    } cases[] = {
        {"no file", std::nullopt, Group::processes},
        {"0644 in the process's group", 0644, Group::processes},
        {"0640 in another group of the user's", 0640, Group::anotherOfTheUsers},
        {"0664 in a group the user is not in", 0664, Group::notTheUsers},
    };
    // Another group of this user's: root may give any; any other user one it is in besides its own, if it has one.
    std::optional<gid_t> another;
    if (::geteuid() == 0) {
        another = ::getegid() + 4242;
    } else {
        std::vector<gid_t> groups(NGROUPS_MAX);
        groups.resize(static_cast<std::size_t>(std::max(::getgroups(NGROUPS_MAX, groups.data()), 0)));
        for (gid_t group : groups)
            if (group != ::getegid()) another = group;
    }
    std::vector<std::string> notRun;
    for (const Writer& writer : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.what);
            const bool asNobody = c.group == Group::notTheUsers;
            if ((asNobody && ::geteuid() != 0) || (c.group == Group::anotherOfTheUsers && !another)) {
                notRun.push_back(c.what);
                continue;
            }
            test::TempDir dir;
            const auto path = dir / "settings.ini";
            // What the process writing is in: root's own, or nobody's where root writes as nobody.
            gid_t processGroup = ::getegid();
            if (asNobody) {
                ASSERT_EQ(::chown(dir.path().c_str(), nobody, nobody), 0);
                processGroup = nobody;
            }
            gid_t expectedGroup = processGroup;
            if (c.mode) {
                test::writeAll(path, "old");
                const gid_t group = c.group == Group::anotherOfTheUsers ? *another : asNobody ? 0 : processGroup;
                ASSERT_EQ(::chown(path.c_str(), asNobody ? nobody : static_cast<uid_t>(-1), group), 0);
                ASSERT_EQ(::chmod(path.c_str(), *c.mode), 0);
                if (writer.keepsTheFilesOwn && !asNobody) expectedGroup = group;
            }
            const unsigned expectedMode = c.mode && writer.keepsTheFilesOwn ? *c.mode : 0600;

            auto write = [&] { return (FileSystem::real().*writer.write)(path, "new"); };
            if (asNobody) {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) std::_Exit(2);
                    std::_Exit(write() ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status));
                if (WEXITSTATUS(status) == 2) {
                    notRun.push_back(c.what);
                    continue;
                }
                ASSERT_EQ(WEXITSTATUS(status), 0) << "the save did not go on";
            } else {
                const auto written = write();
                ASSERT_TRUE(written) << written.error().message;
            }
            EXPECT_EQ(test::readAll(path), "new");
            EXPECT_EQ(modeAndGroupOf(path), std::make_pair(expectedMode, expectedGroup));
        }
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run here: " << notRun.front();
}

// A file the real file system writes, whose folder syncs a test sees and may fail.
class SyncSeen : public FileSystem {
public:
    int syncError = 0;
    std::function<void(const std::filesystem::path& folder)> onSync;
    FileResult syncFolder(const std::filesystem::path& folder) override {
        onSync(folder);
        if (syncError != 0) return failure(errorFor(syncError, "cannot sync", folder));
        return FileSystem::syncFolder(folder);
    }
};

// A replacement lasts: once the file is in place, the folder that holds it (where a link led) is synced. A file system
// without folder syncs is no failure; a sync that fails is, though the new file stays: the old one is gone.
TEST(FilesTest, TheFolderIsSyncedOnceTheNewFileIsInPlace) {
    namespace fs = std::filesystem;
    const struct {
        int syncError;
        bool written;
    } cases[] = {{0, true}, {EINVAL, true}, {EROFS, true}, {EIO, false}};
    for (const Writer& writer : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << writer.name << ", sync errno " << c.syncError);
            test::TempDir dir;
            fs::create_directories(dir / "mine");
            fs::create_symlink("mine/settings.ini", dir / "settings.ini");
            test::writeAll(dir / "mine" / "settings.ini", "old");
            // The path as named for the engine's files, where its link leads for the user's.
            const fs::path lands = writer.keepsTheFilesOwn ? fs::canonical(dir / "mine") / "settings.ini"
                                                           : dir / "settings.ini";
            SyncSeen files;
            files.syncError = c.syncError;
            std::vector<std::pair<fs::path, std::string>> synced;  // each folder synced, and what the file held then
            files.onSync = [&](const fs::path& folder) { synced.emplace_back(folder, test::readAll(lands)); };

            const auto written = (files.*writer.write)(dir / "settings.ini", "new");
            EXPECT_EQ(synced, (std::vector<std::pair<fs::path, std::string>>{{lands.parent_path(), "new"}}));
            EXPECT_EQ(test::readAll(lands), "new");
            if (c.written) {
                EXPECT_TRUE(written) << written.error().message;
                continue;
            }
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error(), errorFor(c.syncError, "cannot sync the folder of", lands));
        }
    }
}

// A write through a path lands where an open of it would read: the folder by its real place ("../" taken from where a
// folder link really points, not by name), then links at the end followed, each taken against its own real folder.
TEST(FilesTest, WritesLandWhereTheKernelResolvesThePath) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    fs::create_directories(dir / "real" / "deep");
    fs::create_directory_symlink(dir / "real" / "deep", dir / "alias");
    fs::create_symlink("../hop", dir / "real" / "deep" / "first");          // relative, taken from real/deep
    fs::create_symlink(dir / "real" / "target.ini", dir / "real" / "hop");  // absolute
    fs::create_symlink("loop", dir / "loop");
    fs::create_symlink(dir / "missing" / "x.ini", dir / "dangling");
    const struct {
        fs::path path;
        std::optional<fs::path> lands;  // nothing: refused with `code`
        int code;
    } cases[] = {
        {dir / "plain.ini", dir / "plain.ini", 0},
        {dir / "alias" / "first", dir / "real" / "target.ini", 0},
        {dir / "alias" / ".." / "x.ini", dir / "real" / "x.ini", 0},
        {dir / "loop", std::nullopt, ELOOP},
        {dir / "dangling", std::nullopt, ENOENT},
        {dir / "missing" / "x.ini", std::nullopt, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto lands = whereWritesLand(c.path);
        if (c.lands) {
            ASSERT_TRUE(lands) << lands.error().message;
            EXPECT_EQ(lands.value(), *c.lands);
            continue;
        }
        ASSERT_FALSE(lands);
        EXPECT_EQ(lands.error().code, c.code);
    }
}

// A file the user keeps is replaced whole where its links lead, through a temporary that takes no name of anyone
// else's: the user's own files beside it, under the names a fixed temporary would take, stay as they are.
TEST(FilesTest, AUsersFileIsReplacedWhereItsLinkLeadsAndNothingBesideItIsTouched) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    auto& files = FileSystem::real();
    fs::create_directories(dir / "mine");
    fs::create_symlink("mine/settings.ini", dir / "settings.ini");
    const std::vector<std::string> theirs = {".tmp-settings.ini", "settings.ini.tmp", ".tmp-settings.ini.lock"};
    for (const auto& name : theirs) test::writeAll(dir / "mine" / name, name);

    ASSERT_TRUE(files.replaceUsersFile(dir / "settings.ini", "first"));
    ASSERT_TRUE(files.replaceUsersFile(dir / "settings.ini", "second"));

    EXPECT_TRUE(fs::is_symlink(dir / "settings.ini"));
    EXPECT_EQ(test::readAll(dir / "mine" / "settings.ini"), "second");
    EXPECT_EQ(modeOf(dir / "mine" / "settings.ini"), 0600);
    for (const auto& name : theirs) EXPECT_EQ(test::readAll(dir / "mine" / name), name);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "mine"), fs::directory_iterator()), 4) << "no temporary left";
}

TEST(FilesTest, AUsersFileThatIsNotARegularFileIsLeftAsItIs) {
    test::HangGuard guard(60);
    test::TempDir dir;
    const auto fifo = dir / "settings.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto replaced = FileSystem::real().replaceUsersFile(fifo, "text");
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().code, EINVAL);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(FilesTest, CreateExclusiveRefusesExistingFilesAndLinks) {
    test::TempDir dir;
    auto& fs = FileSystem::real();
    auto path = dir / "request.json";
    ASSERT_TRUE(fs.createExclusive(path, "x"));
    EXPECT_EQ(modeOf(path), 0600);
    auto again = fs.createExclusive(path, "y");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, EEXIST);
    std::filesystem::create_symlink(dir / "elsewhere", dir / "link");
    EXPECT_FALSE(fs.createExclusive(dir / "link", "z"));
    EXPECT_FALSE(fs.exists(dir / "elsewhere"));
}

TEST(FilesTest, ConcurrentAppendsNeverInterleaveLines) {
    test::TempDir dir;
    auto path = dir / "events/events.jsonl";
    constexpr int threads = 8, perThread = 200;
    std::string payload(300, 'x');
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                ASSERT_TRUE(FileSystem::real().appendLine(path, std::to_string(t) + ":" + payload));
            }
        });
    }
    for (auto& w : workers) w.join();
    std::string all = test::readAll(path);
    size_t lines = 0, start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = all.substr(start, end - start);
        EXPECT_EQ(line.substr(line.find(':') + 1), payload);
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, static_cast<size_t>(threads * perThread));
    EXPECT_EQ(modeOf(path), 0600);
}

TEST(FilesTest, BoundedReadTakesARegularFileUpToItsLimitAndRefusesLinksWhenAsked) {
    test::TempDir dir;
    const auto file = dir / "request.json";
    test::writeAll(file, "abcd");
    std::filesystem::create_symlink(file, dir / "link.json");
    const FileSystem& fs = FileSystem::real();

    EXPECT_EQ(fs.readFile(file, 4).value(), "abcd");
    EXPECT_EQ(fs.readFile(file, 4, Links::refuse).value(), "abcd");
    EXPECT_EQ(fs.readFile(dir / "link.json", 4).value(), "abcd");
    auto tooLarge = fs.readFile(file, 3);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().code, EFBIG);
    auto link = fs.readFile(dir / "link.json", 4, Links::refuse);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().code, ELOOP);
    EXPECT_FALSE(link.error().notFound());
}

TEST(FilesTest, MoveNoReplaceNeverReplacesWithTheRenameFlagOrWithoutIt) {
    struct Case {
        int renameError;
        int linkError;
        FolderWriters writers;
        int lstatError;  // of every target name, when set
        int refusal;     // the error every move is refused with, the file left where it was; 0 when it moves
    };
    constexpr auto many = FolderWriters::many;
    constexpr auto one = FolderWriters::thisProcessOnly;
    const Case cases[] = {
        {0, 0, many, 0, 0},
        {EINVAL, 0, many, 0, 0},
        {ENOSYS, 0, many, 0, 0},
        {EOPNOTSUPP, 0, many, 0, 0},
        {EINVAL, EPERM, many, 0, EPERM},
        {EINVAL, EOPNOTSUPP, many, 0, EOPNOTSUPP},
        // The folder's one writer renames onto a name lstat shows free where neither way is offered.
        {EINVAL, EPERM, one, 0, 0},
        {ENOSYS, ENOSYS, one, 0, 0},
        {EOPNOTSUPP, EOPNOTSUPP, one, 0, 0},
        {EINVAL, EIO, one, 0, EIO},  // a link that failed, not one the file system refuses outright
        // Only a name lstat finds missing is free: a mount that cannot tell keeps the file.
        {EINVAL, EPERM, one, EIO, EIO},
        {EINVAL, EPERM, one, ESTALE, ESTALE},
        {EOPNOTSUPP, EOPNOTSUPP, one, EINTR, EINTR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rename errno " << c.renameError << ", link errno " << c.linkError
                                        << (c.writers == one ? ", one writer" : "") << ", lstat errno "
                                        << c.lstatError);
        test::TempDir dir;
        // As seen on a mount that refuses the no-replace rename's flag and perhaps hard links (FUSE, NFS).
        FaultyFileSystem fs;
        fs.renameNoReplaceError = c.renameError;
        fs.linkError = c.linkError;
        if (c.lstatError != 0)
            for (const char* name : {"taken", "dangling", "aside"}) fs.uninspectable[dir / name] = c.lstatError;
        test::writeAll(dir / "day.json", "bad day");
        test::writeAll(dir / "taken", "earlier copy");
        std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");

        for (const char* name : {"taken", "dangling"}) {
            auto onto = fs.moveNoReplace(dir / "day.json", dir / name, c.writers);
            ASSERT_FALSE(onto) << name;
            EXPECT_EQ(onto.error().code, c.refusal != 0 ? c.refusal : EEXIST) << name;
        }
        EXPECT_EQ(test::readAll(dir / "taken"), "earlier copy");
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling"));
        EXPECT_EQ(test::readAll(dir / "day.json"), "bad day");

        if (c.renameError != 0 && c.linkError == 0) {
            // A link whose first name cannot be removed is taken back: the file is moved or left alone.
            fs.unremovable = {dir / "day.json"};
            auto kept = fs.moveNoReplace(dir / "day.json", dir / "aside", c.writers);
            ASSERT_FALSE(kept);
            EXPECT_EQ(kept.error().code, EACCES);
            EXPECT_FALSE(std::filesystem::exists(dir / "aside"));
            EXPECT_EQ(test::readAll(dir / "day.json"), "bad day");
            fs.unremovable.clear();
        }
        auto moved = fs.moveNoReplace(dir / "day.json", dir / "aside", c.writers);
        if (c.refusal != 0) {
            ASSERT_FALSE(moved);
            EXPECT_EQ(moved.error().code, c.refusal);
            EXPECT_FALSE(std::filesystem::exists(dir / "aside"));
            EXPECT_EQ(test::readAll(dir / "day.json"), "bad day");
            continue;
        }
        ASSERT_TRUE(moved);
        EXPECT_FALSE(std::filesystem::exists(dir / "day.json"));
        EXPECT_EQ(test::readAll(dir / "aside"), "bad day");
    }
}

// Whatever stands in a file's place, no read, append or write waits in its open: each is refused at once for what
// it is, and the thing is left as it was.
TEST(FilesTest, EveryOpenRefusesWhatIsNotARegularFileWithoutWaiting) {
    // A FIFO opened for writing waits for a reader for good, one opened for reading for a writer.
    test::HangGuard guard(60);
    struct Odd {
        const char* what;
        // Makes the thing at the path; false where this machine cannot.
        std::function<bool(const std::filesystem::path&)> make;
        std::filesystem::file_type type;
        int code;  // the refusal's errno
    };
    std::vector<int> heldOpen;
    const std::vector<Odd> odds = {
        {"a FIFO nobody reads", [](const auto& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         std::filesystem::file_type::fifo, EINVAL},
        {"a FIFO someone holds open",
         [&](const auto& p) {
             if (::mkfifo(p.c_str(), 0600) != 0) return false;
             heldOpen.push_back(::open(p.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
             return heldOpen.back() >= 0;
         },
         std::filesystem::file_type::fifo, EINVAL},
        {"a device of the test's own", [](const auto& p) { return test::makeDeviceNode(p); },
         std::filesystem::file_type::character, EINVAL},
        {"a socket",
         [&](const auto& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             heldOpen.push_back(fd);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             return fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         },
         std::filesystem::file_type::socket, EINVAL},
        {"a folder", [](const auto& p) { return std::filesystem::create_directory(p); },
         std::filesystem::file_type::directory, EISDIR},
    };
    struct Use {
        const char* action;
        // The error, nothing when it succeeded.
        std::function<std::optional<FileError>(FileSystem&, const std::filesystem::path&)> run;
    };
    auto error = [](const auto& result) { return result ? std::nullopt : std::optional(result.error()); };
    const std::vector<Use> uses = {
        {"cannot read", [&](FileSystem& fs, const auto& p) { return error(fs.readFile(p, 64)); }},
        {"cannot read", [&](FileSystem& fs, const auto& p) { return error(fs.readRange(p, 0, 64)); }},
        {"cannot append to", [&](FileSystem& fs, const auto& p) { return error(fs.appendLine(p, "line")); }},
        {"cannot write", [&](FileSystem& fs, const auto& p) { return error(fs.writeDirect(p, "bytes")); }},
    };
    std::vector<std::string> cannotMake;
    for (const Odd& odd : odds) {
        SCOPED_TRACE(odd.what);
        test::TempDir dir;
        const auto path = dir / "audit.jsonl";
        if (!odd.make(path)) {
            cannotMake.push_back(odd.what);
            continue;
        }
        for (const Use& use : uses) {
            SCOPED_TRACE(use.action);
            const auto refused = use.run(FileSystem::real(), path);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->code, odd.code);
            EXPECT_TRUE(refusedForWhatItIs(*refused));
            if (odd.code == EINVAL) {
                EXPECT_EQ(refused->message, std::string(use.action) + " " + path.string() + ": not a regular file");
            }
            EXPECT_EQ(std::filesystem::symlink_status(path).type(), odd.type);
        }
    }
    for (int fd : heldOpen) ::close(fd);
    if (!cannotMake.empty()) GTEST_SKIP() << "this machine cannot make " << cannotMake.front() << " (mknod refused)";
}

// A stored file that links to a terminal is refused like any file that is not a regular one, and the open that
// finds out never makes the terminal the controlling terminal of a process that has none (as a program started
// from a desktop has none).
TEST(FilesTest, ALinkToATerminalIsRefusedWithoutBecomingTheControllingTerminal) {
    test::TempDir dir;
    const auto path = dir / "calibration.json";
    // The opens that read: Linux makes a terminal the controlling one only for those.
    const std::vector<std::pair<const char*, std::function<bool()>>> opens = {
        {"read", [&] { return !FileSystem::real().readFile(path, 64); }},
        {"read a range", [&] { return !FileSystem::real().readRange(path, 0, 64); }},
    };
    for (const auto& [what, refused] : opens) {
        SCOPED_TRACE(what);
        // A terminal of its own for each open: one that has led a session keeps traces of it.
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0 ||
            ::ptsname_r(terminal, name, sizeof name) != 0) {
            GTEST_SKIP() << "no pseudo-terminal can be made here";
        }
        std::filesystem::remove(path);
        std::filesystem::create_symlink(name, path);
        // In a child that leads a session of its own, without a controlling terminal.
        EXPECT_EXIT(
            {
                if (::setsid() < 0) std::_Exit(2);
                if (!refused()) std::_Exit(3);
                // Only a process with a controlling terminal can open this.
                std::_Exit(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC) < 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        ::close(terminal);
    }
}

TEST(FilesTest, ReadOfMissingFileSaysNotFoundAndRemoveOfMissingFileSucceeds) {
    test::TempDir dir;
    auto read = FileSystem::real().readFile(dir / "none", ReadLimit::smallFileBytes);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().notFound());
    EXPECT_TRUE(FileSystem::real().remove(dir / "none"));
    auto listed = FileSystem::real().list(dir / "none");
    ASSERT_FALSE(listed);
    EXPECT_TRUE(listed.error().notFound());
}

}  // namespace
}  // namespace ostrel
