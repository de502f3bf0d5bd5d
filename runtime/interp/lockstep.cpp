// Lock-step load/store trace: recording, replay comparison and the shadow
// record/replay interface used by the overlay shadow diff.
#include "interp/lockstep.h"

#include "interp/lockstep_trace.h"

// One fixed buffer holds the accesses of a recording and is then read back in order by the replay:
// s_ls_trace_n counts what was recorded, s_ls_trace_idx is the replay's position. The read and
// write hooks choose their side by g_ls_mode. The shadow calls run as record begin, record end,
// replay begin, replay end, and the owner value keeps them from overlapping. The block and
// function checkers work on the same buffer and flags.
LsEntry s_ls_trace[kLsTraceCap];
uint32_t s_ls_trace_n = 0;
uint32_t s_ls_trace_idx = 0;
int s_ls_overflow = 0;
// Set when the replay asks for an access beyond the last entry, not when it consumes the last one.
int s_ls_replay_done = 0;
uint32_t s_ls_cur_pc = 0;

int s_ls_mismatch = 0;
// Kinds: 1 read address, 2 write address, 3 write value. The expected field comes from the replay,
// the actual one from the recording.
uint32_t s_ls_m_kind = 0, s_ls_m_pc = 0, s_ls_m_addr = 0, s_ls_m_exp = 0, s_ls_m_act = 0;

void ls_trace_clear() {
    s_ls_trace_n = 0;
    s_ls_trace_idx = 0;
    s_ls_overflow = 0;
    s_ls_replay_done = 0;
    s_ls_mismatch = 0;
}

namespace {

int s_ls_shadow_owner = 0; // 0 none, 1 recording, 2 replaying
int s_ls_unreplayable = 0;
int s_ls_shadow_saw_exception = 0;

void ls_append(uint8_t write, uint32_t address, uint32_t width, uint32_t value) {
    if (s_ls_trace_n >= kLsTraceCap) {
        s_ls_overflow = 1;
        return;
    }
    s_ls_trace[s_ls_trace_n++] = LsEntry{write, (uint8_t)width, address, value};
}

void ls_mismatch(uint32_t kind, uint32_t address, uint32_t expected, uint32_t actual) {
    if (s_ls_mismatch) return;
    s_ls_mismatch = 1;
    s_ls_m_kind = kind;
    s_ls_m_pc = s_ls_cur_pc;
    s_ls_m_addr = address;
    s_ls_m_exp = expected;
    s_ls_m_act = actual;
}

} // namespace

uint32_t ls_read_hook(uint32_t address, uint32_t width, uint32_t value) {
    if (g_ls_mode == LS_MODE_REPLAY) {
        if (s_ls_trace_idx >= s_ls_trace_n) {
            s_ls_replay_done = 1;
            return 0;
        }
        const LsEntry& e = s_ls_trace[s_ls_trace_idx];
        if (!e.write && e.size == width && e.address == address) {
            s_ls_trace_idx++;
            // The value comes from the trace, so the replay sees what the recorded run read even
            // if memory has changed since.
            return e.value;
        }
        // A wrong width or direction lands here too, so both addresses may be equal. The index
        // stays on the entry that disagreed.
        ls_mismatch(1, address, address, e.address);
        return 0;
    }
    if (g_ls_mode == LS_MODE_RECORD) ls_append(0, address, width, value);
    return value;
}

void ls_write_hook(uint32_t address, uint32_t width, uint32_t value) {
    if (g_ls_mode == LS_MODE_REPLAY) {
        if (s_ls_trace_idx >= s_ls_trace_n) {
            s_ls_replay_done = 1;
            return;
        }
        const LsEntry& e = s_ls_trace[s_ls_trace_idx];
        if (e.write && e.size == width && e.address == address) {
            s_ls_trace_idx++;
            // The entry is already consumed here: a wrong value in entry 5 leaves the index at 6,
            // a wrong address leaves it at 5.
            if (e.value != value) ls_mismatch(3, address, value, e.value);
            return;
        }
        ls_mismatch(2, address, address, e.address);
        return;
    }
    if (g_ls_mode == LS_MODE_RECORD) ls_append(1, address, width, value);
}

