// The generator's progress lines, tail notes and failure sentences as the
// host words them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/codegen_progress.h"

namespace {

// Feeds one raw line per row to codegen_progress_line and compares the kind first. The loop then
// checks just the fields that kind uses, so in a none row the fraction, has_message and message
// columns are filler.
TEST(CodegenProgress, LinesBecomeProgressOrToolchain)
{
    struct Case {
        const char* line;
        CodegenProgressLine::Kind kind;
        // -1 means the line gave no pct. It lies outside the 0 to 1 range, so it can't be mistaken
        // for real progress such as 0.5.
        float fraction;
        // False for a phase line whose message and phase are both empty. With a phase but no
        // message, the phase name is the text, as in the "emit" row with pct 0.7.
        bool has_message;
        const char* message; // or the toolchain bin
    };
    const Case cases[] = {
        {R"({"event":"phase","phase":"extract","message":"Extracting","pct": 0.5})", CodegenProgressLine::progress,
         0.5f, true, "Extracting"},
        // no pct: the bar stays, the text still shows
        {R"({"event":"phase","phase":"emit","message":"Emitting"})", CodegenProgressLine::progress, -1, true,
         "Emitting"},
        {R"({"event":"phase","phase":"emit","pct":0.7})", CodegenProgressLine::progress, 0.7f, true, "emit"},
        {R"({"event":"phase","phase":"","message":""})", CodegenProgressLine::progress, -1, false, ""},
        // a string written with a blank after the colon is not found
        {R"({"event": "phase","message":"x"})", CodegenProgressLine::none, -1, false, ""},
        {R"({"event":"log","message":"a \"quoted\" \\ word"})", CodegenProgressLine::progress, -1, true,
         R"(a "quoted" \ word)"},
        {R"({"event":"error","message":""})", CodegenProgressLine::none, -1, false, ""},
        {R"({"event":"result","toolchain_bin":"/opt/tc/bin"})", CodegenProgressLine::toolchain, -1, false,
         "/opt/tc/bin"},
        {R"({"event":"other","message":"x"})", CodegenProgressLine::none, -1, false, ""},
        {R"( {"event":"log","message":"x"})", CodegenProgressLine::none, -1, false, ""},
    };
    for (const Case& c : cases) {
        const CodegenProgressLine r = codegen_progress_line(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        if (r.kind == CodegenProgressLine::progress) {
            EXPECT_FLOAT_EQ(r.fraction, c.fraction) << c.line;
            EXPECT_EQ(r.has_message, c.has_message) << c.line;
            EXPECT_EQ(r.message, c.message) << c.line;
        } else if (r.kind == CodegenProgressLine::toolchain) {
            EXPECT_EQ(r.toolchain_bin, c.message);
        }
    }
    // a message is cut at 239 characters
    const std::string long_line = R"({"event":"log","message":")" + std::string(500, 'm') + "\"}";
    EXPECT_EQ(codegen_progress_line(long_line.c_str()).message.size(), 239u);
}

// The notes in n build up from call to call, so the order of the steps matters. The failure
// sentence takes its detail from the error note, else from the last note, else it has none.
TEST(CodegenProgress, TailNotesAndFailureSentences)
{
    CodegenTailNotes none;
    // Exit code 3 has its own wording without the number; the other codes tried here, negative
    // ones included, are printed as they are.
    EXPECT_EQ(codegen_generate_failure(3, none), "Disc verification failed (wrong dump).");
    EXPECT_EQ(codegen_generate_failure(1, none), "kelvanite generate failed (exit 1).");
    EXPECT_EQ(codegen_generate_failure(-2, none), "kelvanite generate failed (exit -2).");

    CodegenTailNotes n;
    codegen_tail_note(&n, R"({"event":"log","message":"reading the disc"})");
    EXPECT_EQ(n.last, "reading the disc");
    EXPECT_EQ(n.error, "");
    EXPECT_EQ(codegen_generate_failure(3, n), "Disc verification failed: reading the disc");
    // an empty error message changes neither note
    codegen_tail_note(&n, R"({"event":"error","message":""})");
    EXPECT_EQ(n.last, "reading the disc");
    codegen_tail_note(&n, R"({"event":"error","message":"SYSTEM.CNF names no boot file"})");
    EXPECT_EQ(n.error, "SYSTEM.CNF names no boot file");
    // a plain line with an error word is both notes; a later plain line only the last
    codegen_tail_note(&n, "Traceback (most recent call last):");
    // The newer error replaces the one noted from the JSON line.
    EXPECT_EQ(n.error, "Traceback (most recent call last):");
    codegen_tail_note(&n, "bye");
    EXPECT_EQ(n.last, "bye");
    // The last note is "bye" by now, yet the error note is the one quoted.
    EXPECT_EQ(codegen_generate_failure(5, n), "kelvanite generate failed (exit 5): Traceback (most recent call last):");
    EXPECT_EQ(codegen_generate_failure(3, n), "Disc verification failed: Traceback (most recent call last):");
}

TEST(CodegenProgress, SplitterCutsLongLinesAndKeepsTheLastOne)
{
    CodegenLineSplitter split;
    std::vector<std::string> lines;
    auto each = [&](const std::string& l) { lines.push_back(l); };
    // The third line has no newline, so it can only come out through finish. The first feed below
    // takes the three bytes of "a", CR and LF, and the second starts at the first x.
    const std::string data = "a\r\n" + std::string(20000, 'x') + "\n{\"event\":\"log\"";
    split.feed(data.data(), 3, each); // a line handed over in pieces
    split.feed(data.data() + 3, data.size() - 3, each);
    split.finish(each);
    // Stops the test here on a wrong count, since the checks below index up to lines[2]. Three
    // also shows that the 20000 - 16383 = 3617 characters past the cut are dropped and don't
    // become a line of their own.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1].size(), 16383u);
    EXPECT_EQ(lines[2], "{\"event\":\"log\"");
}

} // namespace
