// The rollback self-check on the demo disc, the program run headless as a
// child: a window of the demo is recorded, restored and replayed, and logs
// PASS; with fault injection replay #2 reports the cold mismatch at the
// middle of the span in RAM while the warm comparison still passes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The first window starts at frame 900 and takes the snapshot, the
// recording and four replays of 32 frames.
constexpr int kFrames = 1200;

psxtest::ProgramRun run_selfcheck(const psxtest::TempDir& dir, bool fault)
{
    std::map<std::string, std::optional<std::string>> env = {
        {"PSX_FRAME_LIMIT", std::to_string(kFrames)},
        {"PSX_RB_SELFCHECK", std::string("1")},
        {"PSX_RB_SELFCHECK_FAULT", fault ? std::optional<std::string>("1") : std::nullopt},
    };
    return psxtest::run_program(DEMO_PROGRAM, {"--headless", "--game", DEMO_GAME_TOML, "--memcard-dir", dir.str()},
                                env, dir.path(), std::nullopt, 600);
}

TEST(SelfcheckDemo, AWindowReplaysToTheSameDigests)
{
    psxtest::TempDir dir("selfcheck");
    const psxtest::ProgramRun r = run_selfcheck(dir, false);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("kelvanite: selfcheck enabled interval=600 span=32 fault=0 prime=1 mash=0 rate=75 seed=12648430"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("selfcheck win#1 snap boundary=90[0-9] pc=0x[0-9a-f]{8}")))
        << r.err;
    EXPECT_NE(r.err.find("selfcheck win#1 ambient-prime done"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("selfcheck win#1 replay#2 begin"), std::string::npos) << r.err;
    // the snapshot resumes where the recorded run went on (the demo waits in
    // the kernel's event loop), so replay #1 repeats the recording exactly
    EXPECT_NE(r.err.find("kelvanite: selfcheck win#1 PASS warm-resim(#2vs#3) 32/32; cold(#1vs#2) mismatched=0/32; "
                         "restore-drift 0/32 (pass=1 fail=0)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("aborted"), std::string::npos) << r.err;
}

TEST(SelfcheckDemo, FaultInjectionShowsAColdMismatchAtTheMiddleOfTheSpan)
{
    psxtest::TempDir dir("selfcheck");
    const psxtest::ProgramRun r = run_selfcheck(dir, true);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("kelvanite: selfcheck win#1 fault injected idx=16"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kelvanite: selfcheck win#1 COLD idx=16 parts=ram raw_pc="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kelvanite: selfcheck win#1 PASS warm-resim(#2vs#3) 32/32; cold(#1vs#2) mismatched=1/32;"),
              std::string::npos)
        << r.err;
}

} // namespace
