/*
 * Tests sanitizeCrashStack, which keeps only some lines of a crash stack, joins them with line
 * feeds, caps the text at 32 KiB and hashes the result with SHA-256. The `sanitize` helper fixes
 * the OS name, app version, kind and capture time, so each test varies only the input lines.
 * `kept` runs a single line through and asks whether it comes out unchanged. The tests cover which
 * lines survive, how survivors are joined, what the hash covers, how the cap avoids splitting a
 * UTF-8 character, and how ill-formed bytes are replaced.
 */
#include "Analytics/CrashSanitiser.hpp"

#include <gtest/gtest.h>

#include "Foundation/Sha256.hpp"

namespace ostrel {
namespace {

// One capture time shared by every `sanitize` call, so `capturedAt` can be compared exactly.
const Instant when = instantFromUnixSeconds(1'772'352'900);

CrashPayload sanitize(const std::vector<std::string>& lines) {
    return sanitizeCrashStack(lines, "Debian GNU/Linux 12", "0.1.0", CrashKind::crash, when);
}

// A line counts as kept only if the whole stack equals it byte for byte. Lines are therefore
// passed on untrimmed even when trimming decided their fate.
bool kept(const std::string& line) {
    std::string stack = sanitize({line}).sanitizedStack;
    // The emptiness test stops an empty input line, which would give an empty stack equal to
    // itself, from counting as kept.
    return !stack.empty() && stack == line;
}

TEST(CrashSanitiserTest, LinesAreKeptOrDroppedByPathsUserFoldersOwnImagesAndSystemPrefixes) {
    struct Case {
        const char* line;
        bool keep;
    };
    // The dropping cases show that matching is case-sensitive ("LIBC" is dropped). A system
    // library name after a frame number is dropped. A path or "Users" anywhere in the line drops
    // it, even after an own image name.
    const Case cases[] = {
        {"  3 OstrelKit 0x00007f3a1c2d ostrel::MonitoringPipeline::step", true},
        {"OstrelPosture +0x1a2b3c", true},
        {"ostrel-posture-mcp +0x4f00", true},
        {"frame 9 in OstrelPosture", true},  // own images count anywhere in the line
        {"OstrelPosture /home/ann/build/OstrelPosture +0x10", false},
        {"libc.so.6 +0x29d90", true},
        {"libstdc++.so.6 +0xae20c", true},
        {"libgcc_s.so.1 +0x16a17", true},
        {"ld-linux-x86-64.so.2 +0x1c2a0", true},
        {"libQt6Widgets.so.6 +0x2d1f0", true},
        {"libopencv_dnn.so.406 +0x11", true},
        {"libv4l2.so.0 +0x3b1", true},
        {"libglib-2.0.so.0 +0x5a", true},
        {"libdbus-1.so.3 +0x2c", true},
        {"libcrypto.so.3 +0x1f", true},
        {"\tlibc.so.6 +0x29d90", true},                    // leading tab trimmed for the test
        {"\xC2\xA0libc.so.6 +0x29d90\xE2\x80\x83", true},  // no-break and em spaces trimmed too
        {"libfoo.so +0x10", false},
        {"LIBC.so.6 +0x10", false},
        {"0 libc.so.6 +0x29d90", false},  // system libraries count only at the start
        {"\nlibc.so.6 +0x29d90", false},  // a line feed is not trimmed
        {"libc.so.6 +0x1 /usr/lib", false},
        {"libc.so.6 +0x1 Users", false},
        {"OstrelKit PowerUsersGroup", false},  // "Users" inside a word still drops the line
        {"", false},
        {" \t \xE3\x80\x80", false},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the line, so a failing case with invisible or non-ASCII bytes is
        // still readable in the output.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
        EXPECT_EQ(kept(c.line), c.keep);
    }
}

// The path line and the whitespace-only line are dropped. The survivors keep their leading spaces
// and are joined by single line feeds, with no trailing one.
TEST(CrashSanitiserTest, KeptLinesAreJoinedUntrimmedInInputOrder) {
    auto payload = sanitize({"Thread 0 crashed:", "  0 OstrelKit 0x10 a", "/usr/lib/libfoo.so", "libc.so.6 +0x20",
                             "   ", "  1 OstrelPosture 0x30 b"});
    EXPECT_EQ(payload.sanitizedStack, "  0 OstrelKit 0x10 a\nlibc.so.6 +0x20\n  1 OstrelPosture 0x30 b");
    // Kind, OS, app version and time are passed through untouched beside the filtered text.
    EXPECT_EQ(payload.kind, CrashKind::crash);
    EXPECT_EQ(payload.osVersion, "Debian GNU/Linux 12");
    EXPECT_EQ(payload.appVersion, "0.1.0");
    EXPECT_EQ(payload.capturedAt, when);
}

TEST(CrashSanitiserTest, HashIsTheSha256OfTheSanitisedText) {
    // printf 'OstrelPosture +0x1a2b3c\nlibc.so.6 +0x29d90' | sha256sum
    auto payload = sanitize({"OstrelPosture +0x1a2b3c", "libfoo.so +0x1", "libc.so.6 +0x29d90"});
    EXPECT_EQ(payload.stackHash, "efce9adba86815f640c71a299ce4e3397cdab4dae1f1137ca1eb1bb60bc69a21");
    // Pins sha256Hex itself to a fixed digest, so a failure here points at the hash helper rather
    // than at the sanitiser.
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CrashSanitiserTest, NothingKeptGivesTheEmptyTextAndTheHashOfZeroBytes) {
    // With every line dropped, the text is empty but the hash is still filled. Empty OS and app
    // versions are accepted, and the hang kind passes through.
    auto payload = sanitizeCrashStack({"/home/ann/a.out", "libfoo.so"}, "", "", CrashKind::hang, when);
    EXPECT_EQ(payload.sanitizedStack, "");
    EXPECT_EQ(payload.stackHash, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(payload.kind, CrashKind::hang);
}

TEST(CrashSanitiserTest, HashDependsOnKeptLinesOnly) {
    auto base = sanitize({"OstrelKit +0x10", "libc.so.6 +0x20"});
    // Dropped lines placed between kept ones leave the hash unchanged. A change of one byte in a
    // kept line (0x10 to 0x11) changes it.
    EXPECT_EQ(sanitize({"OstrelKit +0x10", "/tmp/x", "libc.so.6 +0x20", "libfoo.so"}).stackHash, base.stackHash);
    EXPECT_NE(sanitize({"OstrelKit +0x11", "libc.so.6 +0x20"}).stackHash, base.stackHash);
    // 64 hex characters, the length of a SHA-256 digest.
    EXPECT_EQ(base.stackHash.size(), 64u);
}

// A stack of `prefix` bytes of kept ASCII lines followed by `tail`: "OstrelKit" lines of 99 bytes plus line feeds.
std::string keptText(std::size_t prefix, const std::string& tail, std::vector<std::string>& lines) {
    lines.clear();
    std::string joined;
    // Each filler line is 99 bytes plus a line feed, so `joined` grows in steps of 100. For a
    // prefix of 32768 the loop stops at 32700, leaving 68 bytes for the last line.
    while (joined.size() + 110 <= prefix) {  // leaves 10 to 109 bytes for the last line
        lines.push_back("OstrelKit " + std::string(89, 'x'));
        joined += lines.back() + "\n";
    }
    std::size_t rest = prefix - joined.size();
    // The last line starts with "OstrelKit" so it is kept. For the prefixes used here `rest` is at
    // least 10, so `rest - 9` is at least 1: with 68 left, this gives 59 'y' bytes, then `tail`.
    lines.push_back("OstrelKit" + std::string(rest - 9, 'y') + tail);
    joined += lines.back();
    return joined;
}

TEST(CrashSanitiserTest, StackIsCappedAt32KiBOnACharacterBoundary) {
    constexpr std::size_t cap = CrashSanitiser::maxStackBytes;
    // Pins the cap, so that the byte positions in the case labels stay right.
    static_assert(cap == 32768);
    struct Case {
        const char* label;
        std::size_t prefix;  // ASCII bytes before `tail`
        std::string tail;
        std::size_t expectedSize;
    };
    // Worked cases: with 32767 ASCII bytes, a two-byte character would end one byte past the cap,
    // so it is cut whole and the size is 32767. With 32766 ASCII bytes, the same character ends
    // exactly at 32768 and is kept. A four-byte character there would overrun, so the text stops
    // at 32766.
    const Case cases[] = {
        {"40000 ASCII bytes", 40000, "", cap},
        {"exactly the cap", cap, "", cap},
        {"two-byte character on bytes 32768-32769", cap - 1, "\xC3\xA9zz", cap - 1},
        {"two-byte character ending at the cap", cap - 2, "\xC3\xA9zz", cap},
        {"four-byte character from byte 32767", cap - 2, "\xF0\x9F\x98\x80zz", cap - 2},
        {"three-byte character from byte 32768", cap - 1, "\xE2\x82\xACzz", cap - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> lines;
        std::string full = keptText(c.prefix, c.tail, lines);
        auto payload = sanitize(lines);
        // The result must be a byte prefix of the full joined text, with the hash taken over the
        // capped text, not the full one.
        EXPECT_EQ(payload.sanitizedStack.size(), c.expectedSize);
        EXPECT_TRUE(payload.sanitizedStack == full.substr(0, c.expectedSize));
        EXPECT_EQ(payload.stackHash, sha256Hex(full.substr(0, c.expectedSize)));
    }
}

TEST(CrashSanitiserTest, IllFormedBytesBecomeReplacementCharacters) {
    // Each of the two ill-formed bytes becomes one three-byte replacement character, and the
    // following "(" is kept as is.
    auto payload = sanitize({"libc.so.6 +0x1 \xFF\xC3("});
    EXPECT_EQ(payload.sanitizedStack, "libc.so.6 +0x1 \xEF\xBF\xBD\xEF\xBF\xBD(");
}

}  // namespace
}  // namespace ostrel
