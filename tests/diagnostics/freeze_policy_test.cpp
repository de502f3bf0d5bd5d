// The freeze watchdog's judgement: hang kinds of sample windows, function
// diversity of the profile, the dump policy's episodes and classes, and
// the dump file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/freeze_watchdog.h"

namespace {

// 20 samples: frames from first to last spread evenly, the exception
// re-entry counter likewise; the guest position stays put unless moved.
std::vector<FreezeWindowEntry> window(int64_t frame0, int64_t frame1, int64_t exc0 = 0, int64_t exc1 = 0) {
    std::vector<FreezeWindowEntry> w(20);
    for (int i = 0; i < 20; ++i) {
        // The division rounds, so the last sample takes the remainder and ends exactly on frame1.
        // From 100 to 130 the step is 1 with 11 left over: 100, 101 and so on to 118, then 130.
        w[i].frame = static_cast<uint64_t>(frame0 + (frame1 - frame0) / 19 * i + (i == 19 ? (frame1 - frame0) % 19 : 0));
        w[i].exc_re = static_cast<uint64_t>(exc0 + (exc1 - exc0) * i / 19);
        // The same values in every sample mean a guest that stands still. A case that wants
        // progress changes one field itself.
        w[i].dirty_insns = 500;
        w[i].cur_fn = 0x80010000u;
        w[i].store_pc = 0x80010010u;
    }
    return w;
}

int s_movie_answer = 0;
uint32_t s_movie_frames = 0;
// Keeps the frame count it was asked about, so a test can check the question as well as the effect
// of the answer.
int movie(uint32_t frames) {
    s_movie_frames = frames;
    return s_movie_answer;
}

TEST(FreezeClassifyTest, KindsOfWindows) {
    struct Case {
        const char *name;
        std::vector<FreezeWindowEntry> w;
        int diversity;
        int expected;
    };
    auto moving = window(100, 130);
    // One differing sample in the middle is enough, although the first and last are alike.
    moving[7].cur_fn = 0x80020000u;  // the guest moved
    auto stored = window(100, 130);
    stored[19].store_pc = 0x80020004u;
    auto interp = window(100, 130);
    interp[3].dirty_insns = 501;
    // a VSync wait in translated code: no position moves, the frames' work does
    auto drawing = window(100, 130);
    // The work counter climbs by 4000 a sample to 76000 while function and store position stay
    // fixed, so it alone must clear the window.
    for (int i = 0; i < 20; ++i) drawing[i].device_work = 4000u * static_cast<uint64_t>(i);
    // The cases sit on both sides of each limit. 9 frames are slow and 10 are not; 180000
    // re-entries over 9 frames make exactly 20000 each and are no storm; 8 functions still spin
    // and 9 do not. A diversity of -1 means no profile. Re-entries that fall from 50 to 10 must
    // not wrap into a huge count that looks like a storm.
    const Case cases[] = {
        {"frames stopped", window(100, 100), -1, FREEZE_KIND_HARD},
        {"frame counter went back", window(100, 50), -1, FREEZE_KIND_HARD},
        {"stopped while re-entries fell", window(100, 100, 50, 10), -1, FREEZE_KIND_HARD},
        {"re-entry storm", window(100, 101, 0, 40000), -1, FREEZE_KIND_REENTRY},
        {"20000 re-entries a frame is no storm", window(100, 109, 0, 180000), -1, FREEZE_KIND_SLOW},
        {"5 frames a second", window(100, 109), -1, FREEZE_KIND_SLOW},
        {"10 frames and the guest stands still", window(100, 110), -1, FREEZE_KIND_SPIN},
        {"the guest called another function", moving, -1, FREEZE_KIND_NONE},
        {"the guest stored elsewhere", stored, -1, FREEZE_KIND_NONE},
        {"the interpreter ran", interp, -1, FREEZE_KIND_NONE},
        {"the guest draws between its VBlank waits", drawing, -1, FREEZE_KIND_NONE},
        {"eight functions in the profile", window(100, 130), 8, FREEZE_KIND_SPIN},
        {"nine functions in the profile", window(100, 130), 9, FREEZE_KIND_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(freeze_wedge_classify(c.w.data(), 20, c.diversity, nullptr), c.expected);
    }
    EXPECT_EQ(freeze_wedge_classify(nullptr, 20, -1, nullptr), FREEZE_KIND_NONE);
    // Frames stand still here, yet a single sample is too little to judge by.
    EXPECT_EQ(freeze_wedge_classify(window(1, 1).data(), 1, -1, nullptr), FREEZE_KIND_NONE);
}

TEST(FreezeClassifyTest, APlayingMovieIsNoSpin) {
    const auto w = window(100, 130);
    s_movie_answer = 1;
    EXPECT_EQ(freeze_wedge_classify(w.data(), 20, -1, movie), FREEZE_KIND_NONE);
    // Both ends count: 130 - 100 + 1.
    EXPECT_EQ(s_movie_frames, 31u) << "asks about the window's frames";
    s_movie_answer = 0;
    EXPECT_EQ(freeze_wedge_classify(w.data(), 20, -1, movie), FREEZE_KIND_SPIN);
    // The window's frame count does not fit in 32 bits. It must be held at the largest value, as
    // cutting it to the low bits would ask about a single frame.
    auto huge = window(0, 0x200000000ll);
    s_movie_answer = 0;
    EXPECT_EQ(freeze_wedge_classify(huge.data(), 20, -1, movie), FREEZE_KIND_SPIN);
    EXPECT_EQ(s_movie_frames, 0xFFFFFFFFu);
    EXPECT_EQ(std::string(freeze_wedge_kind_name(FREEZE_KIND_SPIN)), "spin_freeze");
    EXPECT_EQ(std::string(freeze_wedge_kind_name(FREEZE_KIND_HARD)), "hard_freeze");
    EXPECT_EQ(std::string(freeze_wedge_kind_name(0)), "unknown");
}

// Profile samples n = 0..: function n / 10, every seventh unreadable,
// those at multiples of 5 flagged to skip.
std::vector<uint32_t> s_profile;
int sample(uint64_t n, uint32_t *fn, int *skip) {
    // On a 0 return the outputs are left unset, so the caller may not read them.
    if (n >= s_profile.size() || n % 7 == 6) return 0;
    *fn = s_profile[n];
    *skip = n % 5 == 0;
    return 1;
}

TEST(FreezeDiversityTest, CountsDistinctUsableSamples) {
    s_profile.clear();
    // Ten samples in a row for each of 20 functions.
    for (uint32_t n = 0; n < 200; ++n) s_profile.push_back(0x80000000u + n / 10);
    EXPECT_EQ(freeze_window_fn_diversity(0, 10, 0, sample), 1);
    EXPECT_EQ(freeze_window_fn_diversity(0, 30, 0, sample), 3);
    EXPECT_EQ(freeze_window_fn_diversity(0, 80, 0, sample), 8);
    // 20 functions are there, but counting stops at 9, which is enough to know there are more than
    // eight.
    EXPECT_EQ(freeze_window_fn_diversity(0, 200, 0, sample), 9);
    // Samples 15 to 29 remain, which belong to functions 1 and 2.
    EXPECT_EQ(freeze_window_fn_diversity(0, 30, 15, sample), 2) << "samples before the oldest are gone";
    // Sample 5 is flagged and sample 6 unreadable. With nothing usable the answer is -1 for
    // unknown, not 0 functions.
    EXPECT_EQ(freeze_window_fn_diversity(5, 7, 0, sample), -1) << "only skipped and unreadable samples";
    EXPECT_EQ(freeze_window_fn_diversity(50, 50, 0, sample), -1);

    FreezeDistinctSet set{};
    // Adding returns 0 while the value fits or is already in the set. The ninth distinct value
    // returns 1 and is not stored, so the count stays at 8.
    for (uint32_t v = 0; v < 8; ++v) EXPECT_EQ(freeze_distinct_add(&set, v), 0);
    EXPECT_EQ(freeze_distinct_add(&set, 3), 0);
    EXPECT_EQ(freeze_distinct_add(&set, 8), 1);
    EXPECT_EQ(set.count, 8u);
}

// Feeds the policy a run of kinds; returns the kinds it asked to dump.
std::vector<int> feed(FreezeDumpPolicy &p, const std::vector<int> &kinds, bool written = true) {
    std::vector<int> dumped;
    for (int k : kinds) {
        // Every yes is followed at once by its result, because the policy treats the dump as
        // pending until then.
        if (freeze_dump_policy_observe(&p, k, 0)) {
            dumped.push_back(k);
            freeze_dump_policy_record_result(&p, written);
        }
    }
    return dumped;
}

std::vector<int> repeat(int kind, int n) { return std::vector<int>(n, kind); }
std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FreezeDumpPolicyTest, OneDumpPerClassWithEscalation) {
    // The same policy goes through all the steps below, so each expectation builds on the ones
    // before it.
    FreezeDumpPolicy p{};
    // slow frames, then a hard freeze in the same episode: both dumped
    EXPECT_EQ(feed(p, repeat(FREEZE_KIND_SLOW, 5) + repeat(FREEZE_KIND_HARD, 5)),
              (std::vector<int>{FREEZE_KIND_SLOW, FREEZE_KIND_HARD}));
    // Five samples of a kind ask for one dump, not five.
    EXPECT_EQ(p.written, 2u);
    // 20 healthy samples end the episode; a second slow episode is only counted
    EXPECT_EQ(feed(p, repeat(0, 20) + repeat(FREEZE_KIND_SLOW, 3)), std::vector<int>{});
    // Suppression counts episodes, not samples: three slow ones add 1.
    EXPECT_EQ(p.suppressed, 1u);
    EXPECT_EQ(feed(p, repeat(0, 19) + repeat(FREEZE_KIND_HARD, 2)), std::vector<int>{})
        << "19 quiet samples keep the episode open, and a hard one was already dumped";
    EXPECT_EQ(p.suppressed, 2u) << "the escalation is counted once";
    EXPECT_EQ(freeze_dump_policy_observe(&p, FREEZE_KIND_FATAL, 0), 0);
    // The first policy has used up its hard dump and would refuse anyway. A new one shows that the
    // last argument alone is enough to refuse.
    FreezeDumpPolicy fresh{};
    EXPECT_EQ(freeze_dump_policy_observe(&fresh, FREEZE_KIND_HARD, 1), 0) << "after a fatal stop";
    EXPECT_EQ(freeze_dump_policy_observe(nullptr, FREEZE_KIND_HARD, 0), 0);
}

TEST(FreezeDumpPolicyTest, ThreeFailuresUseUpAClass) {
    FreezeDumpPolicy p{};
    // each failure closes the episode, so the next sample retries
    EXPECT_EQ(feed(p, repeat(FREEZE_KIND_HARD, 6), false), repeat(FREEZE_KIND_HARD, 3));
    // Of the six hard samples the first three each try and fail, and the other three are no longer
    // asked about.
    EXPECT_EQ(p.failed, 3u);
    EXPECT_EQ(p.hard_failures, 3u);
    // The class counts as done although nothing was written, which is what ends the retries.
    EXPECT_EQ(p.hard_done, 1);
    EXPECT_EQ(p.written, 0u);
    // the other class is untouched
    EXPECT_EQ(feed(p, repeat(0, 20) + repeat(FREEZE_KIND_SPIN, 2)), repeat(FREEZE_KIND_SPIN, 1));
    freeze_dump_policy_record_result(&p, 1);  // nothing pending: no change
    // Still the one spin dump from above.
    EXPECT_EQ(p.written, 1u);
}

TEST(FreezeDumpPathTest, FitsOrRefuses) {
    char buf[128];
    // Program name, time stamp and running number go into the name in that order.
    ASSERT_EQ(freeze_dump_format_path(buf, sizeof buf, "psx-runtime", 1700000000LL, 3), 1);
    EXPECT_EQ(std::string(buf), "psx_freeze_dump_psx-runtime_1700000000_3.json");
    // The full name is 45 characters long. It is refused rather than cut, so no dump gets a
    // clipped name.
    EXPECT_EQ(freeze_dump_format_path(buf, 20, "psx-runtime", 1700000000LL, 3), 0);
    EXPECT_EQ(freeze_dump_format_path(buf, sizeof buf, nullptr, 1, 0), 0);
    EXPECT_EQ(freeze_dump_format_path(nullptr, 128, "x", 1, 0), 0);
}

}  // namespace
