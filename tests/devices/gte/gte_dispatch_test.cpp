// The command entry: unknown commands, busy time, canonical write-back,
// ignored command bits, and what the widescreen and precision layers are
// told around the commands and moves.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "gte_test_support.h"
#include "platform/psx_paths.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

namespace {

using namespace gtetest;

// Reads the whole crash report into one string. If the file can't be opened the stream yields
// nothing, the result is empty, and the prefix check in the caller fails with an empty message.
std::string crash_file() {
    std::ifstream in(psx_exe_relative("psx_crash.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(GteTest, UnknownCommandsHaltThroughTheCrashReporter) {
    // The threadsafe style starts the test binary afresh for each death test instead of carrying
    // on from a plain fork. The child therefore builds its own `cpu` before it reaches the fatal
    // statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct { uint32_t word; const char* line; } cases[] = {
        {0x00000000u, "GTE unknown command 0x00 (word 0x00000000)"},
        {0x01480002u, "GTE unknown command 0x02 (word 0x01480002)"},
        {0x0000001Au, "GTE unknown command 0x1A (word 0x0000001A)"},
    };
    for (const auto& c : cases) {
        // The block runs in the child process, so the return address set there never reaches this
        // process's `cpu`. Only the exit code, the stderr text and the crash file on disk come
        // back to be checked.
        EXPECT_EXIT(
            {
                cpu.gpr[31] = 0x80012344u;
                gte_execute(&cpu, c.word);
            },
            ::testing::ExitedWithCode(1), ::testing::HasSubstr(c.line));
        const std::string line = crash_file();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "begins with" test. As the three lines differ, it also proves that the report of the
        // preceding case was replaced and not appended to.
        EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
        EXPECT_NE(line.find("ra 0x80012344"), std::string::npos) << line;
    }
}

TEST_F(GteTest, ExecuteChargesTheBusyTimeAndTheHleEntryDoesNot) {
    psx_cycles_reset_for_boot();
    const struct { uint32_t n, busy; } cases[] = {{RTPS, 14}, {NCLIP, 7}, {NCDT, 43}, {RTPT, 22}, {SQR, 4}};
    for (const auto& c : cases) {
        cpu.gte_ready_cycle = 0;
        // The time is sampled before the command, because the ready cycle is expected to be the
        // start time plus the busy time: RTPS started at cycle N leaves N + 14.
        const uint64_t now = psx_get_cycle_count();
        gte_execute(&cpu, cmd(c.n));
        EXPECT_EQ(cpu.gte_ready_cycle, now + c.busy) << c.n;
        // The 5 is a marker: it must still be there afterwards, which shows that the HLE entry
        // leaves the ready cycle alone.
        cpu.gte_ready_cycle = 5;
        psx_hle_gte_execute(&cpu, cmd(c.n));
        EXPECT_EQ(cpu.gte_ready_cycle, 5u);
    }
}

TEST_F(GteTest, CommandsWriteTheBanksBackInCanonicalForm) {
    // The banks are filled directly, bypassing the register writes, so that bits outside the
    // canonical form really get in. AVSZ3 does not read SZ0, LZCS or H, so their expected values
    // show that whole banks are rewritten, not just the command's results. LZCS 0x00800000 has bit
    // 23 as its highest set bit, hence 8 leading zeros in LZCR.
    cpu.gte_data[SZ0] = 0x12340005u;
    cpu.gte_data[IR1] = 0x00018000u;
    cpu.gte_data[LZCS] = 0x00800000u;
    cpu.gte_ctrl[H] = 0x00008000u;
    run(cmd(AVSZ3));
    EXPECT_EQ(cpu.gte_data[SZ0], 5u);
    EXPECT_EQ(cpu.gte_data[IR1], 0xFFFF8000u);
    EXPECT_EQ(cpu.gte_data[LZCR], 8u);
    EXPECT_EQ(cpu.gte_data[IRGB], cpu.gte_data[ORGB]);
    EXPECT_EQ(cpu.gte_ctrl[H], 0xFFFF8000u);
}

TEST_F(GteTest, CommandBitsOutsideTheFieldsAreIgnored) {
    ir(0x123, -0x456, 0x789);
    data(IR0, 0x800);
    const CPUState start = cpu;
    run(cmd(GPF));
    const CPUState plain = cpu;
    // GPF overwrites the IR it reads, so the second run needs the saved state. Without it IR1
    // would be halved twice, 0x123 to 0x91 to 0x48, and the banks would differ whatever the extra
    // bits did.
    cpu = start;
    run(cmd(GPF) | 0x01F00000u | 0x3C0u | 0x1800u);
    EXPECT_EQ(memcmp(plain.gte_data, cpu.gte_data, sizeof cpu.gte_data), 0);
    EXPECT_EQ(memcmp(plain.gte_ctrl, cpu.gte_ctrl, sizeof cpu.gte_ctrl), 0);
}

// Recording rows.
std::vector<int> s_projected;
std::vector<std::pair<int, int>> s_points;
std::vector<uint32_t> s_ends;
std::vector<std::pair<uint32_t, uint32_t>> s_writes;
struct Push {
    int32_t x, y;
    uint32_t z, sxy;
};
std::vector<Push> s_pushes;
PGXPMvmva s_mvmva;
int s_mvmva_calls;

// The row entries are plain function pointers with no context argument, so these hooks record into
// file-scope variables, which the fixture empties before each test.
void note_project(int n) { s_projected.push_back(n); }
void note_sxy(int x, int y) { s_points.push_back({x, y}); }
void op_end(uint32_t n) { s_ends.push_back(n); }
void reg_written(uint32_t r, uint32_t v) { s_writes.push_back({r, v}); }
void push_sxy(int32_t x, int32_t y, uint32_t z, uint32_t sxy) { s_pushes.push_back({x, y, z, sxy}); }
// Keeps a copy of the last record only; the counter tells a test whether the hook ran at all and
// how often.
void mvmva(const PGXPMvmva* m) {
    s_mvmva = *m;
    ++s_mvmva_calls;
}

// Installs recording hooks in both layers. Each row starts as a copy of the neutral one, so
// entries that are not replaced keep their neutral behaviour. The rows are members and so live as
// long as the test that runs commands through them.
class GteNotes : public GteTest {
protected:
    void SetUp() override {
        GteTest::SetUp();
        s_projected.clear();
        s_points.clear();
        s_ends.clear();
        s_writes.clear();
        s_pushes.clear();
        s_mvmva_calls = 0;
        ws = *gte_widescreen_row_neutral();
        ws.note_gte_project = note_project;
        ws.note_gte_sxy = note_sxy;
        pg = *gte_precision_row_neutral();
        pg.gte_op_end = op_end;
        pg.gte_reg_written = reg_written;
        pg.gte_push_sxy = push_sxy;
        pg.gte_mvmva = mvmva;
        gte_widescreen_row_set(&ws);
        gte_precision_row_set(&pg);
    }
    GteWidescreenRow ws;
    GtePrecisionRow pg;
};

TEST_F(GteNotes, ProjectionsAreReportedToBothLayers) {
    diagonal(RT11RT12, 0x1000);
    // H equals the depth of all three vertices, so the divide gives 1.0 and y passes through
    // unscaled: vertex y 2 becomes 2 << 16 in the push.
    ctrl(H, 0x1000);
    ctrl(OFX, 0x7FFFFFFF); // far off screen: pushes carry the clamped 16.16 position
    vertex(0, 1, 2, 0x1000);
    vertex(1, -3, 4, 0x1000);
    vertex(2, 5, -6, 0x1000);
    run(cmd(RTPS));
    run(cmd(RTPT));
    // There is one projection note per command, carrying its vertex count, but one point and one
    // push per vertex. V0 shows up twice because RTPS and RTPT both transform it.
    EXPECT_EQ(s_projected, (std::vector<int>{1, 3}));
    EXPECT_EQ(s_points, (std::vector<std::pair<int, int>>{{0x3FF, 2}, {0x3FF, 2}, {0x3FF, 4}, {0x3FF, -6}}));
    ASSERT_EQ(s_pushes.size(), 4u);
    EXPECT_EQ(s_pushes[0].x, 0x0FFFFFFF);
    EXPECT_EQ(s_pushes[0].y, 2 << 16);
    EXPECT_EQ(s_pushes[3].y, -6 << 16);
    EXPECT_EQ(s_pushes[3].z, 0x1000u);
    EXPECT_EQ(s_pushes[3].sxy, xy(0x3FF, -6));
    EXPECT_EQ(s_ends, (std::vector<uint32_t>{RTPS, RTPT}));

    run(cmd(NCLIP));
    run(cmd(SQR));
    EXPECT_EQ(s_ends, (std::vector<uint32_t>{RTPS, RTPT, NCLIP, SQR})) << "every command ends with a note";
    EXPECT_EQ(s_projected.size(), 2u);
}

TEST_F(GteNotes, ScreenRegisterWritesAreReported) {
    // Each screen register is reported under the number that was written, so SXYP appears as
    // itself and not as SXY2. IR1 is no screen register and 40 is past the 32 data registers, so
    // neither leaves a row.
    data(SXY0, 1);
    data(SXY2, 2);
    data(SXYP, 3);
    data(IR1, 4);
    gte_write_data(&cpu, 40, 5);
    EXPECT_EQ(s_writes, (std::vector<std::pair<uint32_t, uint32_t>>{{SXY0, 1}, {SXY2, 2}, {SXYP, 3}}));
}

TEST_F(GteNotes, MvmvaHandsItsInputsAndResults) {
    // The off-diagonal entries all differ, so a transposed or shifted matrix in the record would
    // be noticed.
    const int16_t m[9] = {0x1000, 2, 3, 4, 0x1000, 6, 7, 8, 0x1000};
    matrix(L11L12, m);
    vec(RBK, 10, -20, 30);
    vertex(1, 100, 200, 300);
    run(cmd(MVMVA, true, false, 1, 1, 1));
    ASSERT_EQ(s_mvmva_calls, 1);
    EXPECT_EQ(s_mvmva.matrix_select, 1u);
    EXPECT_EQ(s_mvmva.vector_select, 1u);
    EXPECT_EQ(s_mvmva.translation_select, 1u);
    EXPECT_EQ(s_mvmva.shift, 12u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s_mvmva.matrix[i], m[i]);
    EXPECT_EQ(s_mvmva.vector[2], 300);
    // The translation is handed over already scaled by 4096, in the same units as the matrix
    // products: -20 arrives as -81920.
    EXPECT_EQ(s_mvmva.translation[1], -20 * 4096);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s_mvmva.mac[i], sdata(MAC1 + i));
        EXPECT_EQ(s_mvmva.ir[i], sdata(IR1 + i));
    }
    EXPECT_EQ(s_mvmva.flag, ctrl(FLAG));

    // the garbage matrix and the far colour are handed as used
    data(RGBC, 0x10);
    data(IR0, 9);
    vec(RFC, 1, 2, 3);
    // Here sf is off, yet the translation is still scaled by 4096. Red 0x10 times 16 gives the
    // 0x100 that appears negated in the first entry, and IR0 fills the third.
    run(cmd(MVMVA, false, false, 3, 3, 2));
    EXPECT_EQ(s_mvmva.matrix[0], -0x100);
    EXPECT_EQ(s_mvmva.matrix[2], 9);
    EXPECT_EQ(s_mvmva.translation[2], 3 * 4096);
}

}  // namespace
