// The freeze watchdog's judgement, free of any state of its own: which kind
// of hang a window of heartbeat samples shows, how many guest functions ran
// in it, and whether a classified hang gets a dump (one per class and run:
// hard freezes, and the other kinds together).
#include <cstring>

#include "diagnostics/diag_format.h"
#include "diagnostics/freeze_watchdog.h"

extern "C" {

// Judges sample windows and rations dumps, with all state held in structures the caller passes in.
// A window is classified first, and a suspected spin can be classified again once the number of
// distinct functions is known. The verdict then goes to the policy, which answers 1 when a dump
// should be written. Each such answer leaves a pending kind, and the caller must report the
// outcome through the record call to settle it.
const char *freeze_wedge_kind_name(int kind) {
    switch (kind) {
    case FREEZE_KIND_HARD: return "hard_freeze";
    case FREEZE_KIND_REENTRY: return "reentry_storm";
    case FREEZE_KIND_SLOW: return "slow_frames";
    case FREEZE_KIND_FATAL: return "fatal";
    case FREEZE_KIND_SPIN: return "spin_freeze";
    default: return "unknown";
    }
}

// Tests run from worst to mildest. Going from frame 100 to 105 is slow, but with 150000 more
// re-entries it is 30000 per frame and thus a re-entry storm. A spin needs frames advancing while
// everything else stands still.
int freeze_wedge_classify(const FreezeWindowEntry *w, int count, int diversity, freeze_movie_fn recent_movie) {
    if (!w || count <= 1) return FREEZE_KIND_NONE;
    const FreezeWindowEntry &first = w[0], &last = w[count - 1];
    if (last.frame < first.frame) return FREEZE_KIND_HARD;
    const uint64_t df = last.frame - first.frame;
    if (last.exc_re >= first.exc_re) {
        // Also keeps the division below from dividing by zero.
        if (df == 0) return FREEZE_KIND_HARD;
        if ((last.exc_re - first.exc_re) / df > 20000) return FREEZE_KIND_REENTRY;
    } else if (df == 0) {
        return FREEZE_KIND_HARD;
    }
    if (df <= 9) return FREEZE_KIND_SLOW;
    for (int i = 1; i < count; ++i)
        if (w[i].cur_fn != first.cur_fn || w[i].store_pc != first.store_pc || w[i].dirty_insns != first.dirty_insns ||
            w[i].device_work != first.device_work)
            return FREEZE_KIND_NONE;
    // -1 means the diversity is unknown and does not rule out a spin.
    if (diversity != -1 && diversity > 8) return FREEZE_KIND_NONE;
    if (!recent_movie) return FREEZE_KIND_SPIN;
    const uint32_t frames = df + 1 > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(df + 1);
    return recent_movie(frames) == 0 ? FREEZE_KIND_SPIN : FREEZE_KIND_NONE;
}

// Returns 1 only for a ninth distinct value, which is not stored.
int freeze_distinct_add(FreezeDistinctSet *set, uint32_t value) {
    if (!set) return 0;
    for (uint32_t i = 0; i < set->count && i < 8; ++i)
        if (set->values[i] == value) return 0;
    if (set->count >= 8) return 1;
    set->values[set->count++] = value;
    return 0;
}

int freeze_window_fn_diversity(uint64_t seq_lo, uint64_t seq_hi, uint64_t oldest, freeze_sample_fn sample) {
    if (!sample) return -1;
    FreezeDistinctSet set;
    std::memset(&set, 0, sizeof set);
    bool any = false;
    // The range excludes seq_hi and starts no earlier than the oldest entry still held.
    for (uint64_t n = seq_lo > oldest ? seq_lo : oldest; n < seq_hi; ++n) {
        uint32_t fn = 0;
        int skip = 0;
        if (!sample(n, &fn, &skip) || skip) continue;
        any = true;
        // 9 stands for "more than eight", just over the limit the classifier tests.
        if (freeze_distinct_add(&set, fn)) return 9;
    }
    return any ? static_cast<int>(set.count) : -1;
}

static int approve_hard(FreezeDumpPolicy *p) {
    if (p->hard_done) {
        ++p->suppressed;
        return 0;
    }
    p->pending = FREEZE_KIND_HARD;
    return 1;
}

int freeze_dump_policy_observe(FreezeDumpPolicy *p, int kind, int fatal_set) {
    if (!p || fatal_set) return 0;
    if (kind == FREEZE_KIND_HARD || kind == FREEZE_KIND_REENTRY || kind == FREEZE_KIND_SLOW ||
        kind == FREEZE_KIND_SPIN) {
        p->quiet = 0;
        if (p->in_episode) {
            // One episode gets one decision; only a first turn to a hard freeze is judged again.
            if (kind != FREEZE_KIND_HARD || p->episode_kind == FREEZE_KIND_HARD) return 0;
            p->episode_kind = FREEZE_KIND_HARD;  // a slower hang turned into a hard one
            return approve_hard(p);
        }
        p->in_episode = 1;
        p->episode_kind = kind;
        if (kind == FREEZE_KIND_HARD) return approve_hard(p);
        if (p->other_done) {
            ++p->suppressed;
            return 0;
        }
        p->pending = kind;
        return 1;
    }
    // Twenty quiet observations in a row end the episode; any hang in between restarts the count.
    if (kind == FREEZE_KIND_NONE && p->in_episode && ++p->quiet > 19) {
        p->quiet = 0;
        p->episode_kind = 0;
        p->in_episode = 0;
    }
    return 0;
}

void freeze_dump_policy_record_result(FreezeDumpPolicy *p, int written) {
    if (!p || !p->pending) return;
    const bool hard = p->pending == FREEZE_KIND_HARD;
    if (written) {
        (hard ? p->hard_done : p->other_done) = 1;
        ++p->written;
    } else {
        ++p->failed;
        uint32_t &failures = hard ? p->hard_failures : p->other_failures;
        // A failed write closes the episode so the next hang observation can try again, but the
        // third failure uses up the class for good.
        if (++failures > 2) (hard ? p->hard_done : p->other_done) = 1;
        p->quiet = 0;
        p->episode_kind = 0;
        p->in_episode = 0;
    }
    p->pending = 0;
}

int freeze_dump_format_path(char *buffer, size_t size, const char *backend, long long epoch, uint32_t n) {
    if (!buffer || size == 0 || !backend) return 0;
    const int len = diag_format(buffer, size, "psx_freeze_dump_%s_%lld_%u.json", backend, epoch, n);
    // A cut name counts as failure.
    return len >= 0 && static_cast<size_t>(len) < size;
}

}  // extern "C"
