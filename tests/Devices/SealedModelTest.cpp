/*
 * Tests opening sealed model containers into a model cache: each test seals a plaintext with the
 * sealing helpers, writes it to a temporary folder and calls SealedModel::open, with
 * test::ScriptedNetworks answering the trial prediction unless a test passes none. A successful
 * opening must leave a compiled entry named after the container's SHA-256. Each refused opening
 * must throw a SealedModelError of the expected kind and leave the cache folder empty. Further
 * tests plant symbolic links where staging happens, and kill an opening in a child process while
 * it stages to see how its leftovers are handled.
 */
#include "Engine/Devices/SealedModel.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <set>
#include <string>

#include "DevicesSupport.hpp"
#include "Engine/Devices/ModelCache.hpp"
#include "ModelSealing.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using sealing::containerPlaintext;
using sealing::packagePlaintext;
using sealing::sealContainer;

// The cache name the container must get, computed here from its bytes.
std::string expectedPrefix(const std::string& container) {
    // Only the first 8 of the 32 digest bytes are used, each as two lowercase hex digits, so the
    // prefix is always 16 characters long.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(container.data()), container.size(), digest);
    std::string hex;
    for (int i = 0; i < 8; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

class SealedModelTest : public ::testing::Test {
protected:
    // Every call writes to the same file name, so each case replaces the container of the one
    // before.
    fs::path write(const std::string& container) {
        fs::path file = dir / "OstrelPosture-int8.ostrel-model";
        test::writeAll(file, container);
        return file;
    }
    // Opens and returns the error's kind; fails the test when the opening succeeds or throws otherwise.
    std::optional<SealedModelError::Kind> openError(const std::string& container) {
        try {
            // The returned path is dropped; falling out of the try means the opening succeeded,
            // which the callers' ASSERT on has_value turns into a failure.
            SealedModel::open(write(container), cache, networks);
        } catch (const SealedModelError& e) {
            return e.kind;
        }
        return std::nullopt;
    }
    // Nothing of a failed opening stays in the cache folder.
    void expectCacheEmpty() {
        // A cache folder that was never created counts as empty.
        if (!fs::exists(cache)) return;
        EXPECT_TRUE(fs::is_empty(cache));
    }

    test::TempDir dir;
    fs::path cache = dir / "model-cache";
    test::ScriptedNetworks networks;
    std::string model = test::readAll(test::testModel("posture-tiny.onnx"));
};

TEST_F(SealedModelTest, OpensIntoCacheNamedAfterContainerDigest) {
    std::string container = sealContainer(packagePlaintext({{"model.onnx", model}, {"meta/info.json", "{}"}}));
    fs::path compiled = SealedModel::open(write(container), cache, networks);

    // The entry name is "sealed-", the prefix of the whole container's digest and ".mlmodelc";
    // since sealContainer draws a random nonce, each sealing of the same plaintext gets its own
    // name.
    EXPECT_EQ(compiled, cache / ("sealed-" + expectedPrefix(container) + ".mlmodelc"));
    EXPECT_EQ(test::readAll(compiled / "model.onnx"), model);
    // Masked to the permission bits, the cache folder must be exactly 0700: all rights for the
    // owner, none for group or others.
    EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_all);
    // Only the compiled model remains: the staging package is gone.
    std::vector<fs::path> entries(fs::directory_iterator(cache), fs::directory_iterator{});
    EXPECT_EQ(entries, std::vector<fs::path>{compiled});
}

TEST_F(SealedModelTest, SecondOpeningReturnsCachedModelWithoutDecrypting) {
    fs::path file = write(sealContainer(packagePlaintext({{"model.onnx", model}})));
    fs::path first = SealedModel::open(file, cache, networks);
    // An unchanged load count shows that the second opening returned the cached entry without
    // loading the network again.
    int loads = networks.loads;
    EXPECT_EQ(SealedModel::open(file, cache, networks), first);
    EXPECT_EQ(networks.loads, loads);
}

TEST_F(SealedModelTest, RealNetworkIsCheckedWhenCompiling) {
    // No networks are passed, so the check inside open runs through its default on the small test
    // model.
    fs::path compiled = SealedModel::open(write(sealContainer(packagePlaintext({{"model.onnx", model}}))), cache);
    EXPECT_TRUE(fs::exists(compiled / "model.onnx"));
}

TEST_F(SealedModelTest, DamagedOrForeignContainersAreRefused) {
    std::string good = sealContainer(packagePlaintext({{"model.onnx", model}}));
    std::string flippedCipher = good;
    // Index 20 is past the 4-byte magic, the version byte and the 12-byte nonce, so this flips the
    // lowest bit of the fourth ciphertext byte.
    flippedCipher[5 + 12 + 3] ^= 0x01;
    std::string flippedTag = good;
    // The container ends with the 16-byte tag, so this flips the top bit of its last byte.
    flippedTag.back() ^= 0x80;
    struct Case {
        std::string name;
        std::string container;
        std::size_t kind;
    };
    // Expected kinds are positions of alternatives in the SealedModelError::Kind variant, compared
    // with index() below.
    const std::size_t badMagic = 1, badVersion = 2, decryptFailed = 3;
    // Magic and version with no box at all count as bad magic, like the empty file; 27 bytes after
    // the version is one fewer than the 12-byte nonce plus the 16-byte tag, and is refused as a
    // decryption failure; a different pass phrase fails like a damaged box.
    std::vector<Case> cases = {
        {"five bytes with the magic", std::string("OSTM\x01", 5), badMagic},
        {"empty file", "", badMagic},
        {"other magic", "OSTX" + good.substr(4), badMagic},
        {"version 2", std::string("OSTM\x02\x00", 6), badVersion},
        {"version 0", "OSTM" + std::string(1, '\0') + good.substr(5), badVersion},
        {"box shorter than nonce and tag", std::string("OSTM\x01", 5) + std::string(27, 'x'), decryptFailed},
        {"changed ciphertext byte", flippedCipher, decryptFailed},
        {"changed tag byte", flippedTag, decryptFailed},
        {"other pass phrase",
         sealContainer(packagePlaintext({{"model.onnx", model}}), "other-phrase-v1|00000000000000000000"),
         decryptFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kind = openError(c.container);
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(kind->index(), c.kind);
        expectCacheEmpty();
    }
}

TEST_F(SealedModelTest, MalformedPlaintextsAreRefusedAndLeaveNothing) {
    // Size and path are pasted into the header as raw JSON text, so a size can be text, a
    // fraction, negative or beyond 64 bits, and a path can carry JSON escapes.
    auto header = [](const std::string& path, const std::string& size) {
        return R"({"files":[{"path":")" + path + R"(","size":)" + size + "}]}";
    };
    struct Case {
        std::string name;
        std::string plain;
    };
    // Twelve bytes keep the 4-byte length and only 8 header characters. Sizes are judged against
    // the 3 body bytes "abc": 4 runs past them, while 2 leaves one byte over. The huge size is the
    // largest unsigned 64-bit value. The backslash and NUL cases leave JSON escapes that decode to
    // a real backslash and a NUL.
    std::vector<Case> cases = {
        {"shorter than the header length", "abc"},
        {"header length beyond the end", containerPlaintext(header("model.onnx", "3"), "abc").substr(0, 12)},
        {"header not JSON", containerPlaintext("{files:", "")},
        {"no files member", containerPlaintext(R"({"entries":[]})", "")},
        {"files not an array", containerPlaintext(R"({"files":{}})", "")},
        {"entry without size", containerPlaintext(R"({"files":[{"path":"model.onnx"}]})", "abc")},
        {"size as text", containerPlaintext(header("model.onnx", "\"3\""), "abc")},
        {"fractional size", containerPlaintext(header("model.onnx", "2.5"), "abc")},
        {"negative size", containerPlaintext(header("model.onnx", "-1"), "abc")},
        {"size past the end", containerPlaintext(header("model.onnx", "4"), "abc")},
        {"huge size", containerPlaintext(header("model.onnx", "18446744073709551615"), "abc")},
        {"bytes after the last body", containerPlaintext(header("model.onnx", "2"), "abc")},
        {"two dots", containerPlaintext(header("../escape", "3"), "abc")},
        {"two dots inside a name", containerPlaintext(header("a..b", "3"), "abc")},
        {"empty path", containerPlaintext(header("", "3"), "abc")},
        {"absolute path", containerPlaintext(header("/tmp/escape", "3"), "abc")},
        {"empty component", containerPlaintext(header("a//b", "3"), "abc")},
        {"trailing slash", containerPlaintext(header("a/", "3"), "abc")},
        {"dot component", containerPlaintext(header("a/./b", "3"), "abc")},
        {"lone dot", containerPlaintext(header(".", "3"), "abc")},
        {"backslash", containerPlaintext(header("a\\\\b", "3"), "abc")},
        {"NUL", containerPlaintext(header("a\\u0000b", "3"), "abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kind = openError(sealContainer(c.plain));
        ASSERT_TRUE(kind.has_value());
        // Every flaw here is reported as MalformedContainer, since each plaintext is sealed under
        // the default pass phrase.
        EXPECT_TRUE(std::holds_alternative<SealedModelError::MalformedContainer>(*kind));
        expectCacheEmpty();
    }
    // Relative to the cache folder, "../escape" names dir/escape, which must not exist after all
    // cases.
    EXPECT_FALSE(fs::exists(dir / "escape"));
}

TEST_F(SealedModelTest, PackageWithoutFilesFailsToCompile) {
    // An empty files list is a well-formed header, so the refusal comes later, as CompileFailed.
    auto kind = openError(sealContainer(containerPlaintext(R"({"files":[]})", "")));
    ASSERT_TRUE(kind.has_value());
    EXPECT_TRUE(std::holds_alternative<SealedModelError::CompileFailed>(*kind));
    expectCacheEmpty();
}

TEST_F(SealedModelTest, FailedTrialPredictionIsCompileFailed) {
    // Every trial prediction fails with "no way", which must reach the error's description.
    networks.answer = [](ComputeUnits) -> Result<std::optional<std::vector<float>>, std::string> {
        return failure(std::string("no way"));
    };
    auto kind = openError(sealContainer(packagePlaintext({{"model.onnx", model}})));
    ASSERT_TRUE(kind.has_value());
    ASSERT_TRUE(std::holds_alternative<SealedModelError::CompileFailed>(*kind));
    EXPECT_NE(std::get<SealedModelError::CompileFailed>(*kind).description.find("no way"), std::string::npos);
    expectCacheEmpty();
}

// Links planted where an opening stages the package, at the fixed name an opening once took and at a name of the form
// its staging folders have, are neither followed nor removed.
TEST_F(SealedModelTest, PlantedStagingLinksAreNeitherFollowedNorRemoved) {
    std::string container = sealContainer(packagePlaintext({{"model.onnx", model}}));
    fs::path outside = dir / "outside";
    fs::create_directories(outside);
    fs::create_directories(cache);
    const std::string package = "sealed-" + expectedPrefix(container) + ".mlpackage";
    const std::vector<fs::path> planted = {cache / ("staging-" + expectedPrefix(container) + ".mlpackage"),
                                           cache / (".tmp-" + package + ".ostrel-aB3dE9")};
    // Both links point at outside, so anything written through them would land there.
    for (const fs::path& link : planted) fs::create_directory_symlink(outside, link);

    fs::path compiled = SealedModel::open(write(container), cache, networks);
    EXPECT_TRUE(fs::exists(compiled / "model.onnx"));
    // Nothing was written through either link, and both are still links afterwards.
    EXPECT_TRUE(fs::is_empty(outside));
    for (const fs::path& link : planted) EXPECT_TRUE(fs::is_symlink(link)) << link;
}

// The names in the cache of what openings are staging.
std::set<std::string> stagingIn(const fs::path& cache) {
    std::set<std::string> names = test::namesIn(cache);
    // Keeps only names starting with ".tmp-", dropping compiled entries.
    std::erase_if(names, [](const std::string& name) { return !name.starts_with(".tmp-"); });
    return names;
}

// A real opening killed with SIGKILL while it stages: a process opening the container is stopped in the network's
// trial, its package staged in the cache. While it lives, another opening leaves its staging alone; once it is gone,
// the next opening removes what it staged and builds the entry.
TEST_F(SealedModelTest, WhatAKilledOpeningStagedGoesAtTheNextOpeningAndALiveOnesStays) {
    const fs::path file = write(sealContainer(packagePlaintext({{"model.onnx", model}})));
    // From inside the trial, the child writes one byte here, telling the parent that staging is in
    // place.
    int staged[2];
    ASSERT_EQ(::pipe(staged), 0);
    const pid_t opening = ::fork();
    ASSERT_GE(opening, 0);
    // Child: the trial answer signals the parent, then waits in pause forever, holding the opening
    // at the trial until the parent kills it.
    if (opening == 0) {
        ::close(staged[0]);
        networks.answer = [&](ComputeUnits) -> Result<std::optional<std::vector<float>>, std::string> {
            (void)!::write(staged[1], "s", 1);
            for (;;) ::pause();
        };
        // Any error is swallowed, and the child leaves through _exit, which ends it at once
        // without returning into the test framework or running the fixture's destructors there.
        try {
            SealedModel::open(file, cache, networks);
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(staged[1]);
    // Killed and reaped however the test ends.
    struct Reaped {
        pid_t pid;
        int kill() {
            int status = 0;
            // Sends SIGKILL and reaps the child; pid is cleared only when both succeed, so the
            // destructor's later call does nothing.
            if (pid > 0 && ::kill(pid, SIGKILL) == 0 && ::waitpid(pid, &status, 0) == pid) pid = 0;
            return status;
        }
        ~Reaped() { kill(); }
    } reaped{opening};
    char byte = 0;
    // The parent closed its write end above, so if the child ends before the trial, read returns
    // 0, not 1.
    ASSERT_EQ(::read(staged[0], &byte, 1), 1) << "the opening never reached the network's trial";
    ::close(staged[0]);
    const std::set<std::string> live = stagingIn(cache);
    ASSERT_EQ(live.size(), 1u);

    // Cleaning leftovers while the child lives must not touch its staging.
    ModelCache::removeLeftovers(cache);
    EXPECT_EQ(stagingIn(cache), live) << "a live opening's staging stays";
    const int status = reaped.kill();
    ASSERT_EQ(reaped.pid, 0);
    // The child must have died of the signal, not finished the opening.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(stagingIn(cache), live) << "the killed opening left its staging";

    // This opening removes the dead child's staging and builds the entry, leaving only the
    // compiled name.
    const fs::path compiled = SealedModel::open(file, cache, networks);
    EXPECT_EQ(test::namesIn(cache), std::set<std::string>{compiled.filename().string()});
}

TEST_F(SealedModelTest, UnreadableContainerIsFileError) {
    // A path that does not exist throws ModelFileError rather than a SealedModelError.
    EXPECT_THROW(SealedModel::open(dir / "missing.ostrel-model", cache, networks), ModelFileError);
}

TEST(SealedModelPaths, SafeEntryPathsAreRelativeNames) {
    for (std::string_view ok : {"model.onnx", "weights/weight.bin", "a.b/c", ".hidden", "x/.y"}) {
        EXPECT_TRUE(SealedModel::isSafeEntryPath(ok)) << ok;
    }
    for (std::string_view bad : std::initializer_list<std::string_view>{
             "", "/abs", "a//b", "a/", "./a", "a/.", "..", "a/../b", "a...b", "a\\b", std::string_view("a\0b", 3)}) {
        EXPECT_FALSE(SealedModel::isSafeEntryPath(bad)) << bad;
    }
}

}  // namespace
}  // namespace ostrel
