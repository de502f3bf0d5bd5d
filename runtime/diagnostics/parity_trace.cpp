// Parity trace: control-flow events of one watched guest thread with that
// thread's saved EPC and state, up to six watched words and who last wrote
// each. Freezes itself at the trigger address.
#include <cstring>

#include "core/chain_armed.h"
#include "diagnostics/device_parity_trace.h"
#include "diagnostics/fntrace.h"

namespace {

// Records control-flow events in one ring and reads of watched words in a second one, both as
// ParityRecord. parity_trace_record() looks up the current thread in guest memory, filters by the
// watched one and snapshots the watched words together with their last writers. Those writers are
// gathered between events by parity_trace_note_write(), which takes the thread from the most
// recent event. Nothing is recorded unless the trace is armed, and an event whose target is the
// trigger freezes events, writers and reads until parity_trace_reset().
constexpr uint32_t kPhys = 0x1FFFFFFFu;

// Zero switches a setting off: without a watched thread events of any thread are kept, and without
// a trigger the trace does not freeze.
uint32_t s_watched_tcb = 0, s_trigger = 0, s_epc_off = 0, s_state_off = 0;
uint32_t s_watch[PARITY_WATCH_MAX];
int s_watch_count = 0;

int s_frozen = 0;
// Number of events recorded and the sequence number of the next; the slot is this value masked, so
// PARITY_TRACE_SIZE must be a power of two.
uint64_t s_seq = 0;
// Thread seen at the latest event, including events the filter dropped, so that a write can be
// credited to a thread other than the watched one.
uint32_t s_last_current_tcb = 0;
// Last writer of each watched word, with the same index as s_watch.
uint32_t s_wpc[PARITY_WATCH_MAX];
uint64_t s_wcycle[PARITY_WATCH_MAX];
uint32_t s_wframe[PARITY_WATCH_MAX];
uint32_t s_wtcb[PARITY_WATCH_MAX];

ParityRecord s_ring[PARITY_TRACE_SIZE];
ParityRecord s_rring[PARITY_TRACE_SIZE];
uint64_t s_rseq = 0;

void clear_writers() {
    std::memset(s_wpc, 0, sizeof s_wpc);
    std::memset(s_wcycle, 0, sizeof s_wcycle);
    std::memset(s_wframe, 0, sizeof s_wframe);
    std::memset(s_wtcb, 0, sizeof s_wtcb);
}

void copy_writer(ParityRecord &r, int i) {
    r.watch_pc[i] = s_wpc[i];
    r.watch_cycle[i] = s_wcycle[i];
    r.watch_frame[i] = s_wframe[i];
    r.watch_tcb[i] = s_wtcb[i];
}

uint32_t copy_last(ParityRecord *out, uint32_t n, const ParityRecord *ring, uint64_t total) {
    if (!out || n == 0) return 0;
    uint64_t count = total < PARITY_TRACE_SIZE ? total : PARITY_TRACE_SIZE;
    if (count > n) count = n;
    // Copies oldest first: with 10 recorded and n 4, records 6 to 9 are delivered.
    for (uint64_t i = 0; i < count; ++i) out[i] = ring[(total - count + i) & (PARITY_TRACE_SIZE - 1)];
    return static_cast<uint32_t>(count);
}

}  // namespace