void ls_shadow_record_unreplayable(void) {
    if (s_ls_shadow_owner == 1) s_ls_unreplayable = 1;
}

void ls_note_exception_entry(void) {
    if (s_ls_shadow_owner != 0) s_ls_shadow_saw_exception = 1;
    if (g_ls_func_active) s_lsf_saw_irq = 1;
}

int32_t ls_shadow_record_begin(void) {
    // Refuses while another user holds the trace, including a block recording still open between
    // two leaders.
    if (s_ls_shadow_owner != 0 || g_ls_mode != LS_MODE_OFF || g_ls_replay_active || g_ls_func_active || s_ls_prev_valid)
        return 0;
    ls_trace_clear();
    s_ls_unreplayable = 0;
    s_ls_shadow_saw_exception = 0;
    s_ls_shadow_owner = 1;
    g_ls_mode = LS_MODE_RECORD;
    return 1;
}

int32_t ls_shadow_record_end(uint32_t* count_out, int32_t* saw_exception_out) {
    if (s_ls_shadow_owner != 1) return 0;
    g_ls_mode = LS_MODE_OFF;
    s_ls_shadow_owner = 0;
    if (count_out) *count_out = s_ls_trace_n;
    if (saw_exception_out) *saw_exception_out = s_ls_shadow_saw_exception;
    return (!s_ls_overflow && !s_ls_unreplayable) ? 1 : 0;
}

int32_t ls_shadow_replay_begin(void) {
    if (s_ls_shadow_owner != 0 || g_ls_mode != LS_MODE_OFF || g_ls_replay_active) return 0;
    if (s_ls_overflow || s_ls_unreplayable) return 0;
    // Only the replay's progress is reset; the trace stays, so one recording can be replayed more
    // than once.
    s_ls_trace_idx = 0;
    s_ls_replay_done = 0;
    s_ls_mismatch = 0;
    s_ls_shadow_owner = 2;
    g_ls_replay_active = 1;
    g_ls_mode = LS_MODE_REPLAY;
    return 1;
}

int32_t ls_shadow_replay_end(uint32_t* consumed_out, uint32_t* kind_out, uint32_t* pc_out,
                             uint32_t* address_out, uint32_t* expected_out, uint32_t* actual_out) {
    if (s_ls_shadow_owner != 2) return 0;
    g_ls_mode = LS_MODE_OFF;
    g_ls_replay_active = 0;
    s_ls_shadow_owner = 0;
    if (consumed_out) *consumed_out = s_ls_trace_idx;
    // Kind 0 means no mismatch; the pc, address and value outputs may then be left from an earlier
    // one.
    if (kind_out) *kind_out = s_ls_mismatch ? s_ls_m_kind : 0;
    if (pc_out) *pc_out = s_ls_m_pc;
    if (address_out) *address_out = s_ls_m_addr;
    if (expected_out) *expected_out = s_ls_m_exp;
    if (actual_out) *actual_out = s_ls_m_act;
    return (!s_ls_mismatch && !s_ls_replay_done && s_ls_trace_idx == s_ls_trace_n) ? 1 : 0;
}

void ls_shadow_abort(void) {
    // The mode is touched only when the shadow side owns it, so a checker's recording is not cut
    // off.
    if (s_ls_shadow_owner != 0) {
        g_ls_mode = LS_MODE_OFF;
        g_ls_replay_active = 0;
    }
    s_ls_shadow_owner = 0;
    s_ls_shadow_saw_exception = 0;
}

void ls_suppress_begin(void) { g_ls_suppress_record++; }

int32_t ls_suppress_end(void) {
    // Begin and end nest by count; an end without a begin leaves the count at 0.
    if (g_ls_suppress_record > 0) g_ls_suppress_record--;
    return g_ls_suppress_record;
}
