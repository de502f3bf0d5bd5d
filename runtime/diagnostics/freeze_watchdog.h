// The freeze watchdog: its classification of hangs, the policy that decides
// which hangs get a dump, and the dump writer shared with the fatal stops.
// The start and pause calls are declared in diag_hooks.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/diag_hooks.h"

struct FdWriter;

extern "C" {

// Wedge kinds.
enum {
    FREEZE_KIND_NONE = 0,
    FREEZE_KIND_HARD = 1,     // frames stopped
    FREEZE_KIND_REENTRY = 2,  // exception re-entries storm
    FREEZE_KIND_SLOW = 3,     // fewer than 10 frames in the window
    FREEZE_KIND_FATAL = 4,
    FREEZE_KIND_SPIN = 5,     // frames run, the guest stands still
};
// "hard_freeze", "reentry_storm", "slow_frames", "fatal", "spin_freeze";
// "unknown" for anything else.
const char *freeze_wedge_kind_name(int kind);

typedef struct FreezeWindowEntry {
    uint64_t frame, exc_re, dirty_insns;
    uint32_t cur_fn, store_pc;
    // work the guest handed to its devices so far (GPU words, controller-
    // port bytes): a guest that waits for VBlank between its frames moves
    // it, one that spins does not
    uint64_t device_work;
} FreezeWindowEntry;
// 1 when a movie played within the last n frames.
typedef int (*freeze_movie_fn)(uint32_t frames);
// Guest-cycle-profile sample n: 1 when readable, with its function and
// skip flag.
typedef int (*freeze_sample_fn)(uint64_t n, uint32_t *fn, int *skip);

// The kind of a window of samples, oldest first. A spin needs the guest's
// position and its device work both at rest while frames advance:
// translated code keeps no position, so the position alone would call
// every VSync wait a spin. diversity: distinct guest
// functions seen during the window, or -1 when not counted.
int freeze_wedge_classify(const FreezeWindowEntry *window, int count, int diversity, freeze_movie_fn recent_movie);
// Distinct functions among profile samples [max(seq_lo, oldest), seq_hi):
// 1..8, 9 for more, -1 when no usable sample was read.
int freeze_window_fn_diversity(uint64_t seq_lo, uint64_t seq_hi, uint64_t oldest, freeze_sample_fn sample);

typedef struct FreezeDistinctSet {
    uint32_t values[8];
    uint32_t count;
} FreezeDistinctSet;
// Adds value to the set; 1 when it was a ninth distinct value (not kept).
int freeze_distinct_add(FreezeDistinctSet *set, uint32_t value);

typedef struct FreezeDumpPolicy {
    uint32_t written, failed, suppressed, quiet;
    int episode_kind, pending;
    uint32_t other_failures, hard_failures;
    int other_done, hard_done, in_episode;
} FreezeDumpPolicy;
// 1 when a dump of kind should be written now.
int freeze_dump_policy_observe(FreezeDumpPolicy *policy, int kind, int fatal_set);
void freeze_dump_policy_record_result(FreezeDumpPolicy *policy, int written);

// "psx_freeze_dump_<backend>_<epoch>_<n>.json" into buffer; 0 when it does
// not fit or an argument is missing.
int freeze_dump_format_path(char *buffer, size_t size, const char *backend, long long epoch, uint32_t n);

// Once per process: a dump of kind "fatal" with the current values.
void freeze_heartbeat_fatal_dump(const char *reason);
int freeze_heartbeat_started(void);

// The inspection server's rings in a dump: each writes one JSON array of at
// most the last n records (the server is not part of the program, so they
// write "[]"). Must stay usable inside a signal handler.
void debug_server_freeze_dump_wtrace_all_json(FdWriter *out, uint32_t n);
void debug_server_freeze_dump_wtrace_json(FdWriter *out, uint32_t n);
void debug_server_freeze_dump_frame_history_json(FdWriter *out, uint32_t n);
void debug_server_freeze_dump_sio_pc_json(FdWriter *out, uint32_t n);
void debug_server_freeze_dump_thread_trace_json(FdWriter *out, uint32_t n);
void debug_server_freeze_dump_restore_trace_json(FdWriter *out, uint32_t n);
void debug_server_freeze_dump_fn_entry_json(FdWriter *out, uint32_t n);
void debug_server_freeze_dump_dirty_block_json(FdWriter *out, uint32_t n);

}  // extern "C"