extern "C" {


void parity_trace_config(uint32_t watched_tcb, uint32_t trigger, uint32_t epc_off, uint32_t state_off,
                         const uint32_t *watches, int n) {
    s_watched_tcb = watched_tcb;
    s_trigger = trigger;
    s_epc_off = epc_off;
    s_state_off = state_off;
    if (n < 0) n = 0;
    if (n > PARITY_WATCH_MAX) n = PARITY_WATCH_MAX;
    if (!watches) n = 0;
    // Entries past n are set to 0, which the other functions treat as an unused watch. Null
    // watches count as none.
    for (int i = 0; i < PARITY_WATCH_MAX; ++i) s_watch[i] = i < n ? watches[i] : 0;
    s_watch_count = n;
    clear_writers();
    // Collected events, their count and the frozen state survive a new configuration; writers and
    // the read count start over because they refer to the old watches.
    s_rseq = 0;
}

int parity_trace_arm(int on) {
    g_parity_trace_armed = on ? 1 : 0;
    // Called after the flag has its new value, when disarming as well as when arming.
    psx_chain_arm();
    return g_parity_trace_armed;
}
int parity_trace_is_armed(void) { return g_parity_trace_armed; }
int parity_trace_is_frozen(void) { return s_frozen; }
uint64_t parity_trace_total(void) { return s_seq; }
uint64_t parity_trace_reads_total(void) { return s_rseq; }

// Empties both rings and lifts the freeze, but keeps the configuration and the armed flag.
void parity_trace_reset(void) {
    std::memset(s_ring, 0, sizeof s_ring);
    std::memset(s_rring, 0, sizeof s_rring);
    s_seq = 0;
    s_rseq = 0;
    s_frozen = 0;
    clear_writers();
    s_last_current_tcb = 0;
}

void parity_trace_record(uint32_t kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t target,
                         parity_read_word_fn read_word, void *user) {
    if (!g_parity_trace_armed || s_frozen || !read_word) return;
    uint32_t cur = 0;
    // Two steps lead to the thread: the word at 0x108 holds the address of another word, and that
    // one holds the current TCB. A zero address means no thread is known, and the event is then
    // kept only if no thread is being watched.
    const uint32_t slot = read_word(user, 0x108);
    if (slot != 0) {
        cur = read_word(user, slot);
        // Stored before the filter returns, since parity_trace_note_write() needs the thread even
        // when its event is not recorded.
        s_last_current_tcb = cur;
        if (s_watched_tcb && cur != s_watched_tcb) return;
    } else {
        s_last_current_tcb = 0;
        if (s_watched_tcb) return;
    }
    const uint64_t n = s_seq;
    ParityRecord &r = s_ring[n & (PARITY_TRACE_SIZE - 1)];
    r.seq = n;
    r.frame = parity_host_frame();
    r.kind = kind;
    r.cycle = parity_host_cycle();
    r.cur_tcb = cur;
    r.pc = pc;
    r.ra = ra;
    r.sp = sp;
    // Read from the watched thread's own block at the configured offsets, so these are its saved
    // values and not the live registers.
    r.epc = s_watched_tcb ? read_word(user, s_watched_tcb + s_epc_off) : 0;
    r.state = s_watched_tcb ? read_word(user, s_watched_tcb + s_state_off) : 0;
    r.target = target;
    for (int i = 0; i < PARITY_WATCH_MAX; ++i) {
        r.watch_value[i] = (i < s_watch_count && s_watch[i]) ? read_word(user, s_watch[i]) : 0;
        copy_writer(r, i);
    }
    s_seq = n + 1;
    // The triggering event is kept as the last one, and its kind is replaced by 6. The target is
    // compared unmasked, so the trigger must be given in the same address form.
    if (s_trigger && target == s_trigger) {
        s_frozen = 1;
        r.kind = 6;
    }
}

void parity_trace_note_write(uint32_t address, uint32_t size, uint32_t pc) {
    if (!g_parity_trace_armed || s_frozen) return;
    // A size of 0 counts as one byte.
    const uint32_t end = address + (size ? size : 1);
    for (int i = 0; i < s_watch_count; ++i) {
        if (!s_watch[i]) continue;
        const uint32_t w = s_watch[i] & kPhys;
        // Tests for overlap with the four watched bytes. Watch 0x80010000 becomes 0x00010000: a
        // byte written at 0x00010003 hits, while two bytes at 0x0000FFFE end just before it and
        // miss. The address itself is not masked, so callers pass physical ones. The loop goes on,
        // as one write may touch several watches.
        if (address < w + 4 && w < end) {
            s_wpc[i] = pc;
            s_wcycle[i] = parity_host_cycle();
            s_wframe[i] = parity_host_frame();
            s_wtcb[i] = s_last_current_tcb;
        }
    }
}

void parity_trace_note_read(uint32_t address, uint32_t value, uint32_t pc) {
    if (!g_parity_trace_armed || s_frozen) return;
    for (int i = 0; i < s_watch_count; ++i) {
        if (!s_watch[i]) continue;
        const uint32_t w = s_watch[i] & kPhys;
        // A read is taken as four bytes wide, and the first watch it overlaps gets the record.
        if (address < w + 4 && w < address + 4) {
            const uint64_t n = s_rseq++;
            ParityRecord &r = s_rring[n & (PARITY_TRACE_SIZE - 1)];
            // The slot may hold a read of another watch from an earlier lap; clearing it leaves
            // just the matching index filled.
            std::memset(&r, 0, sizeof r);
            r.seq = n;
            r.frame = parity_host_frame();
            r.cycle = parity_host_cycle();
            r.pc = pc;
            // Read records reuse the layout: epc carries the address that was read and target the
            // value.
            r.epc = address;
            r.target = value;
            r.watch_value[i] = value;
            copy_writer(r, i);
            return;
        }
    }
}

uint32_t parity_trace_get(ParityRecord *out, uint32_t n) { return copy_last(out, n, s_ring, s_seq); }
uint32_t parity_trace_reads_get(ParityRecord *out, uint32_t n) { return copy_last(out, n, s_rring, s_rseq); }

const char *parity_kind_str(uint32_t kind) {
    static const char *const names[] = {"dispatch", "changethread", "rfe", "yield",
                                        "save",     "restore",      "trigger"};
    return kind <= 6 ? names[kind] : "?";
}

}  // extern "C"
