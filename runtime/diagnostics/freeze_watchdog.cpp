// The freeze watchdog thread: every 100 ms it samples the guest machine into
// a 64-entry heartbeat ring, rewrites "psx_freeze_heartbeat.json" through a
// temporary, classifies the last 20 samples and, when the dump policy says
// so, writes a freeze dump with native stack samples of the emulation
// thread. Fatal stops write a dump of kind "fatal" through the same writer,
// possibly from a signal handler: the writer formats with the signal-safe
// formatter into static buffers and writes through raw descriptors.
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <thread>

#include "diagnostics/crash_report.h"
#include "diagnostics/diag_format.h"
#include "diagnostics/fd_writer.h"
#include "diagnostics/freeze_watchdog.h"
#include "diagnostics/host_profile.h"
#include "diagnostics/report_neighbours.h"
#include "platform/psx_crash_signals.h"
#include "platform/psx_files.h"
#include "platform/psx_loaded_images.h"
#include "platform/psx_safe_io.h"
#include "platform/psx_thread.h"
#include "platform/psx_thread_sampler.h"

namespace {

// Samples the machine on its own thread, keeps the samples in a ring and turns them into a
// heartbeat file and, for hangs, dump files. Each step stores a sample, classifies the newest
// window, lets the policy decide on a dump and then rewrites the heartbeat. Fatal stops enter the
// same dump writer from another path, so an atomic flag admits one writer at a time and protects
// the static dump buffers. The ring and the policy are changed by the watchdog thread alone and
// have no lock.
constexpr uint32_t kRing = 64;
constexpr int kWindow = 20;
constexpr int kStackFrames = 128;
constexpr const char *kHeartbeatName = "psx_freeze_heartbeat.json";

// A reduced machine sample. gcp_total and device_work are never printed: they serve the hang
// classification.
struct HeartbeatRecord {
    uint64_t frame, cyc, exc_re, dirty_insns;
    uint32_t cur_fn, store_pc, i_stat;
    uint16_t sio_stat, sio_ctrl;
    uint8_t in_exc, mc_max;
    int64_t wall;
    uint64_t tcp_ms;
    uint16_t t1_count;
    uint64_t t1_irq_fired;
    uint64_t gcp_total;
    uint64_t device_work;
};

char s_backend[32] = "psx-runtime";
std::atomic<int> s_started{0};
HeartbeatRecord s_ring[kRing];
// The head is the slot the next sample goes into; the count stops at 64.
uint32_t s_ring_head = 0, s_ring_count = 0;
std::atomic<int> s_paused{0};
int s_last_wedge_kind = 0;
// Only the watchdog thread consults and updates this, so a fatal dump is not part of its counts.
FreezeDumpPolicy s_policy;
std::atomic<uint32_t> s_dump_sequence{0};
std::atomic<int> s_dump_in_progress{0};
std::atomic<int> s_fatal_dumped{0};

char s_heartbeat[65536];
// This buffer, the CPU text and the frame array below belong to whoever holds s_dump_in_progress.
// The heartbeat buffer is separate because the heartbeat is written without that flag.
char s_dump_buffer[65536];
char s_dump_cpu[6144];
uint64_t s_frames[kStackFrames];

// ---- bounded text building for the heartbeat and the CPU text ----

struct Text {
    char *buf;
    size_t cap, len;
};

void tadd(Text &t, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tadd(Text &t, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = diag_vformat(t.buf + t.len, t.cap - t.len, fmt, ap);
    va_end(ap);
    // A piece that does not fit whole is not counted, and the next piece is written over it.
    if (n >= 0 && static_cast<size_t>(n) < t.cap - t.len) t.len += static_cast<size_t>(n);
}

void thex(Text &t, const uint8_t *bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    // Writes all the digits or none. No terminator is added, since the text is written out by its
    // length.
    if (2 * n >= t.cap - t.len) return;
    for (size_t i = 0; i < n; ++i) {
        t.buf[t.len++] = digits[bytes[i] >> 4];
        t.buf[t.len++] = digits[bytes[i] & 15];
    }
}

void tpeek(Text &t, uint32_t addr, uint32_t len) {
    uint8_t bytes[64];
    // Reads at most 64 bytes, and the length printed is what the read returned. A length of 0
    // skips the read and gives an empty hex string.
    const uint32_t n = len ? crash_peek_guest(addr, bytes, len < 64 ? len : 64) : 0;
    tadd(t, "{\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"", addr, static_cast<int>(n));
    thex(t, bytes, n);
    tadd(t, "\"}");
}

// Registers, scratchpad and the guest memory around ra and s0.
void put_cpu_memory(Text &t) {
    CPUState zero;
    // Without a CPU pointer the section is still written, with zero registers, so the layout of
    // the file does not change.
    std::memset(&zero, 0, sizeof zero);
    const CPUState *cpu = debug_cpu_ptr ? debug_cpu_ptr : &zero;
    const uint32_t sr = cpu->cop0[12];
    tadd(t,
         "  \"cpu\":{\"pc\":\"0x%08X\",\"hi\":\"0x%08X\",\"lo\":\"0x%08X\",\"sr\":\"0x%08X\",\"cause\":\"0x%08X\","
         "\"epc\":\"0x%08X\",\"iec\":%u,\"im2\":%u,\"gpr\":[",
         cpu->pc, cpu->hi, cpu->lo, sr, cpu->cop0[13], cpu->cop0[14], sr & 1u, (sr >> 10) & 1u);
    for (int i = 0; i < 32; ++i) tadd(t, "%s\"0x%08X\"", i ? "," : "", cpu->gpr[i]);
    tadd(t, "]},\n  \"scratchpad\":\"");
    if (const uint8_t *sp = diag_report_scratchpad()) thex(t, sp, 1024);
    tadd(t, "\"");
    // gpr 31 is ra and gpr 16 is s0; both are rounded down to a word boundary.
    const uint32_t r = cpu->gpr[31] & ~3u, s = cpu->gpr[16] & ~3u;
    tadd(t, ",\n  \"ram_peeks\":{\"ra\":");
    // Starts 32 bytes early so that the return address lies in the middle of the 64 bytes; small
    // addresses are not lowered, as the subtraction would wrap.
    tpeek(t, r >= 32 ? r - 32 : r, 64);
    tadd(t, ",\"s0\":");
    tpeek(t, s >= 16 ? s - 16 : s, 48);
    tadd(t, ",\"jal_target\":");
    uint32_t target = 0;
    if (r >= 8) {
        // A MIPS call returns behind its delay slot, so the call instruction sits 8 bytes before
        // ra. The mask strips the segment bits for the range test.
        const uint32_t at = r - 8, phys = at & 0x1FFFFFFFu;
        uint32_t word = 0;
        const bool readable = (phys >= 0x1F800000u && phys < 0x1F800400u) || phys < 0x7FFFFFu;
        // Opcodes 2 and 3 are j and jal, whose 26-bit field counts words within the current 256 MB
        // region. The word 0x0C010000 at 0x80020000 gives 0x80040000. A call through a register
        // has no such field, so the target stays 0 and the peek is empty.
        if (readable && crash_peek_guest(at, &word, 4) == 4 && ((word >> 26) == 2 || (word >> 26) == 3))
            target = (at & 0xF0000000u) | ((word * 4u) & 0x0FFFFFFCu);
    }
    tpeek(t, target, target ? 64 : 0);
    tadd(t, ",\"overlay_80165000\":");
    tpeek(t, 0x80165000u, 64);
    tadd(t, "}");
}

// ---- heartbeat ----

void record_from(HeartbeatRecord &r, const DiagMachineSample &s) {
    r.frame = s.frame;
    r.cyc = s.cycle;
    r.exc_re = s.exc_reentry;
    r.dirty_insns = s.dirty_insns;
    r.cur_fn = s.cur_fn;
    r.store_pc = s.store_pc;
    r.i_stat = s.i_stat;
    r.sio_stat = s.sio_stat;
    r.sio_ctrl = s.sio_ctrl;
    r.in_exc = static_cast<uint8_t>(s.in_exception);
    r.mc_max = static_cast<uint8_t>(s.mc_max);
    r.wall = s.wall;
    r.tcp_ms = s.tcp_stall_ms;
    r.t1_count = s.t1_count;
    r.t1_irq_fired = s.t1_irq;
    r.gcp_total = s.gcp_total;
    // Two activity counters are added into one, so the classifier sees progress in either of them
    // as a change between samples.
    r.device_work = s.gp0_words + s.tx_writes;
}

// The counted ring records, oldest first.
template <typename Put>
void for_each_counted(Put put) {
    const uint32_t count = s_ring_count;
    const uint32_t start = count < kRing ? 0 : s_ring_head;
    for (uint32_t i = 0; i < count; ++i) put(s_ring[(start + i) % kRing], i + 1 == count);
}

// Shared by the heartbeat and the dump. Its order must match RECORD_ARGS exactly, and the final %s
// takes the comma that is left out after the last record.
const char *kRecordFormat =
    "    {\"wall\":%lld,\"frame\":%llu,\"cyc\":%llu,\"exc_re\":%llu,\"dirty_insns\":%llu,\"cur_fn\":\"0x%08X\","
    "\"store_pc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"in_exc\":%u,"
    "\"mc_max\":%u,\"t1_count\":%u,\"t1_irq_fired\":%llu,\"tcp_ms\":%llu}%s\n";

// Evaluates its record argument many times, so pass a plain reference and no expression with side
// effects.
#define RECORD_ARGS(r, last)                                                                                     \
    (long long)(r).wall, (unsigned long long)(r).frame, (unsigned long long)(r).cyc,                           \
        (unsigned long long)(r).exc_re, (unsigned long long)(r).dirty_insns, (r).cur_fn, (r).store_pc,         \
        (r).i_stat, (unsigned)(r).sio_stat, (unsigned)(r).sio_ctrl, (unsigned)(r).in_exc, (unsigned)(r).mc_max, \
        (unsigned)(r).t1_count, (unsigned long long)(r).t1_irq_fired, (unsigned long long)(r).tcp_ms,         \
        (last) ? "" : ","

void put_heartbeat_head(Text &t, const DiagMachineSample &s) {
    tadd(t, "{\n  \"backend\":\"%s\",\n  \"wall_clock_epoch\":%lld,\n  \"frame_count\":%llu,\n",
         s_backend, (long long)s.wall, (unsigned long long)s.frame);
    tadd(t, "  \"psx_cycle_count\":%llu,\n  \"current_func\":\"0x%08X\",\n  \"last_store_pc\":\"0x%08X\",\n",
         (unsigned long long)s.cycle, s.cur_fn, s.store_pc);
    tadd(t, "  \"total_checks\":%llu,\n  \"dispatch_count\":%u,\n  \"in_exception\":%d,\n",
         (unsigned long long)s.total_checks, static_cast<unsigned>(s.dispatch_count), static_cast<int>(s.in_exception));
    tadd(t, "  \"post_exception_cooldown\":%d,\n  \"exception_entries\":%llu,\n  \"exception_reentry_blocks\":%llu,\n",
         static_cast<int>(s.cooldown), (unsigned long long)s.exc_entries, (unsigned long long)s.exc_reentry);
    tadd(t, "  \"sio_irq_pending\":%d,\n  \"sio_irq_countdown\":%d,\n  \"sio_stat\":\"0x%04X\",\n",
         static_cast<int>(s.sio_pending), s.sio_countdown, static_cast<unsigned>(s.sio_stat));
    tadd(t, "  \"sio_ctrl\":\"0x%04X\",\n  \"sio_card_active\":%d,\n  \"i_stat\":\"0x%08X\",\n  \"i_mask\":\"0x%08X\",\n",
         static_cast<unsigned>(s.sio_ctrl), s.sio_card_active, s.i_stat, s.i_mask);
    tadd(t, "  \"mc_max_state\":%d,\n  \"tx_writes\":%d,\n", static_cast<int>(s.mc_max), static_cast<int>(s.tx_writes));
    tadd(t, "  \"dirty_ram_blocks\":%llu,\n  \"dirty_ram_insns\":%llu,\n  \"dirty_pump_max_gap_insns\":%llu,\n"
            "  \"dirty_pump_count\":%llu,\n",
         (unsigned long long)s.dirty_blocks, (unsigned long long)s.dirty_insns, (unsigned long long)s.pump_max_gap,
         (unsigned long long)s.pump_count);
    tadd(t, "  \"t1_count\":%u,\n  \"t1_target\":%u,\n  \"t1_mode\":\"0x%04X\",\n  \"t1_clock_src\":%u,\n"
            "  \"t1_irq_on_target\":%u,\n  \"t1_irq_fired\":%llu,\n",
         static_cast<unsigned>(s.t1_count), static_cast<unsigned>(s.t1_target), s.t1_mode & 0xFFFFu,
         (s.t1_mode >> 8) & 3u, (s.t1_mode >> 4) & 1u, (unsigned long long)s.t1_irq);
    tadd(t, "  \"bail_top_site_ra\":\"0x%08X\",\n  \"bail_top_wild_pc\":\"0x%08X\",\n  \"bail_top_site_sp\":\"0x%08X\",\n"
            "  \"bail_top_guest_sp\":\"0x%08X\",\n  \"bail_top_count\":%llu,\n  \"bail_unique_keys\":%u,\n",
         s.bail_top_site, s.bail_top_pc, s.bail_top_sp, s.bail_top_ra, (unsigned long long)s.bail_top_count,
         s.bail_unique);
    tadd(t, "  \"bail_first_site_ra\":\"0x%08X\",\n  \"bail_first_wild_pc\":\"0x%08X\",\n  \"bail_first_frame\":%u,\n"
            "  \"bail_first_in_exc\":%u,\n",
         s.bail_first_site_ra, s.bail_first_wild_pc, s.bail_first_frame, s.bail_first_in_exc);
    tadd(t, "  \"ra_tw_latched\":%u,\n  \"ra_tw_site\":%u,\n  \"ra_tw_pc\":\"0x%08X\",\n  \"ra_tw_prev_ra\":\"0x%08X\",\n"
            "  \"ra_tw_frame\":%u,\n  \"ra_tw_in_exc\":%u,\n  \"ra_tw_sp\":\"0x%08X\",\n",
         s.ra_tw_latched, s.ra_tw_site, s.ra_tw_pc, s.ra_tw_prev_ra, s.ra_tw_frame, s.ra_tw_in_exc, s.ra_tw_sp);
    tadd(t, "  \"vblank_raise_count\":%llu,\n  \"vblank_deliver_count\":%llu,\n  \"vblank_ack_count\":%llu,\n"
            "  \"irq_deliver_count\":%llu,\n",
         (unsigned long long)s.vblank_raise, (unsigned long long)s.vblank_deliver, (unsigned long long)s.vblank_ack,
         (unsigned long long)s.irq_deliver);
    tadd(t, "  \"tcp_send_stall_ms\":%llu,\n  \"tcp_clients_dropped\":%u,\n", (unsigned long long)s.tcp_stall_ms,
         s.tcp_drops);
    tadd(t, "  \"bail_first\":%llu,\n  \"bail_resolved\":%llu,\n  \"bail_flattened\":%llu,\n  \"bail_anomaly\":%llu,\n",
         (unsigned long long)s.bail_first, (unsigned long long)s.bail_resolved, (unsigned long long)s.bail_flattened,
         (unsigned long long)s.bail_anomaly);
    // The limit of 2 follows from the policy: one dump for hard freezes and one for the other
    // kinds together. It is a literal here and has to follow any change there.
    tadd(t, "  \"automatic_freeze_dumps\":%u,\n  \"failed_freeze_dumps\":%u,\n  \"suppressed_freeze_events\":%u,\n"
            "  \"automatic_freeze_dump_limit\":%u,\n",
         s_policy.written, s_policy.failed, s_policy.suppressed, 2u);
    // Read once, so the null test and the text below use the same pointer even if another thread
    // sets the reason meanwhile.
    const char *fatal = g_psx_fatal_reason;
    if (fatal) {
        char esc[384];
        diag_escape_text(esc, sizeof esc, fatal, 1);
        tadd(t, "  \"fatal\":\"%s\"", esc);
    } else {
        // Neither form ends with a comma; the caller adds it before the ring.
        tadd(t, "  \"fatal\":null");
    }
}

// The whole text is built in memory first, then written to a temporary that takes the final name
// only after a complete write. Failures are silent, because the next step writes a new heartbeat
// anyway.
void write_heartbeat(const DiagMachineSample &s) {
    Text t{s_heartbeat, sizeof s_heartbeat, 0};
    put_heartbeat_head(t, s);
    tadd(t, ",\n  \"ring\":[\n");
    for_each_counted([&](const HeartbeatRecord &r, bool last) { tadd(t, kRecordFormat, RECORD_ARGS(r, last)); });
    tadd(t, "  ],\n");
    put_cpu_memory(t);
    tadd(t, "\n}\n");
    char temp[64];
    if (!psx_safe_temp_name(temp, sizeof temp, kHeartbeatName)) return;
    const int fd = psx_safe_create(temp);
    if (fd < 0) return;
    if (!psx_safe_write(fd, s_heartbeat, t.len)) {
        psx_safe_discard(fd, temp);
        return;
    }
    psx_safe_commit(fd, temp, kHeartbeatName, 0);
}

// ---- stack samples of the emulation thread ----

void put_stack_sample(FdWriter &out) {
    const int n = psx_thread_sampler_capture(s_frames, kStackFrames, 200);
    starvation_watchdog_heartbeat();
    fd_writer_puts(&out, "[");
    for (int i = 0; i < n; ++i) {
        fd_writer_printf(&out, "%s{\"depth\":%u,\"addr\":\"0x%016llX\"", i ? "," : "", static_cast<unsigned>(i),
                         (unsigned long long)s_frames[i]);
        char name[512], module[256];
        uint64_t displacement = 0, base = 0;
        if (psx_symbol_lookup(s_frames[i], name, sizeof name, &displacement, module, sizeof module, &base)) {
            if (name[0]) {
                // The name goes into a JSON string, so quotes, backslashes and control characters
                // are replaced in place, which cannot lengthen it.
                for (char *p = name; *p; ++p)
                    if (*p == '"' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20) *p = '_';
                name[510] = 0;
                fd_writer_printf(&out, ",\"symbol\":\"%s\",\"displacement\":%llu", name,
                                 (unsigned long long)displacement);
            }
            char esc[512];
            diag_escape_text(esc, sizeof esc, module, 0);
            // The offset from the module's base does not depend on where the module was loaded, so
            // the address can be resolved later even when no symbol name was found.
            fd_writer_printf(&out, ",\"module\":\"%s\",\"rva\":\"0x%llX\"", esc,
                             (unsigned long long)(s_frames[i] - base));
        }
        fd_writer_puts(&out, "}");
    }
    fd_writer_puts(&out, "]");
}

// ---- dumps ----

void put_dump_head(FdWriter &o, const DiagMachineSample &s, int kind) {
    const DiagHostRow *host = diag_host_row();
    fd_writer_printf(&o, "{\n  \"backend\":\"%s\",\n  \"wall_clock_epoch\":%lld,\n  \"frame_count\":%llu,\n",
                     s_backend, (long long)s.wall, (unsigned long long)s.frame);
    fd_writer_printf(&o, "  \"psx_cycle_count\":%llu,\n  \"current_func\":\"0x%08X\",\n  \"last_store_pc\":\"0x%08X\",\n",
                     (unsigned long long)s.cycle, s.cur_fn, s.store_pc);
    fd_writer_printf(&o, "  \"total_checks\":%llu,\n  \"dispatch_count\":%u,\n  \"in_exception\":%d,\n",
                     (unsigned long long)s.total_checks, static_cast<unsigned>(s.dispatch_count),
                     static_cast<int>(s.in_exception));
    fd_writer_printf(&o, "  \"exception_entries\":%llu,\n  \"exception_reentry_blocks\":%llu,\n",
                     (unsigned long long)s.exc_entries, (unsigned long long)s.exc_reentry);
    fd_writer_printf(&o, "  \"sio_stat\":\"0x%04X\",\n  \"sio_ctrl\":\"0x%04X\",\n  \"sio_card_active\":%d,\n",
                     static_cast<unsigned>(s.sio_stat), static_cast<unsigned>(s.sio_ctrl), s.sio_card_active);
    fd_writer_printf(&o, "  \"i_stat\":\"0x%08X\",\n  \"i_mask\":\"0x%08X\",\n  \"mc_max_state\":%d,\n  \"tx_writes\":%d,\n",
                     s.i_stat, s.i_mask, static_cast<int>(s.mc_max), static_cast<int>(s.tx_writes));
    fd_writer_printf(&o, "  \"dirty_ram_blocks\":%llu,\n  \"dirty_ram_insns\":%llu,\n  \"dirty_pump_max_gap_insns\":%llu,\n"
                         "  \"dirty_pump_count\":%llu,\n",
                     (unsigned long long)s.dirty_blocks, (unsigned long long)s.dirty_insns,
                     (unsigned long long)s.pump_max_gap, (unsigned long long)s.pump_count);
    fd_writer_printf(&o, "  \"tcp_send_stall_ms\":%llu,\n  \"tcp_clients_dropped\":%u,\n",
                     (unsigned long long)s.tcp_stall_ms, s.tcp_drops);
    fd_writer_printf(&o, "  \"bail_first\":%llu,\n  \"bail_resolved\":%llu,\n  \"bail_flattened\":%llu,\n"
                         "  \"bail_anomaly\":%llu,\n",
                     (unsigned long long)s.bail_first, (unsigned long long)s.bail_resolved,
                     (unsigned long long)s.bail_flattened, (unsigned long long)s.bail_anomaly);
    fd_writer_printf(&o, "  \"present_slow_count\":%u,\n  \"present_vsync_disabled\":%d,\n",
                     static_cast<unsigned>(host->present_slow_count()), host->present_vsync_disabled());
    fd_writer_printf(&o, "  \"wedge_kind\":%u,\n  \"wedge_kind_name\":\"%s\",\n", static_cast<unsigned>(kind),
                     freeze_wedge_kind_name(kind));
    // Repeats the caps of the ring table in freeze_dump_write as text; the two have to be changed
    // together.
    fd_writer_puts(&o, "  \"caps\":{\"wtrace_all\":262144,\"wtrace\":65536,\"frames\":3600,\"sio_pc\":65536,"
                       "\"thread\":65536,\"restore\":65536,\"fn_entry\":65536,\"dirty_block\":262144},\n");
}

// Returns 0 for every failure, including a dump already being written. The automatic path hands
// this result to the policy, which counts it as a failed attempt.
int freeze_dump_write(int kind, const DiagMachineSample &s) {
    int expected = 0;
    // A second caller gives up at once instead of waiting. A signal handler may have interrupted
    // the very thread that is writing, and waiting for it would then never end.
    if (!s_dump_in_progress.compare_exchange_strong(expected, 1)) return 0;
    // The number is taken before anything can fail, so a failed attempt leaves a gap, and two
    // dumps in the same second still get different names.
    const uint32_t n = s_dump_sequence.fetch_add(1);
    char name[128], temp[160];
    if (!freeze_dump_format_path(name, sizeof name, s_backend, (long long)s.wall, n) ||
        !psx_safe_temp_name(temp, sizeof temp, name)) {
        // Every early return from here on must release the flag, or no later dump could be
        // written.
        s_dump_in_progress.store(0);
        return 0;
    }
    const int fd = psx_safe_create(temp);
    if (fd < 0) {
        s_dump_in_progress.store(0);
        return 0;
    }
    FdWriter o;
    fd_writer_open(&o, fd, s_dump_buffer, sizeof s_dump_buffer);
    put_dump_head(o, s, kind);
    fd_writer_puts(&o, "  \"heartbeat_ring\":[\n");
    for_each_counted([&](const HeartbeatRecord &r, bool last) { fd_writer_printf(&o, kRecordFormat, RECORD_ARGS(r, last)); });
    fd_writer_puts(&o, "  ],\n");
    // Each key is paired with the function that writes its value and the cap passed to it. The
    // value must be complete JSON, because only the comma is added after it.
    static const struct {
        const char *name;
        void (*write)(FdWriter *, uint32_t);
        uint32_t cap;
    } kRings[] = {
        {"  \"wtrace_all\":", debug_server_freeze_dump_wtrace_all_json, 262144},
        {"  \"wtrace\":", debug_server_freeze_dump_wtrace_json, 65536},
        {"  \"frame_history\":", debug_server_freeze_dump_frame_history_json, 3600},
        {"  \"sio_pc_trace\":", debug_server_freeze_dump_sio_pc_json, 65536},
        {"  \"thread_trace\":", debug_server_freeze_dump_thread_trace_json, 65536},
        {"  \"restore_trace\":", debug_server_freeze_dump_restore_trace_json, 65536},
        {"  \"fn_entry\":", debug_server_freeze_dump_fn_entry_json, 65536},
        {"  \"dirty_block\":", debug_server_freeze_dump_dirty_block_json, 262144},
    };
    for (const auto &ring : kRings) {
        fd_writer_puts(&o, ring.name);
        ring.write(&o, ring.cap);
        // A comma after the last ring is right as well, since main_stack always follows.
        fd_writer_puts(&o, ",\n");
    }
    const bool sampler_thread = !psx_thread_sampler_is_target();
    fd_writer_puts(&o, "  \"main_stack\":");
    // A hard freeze gets a single stack in main_stack. Both stack keys are written on every path,
    // so readers can rely on them.
    if (kind == FREEZE_KIND_HARD) {
        put_stack_sample(o);
        fd_writer_puts(&o, ",\n  \"main_stack_samples\":[]");
    } else if ((kind == FREEZE_KIND_REENTRY || kind == FREEZE_KIND_SLOW || kind == FREEZE_KIND_SPIN) &&
               sampler_thread) {
        fd_writer_puts(&o, "[],\n  \"main_stack_samples\":[");
        // The guest still moves in these kinds of hang, so one stack could mislead. Eight are
        // taken with 2 ms between them, and only when the calling thread is not itself the one to
        // be sampled.
        for (int i = 0; i < 8; ++i) {
            if (i) {
                fd_writer_puts(&o, ",");
                psx_safe_sleep_ms(2);
            }
            put_stack_sample(o);
        }
        fd_writer_puts(&o, "]");
    } else {
        // A fatal dump ends up here with both arrays empty.
        fd_writer_puts(&o, "[],\n  \"main_stack_samples\":[]");
    }
    fd_writer_puts(&o, "\n");
    // put_cpu_memory only builds Text, so its section is made in a buffer of its own and then
    // copied by length.
    Text cpu{s_dump_cpu, sizeof s_dump_cpu, 0};
    put_cpu_memory(cpu);
    fd_writer_puts(&o, ",\n");
    fd_writer_write(&o, s_dump_cpu, cpu.len);
    fd_writer_puts(&o, "\n}\n");
    int ok = fd_writer_flush(&o);
    // The file gets its final name only if the flush succeeded; otherwise the temporary is
    // discarded.
    if (ok)
        ok = psx_safe_commit(fd, temp, name, 1);
    else
        psx_safe_discard(fd, temp);
    // Released last, because the static buffers are in use up to this point.
    s_dump_in_progress.store(0);
    return ok;
}

void heartbeat_step() {
    DiagMachineSample s;
    diag_report_sample(&s);
    record_from(s_ring[s_ring_head], s);
    s_ring_head = (s_ring_head + 1) % kRing;
    if (s_ring_count < kRing) ++s_ring_count;
    int kind = FREEZE_KIND_NONE;
    const bool paused = s_paused.load(std::memory_order_relaxed) != 0;
    if (paused) {
        // Forgetting the samples means that after a pause 20 new ones are needed before anything
        // is classified, so the pause itself cannot look like a hang. The heartbeat is still
        // written, with an empty ring.
        s_ring_count = 0;
        s_last_wedge_kind = 0;
    } else if (s_ring_count >= static_cast<uint32_t>(kWindow)) {
        FreezeWindowEntry window[kWindow];
        for (int i = 0; i < kWindow; ++i) {
            // Counts back from the head, oldest first. With the head at 5, i = 0 reads slot 49 and
            // i = 19 reads slot 4, the newest. Adding kRing keeps the unsigned subtraction from
            // wrapping.
            const HeartbeatRecord &r = s_ring[(s_ring_head + kRing - kWindow + i) % kRing];
            window[i] = {r.frame, r.exc_re, r.dirty_insns, r.cur_fn, r.store_pc, r.device_work};
        }
        // The first pass leaves the diversity unknown. Only a suspected spin pays for the walk
        // through the function samples.
        kind = freeze_wedge_classify(window, kWindow, -1, diag_report_movie_recent);
        if (kind == FREEZE_KIND_SPIN) {
            // gcp_total of the oldest and the newest sample in the window bounds the profile
            // entries recorded during it. More than eight distinct functions among them turn the
            // spin verdict back into none.
            const uint64_t lo = s_ring[(s_ring_head + kRing - kWindow) % kRing].gcp_total;
            const uint64_t hi = s_ring[(s_ring_head + kRing - 1) % kRing].gcp_total;
            const int diversity = freeze_window_fn_diversity(lo, hi, guest_cycle_profile_oldest(), gcp_sample_fn);
            kind = freeze_wedge_classify(window, kWindow, diversity, diag_report_movie_recent);
        }
    }
    // The policy is not consulted while paused, so a pause does not count towards ending an
    // episode. With a fatal reason set, it approves nothing.
    if (!paused && freeze_dump_policy_observe(&s_policy, kind, g_psx_fatal_reason != nullptr)) {
        s_last_wedge_kind = kind;
        // The outcome must be recorded after each approval: it clears the pending kind and decides
        // whether the class is used up.
        freeze_dump_policy_record_result(&s_policy, freeze_dump_write(kind, s));
    }
    // Comes after the dump, so the counts in the heartbeat already include it.
    write_heartbeat(s);
}

void watchdog_main() {
    psx_thread_set_name("psx-freeze-wd");
    psx_crash_thread_prepare();
    for (;;) {
        heartbeat_step();
        // The sleep is added to the time the step took, so samples are at least about 100 ms apart
        // and further when a dump was written.
        psx_safe_sleep_ms(100);
    }
}

}  // namespace

extern "C" {

int freeze_heartbeat_start(const char *backend) {
    static std::atomic<int> s_once{0};
    // Only the first call does any work. Later ones ignore their backend name and just report
    // whether the thread is running.
    if (s_once.exchange(1)) return s_started.load();
    // Set before the thread starts, because the thread reads the name without a lock.
    if (backend && *backend) diag_format(s_backend, sizeof s_backend, "%s", backend);
    psx_thread_sampler_attach();
    psx_modules_refresh();
    // Has to happen before the thread runs, which creates temporaries for the same heartbeat name.
    psx::remove_stale_temporaries(kHeartbeatName);  // of killed runs
    try {
        std::thread(watchdog_main).detach();
        // Creating a thread can throw. Then this line is not reached, the function returns 0, and
        // later calls do not try again.
        s_started.store(1);
    } catch (...) {
    }
    return s_started.load();
}

// Takes effect at the next step of the thread and returns the state as 0 or 1.
int freeze_heartbeat_set_paused(int paused) {
    s_paused.store(paused ? 1 : 0);
    return paused ? 1 : 0;
}

int freeze_heartbeat_started(void) { return s_started.load(); }

void freeze_heartbeat_fatal_dump(const char *) {
    // the watchdog writes it: a process that never started one has no dumps
    if (!s_started.load() || s_fatal_dumped.exchange(1)) return;
    DiagMachineSample s;
    diag_report_sample(&s);
    s_last_wedge_kind = FREEZE_KIND_FATAL;
    freeze_dump_write(FREEZE_KIND_FATAL, s);
}

}  // extern "C"
