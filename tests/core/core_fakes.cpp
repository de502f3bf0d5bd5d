/*
 * Replaces the memory bus, devices, diagnostics, interpreter and path lookups around the core with
 * fakes, so that core code can be tested alone. Most fakes append to one shared log, stamped with
 * the guest clock, and answer from variables or callbacks that a test sets. Some are linked by
 * name, others are reached through rows of function pointers that the install functions register.
 * reset() has to run before each test: it empties log and memory, returns the answers to their
 * defaults and registers the rows again.
 */
#include "core_fakes.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/boot_phase.h"
#include "core/title.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "core/clock_rows.h"
#include "core/device_rows.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_fast.h"
#include "core/overlay_hooks.h"
#include "core/dma.h"
#include "core/load_accel.h"
#include "core/service_order.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "core/diag_sink.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "overlay/overlay_services.h"
#include "platform/psx_paths.h"
#include "support/temp_dir.h"

namespace fake {

// One list for all fakes, so the order of calls across different devices can be checked as well.
std::vector<Call> calls;
Device sio{"sio"}, cdrom{"cdrom"}, dma{"dma"}, timers{"timers"};
// The array is 8 MB, but the accessors below mask addresses to 2 MB, so only its first quarter is
// reached through them.
uint8_t ram[0x800000];
uint8_t scratch[0x400];
uint64_t bus_reads;
// Left empty, each of these callbacks gives way to the fixed answer in the fake that would call
// it.
std::function<int(CPUState*, uint32_t, uint32_t)> dirty_dispatch;
std::function<int(uint32_t)> text_native_ok;
std::function<int(uint32_t)> kernel_blessed;
int shadow_thread_switch_bail;
uint32_t spu_ctrl;
int card_protocol_active;
uint32_t sio_seq;
std::function<void()> vblank_tick;
std::function<void(CPUState*, uint32_t)> idle_note;
int vsync_hle_answers;

// The clock is read at the moment of the call, so charges still waiting in the batch are not in
// the stamp.
void record(const std::string& what, uint64_t a, uint64_t b) { calls.push_back({what, a, b, psx_cycle_count}); }

// Filters the log by name and keeps its order. An empty list keeps everything, and a name listed
// twice does not double its entries.
std::vector<std::string> names(const std::vector<std::string>& only)
{
    std::vector<std::string> out;
    for (const Call& c : calls) {
        bool keep = only.empty();
        for (const std::string& o : only)
            keep = keep || c.what == o;
        if (keep)
            out.push_back(c.what);
    }
    return out;
}

// A name that was never recorded gives 0, so a misspelt one looks like a device that was not
// called.
size_t count(const std::string& what)
{
    size_t n = 0;
    for (const Call& c : calls)
        n += c.what == what;
    return n;
}

// The distance from the device's own time to its event: due 50 at time 20 gives 30. An event
// already reached gives 0, and stuck_zero forces 0 whatever the due time.
uint32_t Device::to_event() const
{
    if (stuck_zero)
        return 0;
    if (due == UINT64_MAX)
        return 0xFFFFFFFFu;
    if (due <= now)
        return 0;
    const uint64_t d = due - now;
    // Far events are capped well below 0xFFFFFFFF, which is kept for no event at all.
    return d > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)d;
}

// The step is logged first, then time moves, then the callback runs, and events fire last. The
// callback thus sees the new time but not yet the events this step reaches.
void Device::advance(uint32_t n)
{
    if (log)
        record(name, n);
    now += n;
    if (on_advance)
        on_advance(n);
    // Fires every event the step passed, with its due time and not the current time. From time 0
    // with due 10 and period 10, a step of 25 fires 10 and 20 and leaves 30. Without a period the
    // due time becomes none, which ends the loop.
    while (due != UINT64_MAX && now >= due) {
        fired.push_back(due);
        due = period ? due + period : UINT64_MAX;
    }
}

// Direct access for tests, neither logged nor counted as a bus read. The mask drops the segment
// bits, wraps at 2 MB and aligns down, so 0x80004002 reaches offset 0x4000.
void ram_w32(uint32_t a, uint32_t v) { memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
uint32_t ram_r32(uint32_t a)
{
    uint32_t v;
    memcpy(&v, ram + (a & 0x1FFFFCu), 4);
    return v;
}

std::string exe_dir()
{
    // one folder per test process, removed when the process ends
    static const psxtest::TempDir dir("psx_core_test");
    return dir.str();
}

// A missing file reads as an empty string, so a test can check that no crash was written.
std::string read_crash_file()
{
    std::ifstream f(exe_dir() + "/psx_crash.txt", std::ios::binary);
    if (!f)
        return "";
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void reset()
{
    calls.clear();
    for (Device* d : {&sio, &cdrom, &dma, &timers}) {
        // The name is taken out before the device is overwritten, since it is the one field that
        // has to survive. Time, due event, callback and fired list all start afresh.
        const char* n = d->name;
        *d = Device{n};
    }
    memset(ram, 0, sizeof ram);
    memset(scratch, 0, sizeof scratch);
    bus_reads = 0;
    dirty_dispatch = nullptr;
    psx_game_started_set(0);
    text_native_ok = nullptr;
    memset(g_dirty_ram_dirty_bitmap, 0, sizeof g_dirty_ram_dirty_bitmap);
    kernel_blessed = nullptr;
    shadow_thread_switch_bail = 0;
    spu_ctrl = 0;
    card_protocol_active = 0;
    sio_seq = 0;
    vblank_tick = nullptr;
    idle_note = nullptr;
    vsync_hle_answers = 0;
    g_psx_vsync_query_func = 0;
    // Registered each time because a test may have emptied or replaced a position. Only the four
    // device positions are filled here; VBlank and the SPU have their own install function in
    // clock_fake_irq.cpp.
    install_clock_rows();
    install_device_rows();
    install_diag_row();
    install_overlay_row();
    // Removes the file an earlier test may have left, so read_crash_file() shows only what the
    // current test wrote. A missing file is no error here.
    unlink((exe_dir() + "/psx_crash.txt").c_str());
}

void set_dirty_page(uint32_t address, bool dirty)
{
    // Segment bits and RAM mirrors are folded away first, so every address of the same byte marks
    // the same page. Each bitmap word holds 32 pages: page 37 is bit 5 of word 1.
    const uint32_t page = (address & 0x1FFFFFFFu & g_psx_ram_mask) >> DIRTY_RAM_PAGE_SHIFT;
    const uint32_t bit = 1u << (page & 31u);
    uint32_t& word = g_dirty_ram_dirty_bitmap[page >> 5];
    word = dirty ? word | bit : word & ~bit;
}

} // namespace fake

using namespace fake;

namespace {

// True for the low 8 MB of a segment, whatever the top three address bits are: 0x80004000 passes,
// 0x00800000 does not.
bool is_ram(uint32_t a) { return (a & 0x1F800000u) == 0; }
// The scratchpad is 1 KB at 0x1F800000; the segment bits are dropped before the comparison.
bool is_scratch(uint32_t a)
{
    const uint32_t p = a & 0x1FFFFFFFu;
    return p >= 0x1F800000u && p < 0x1F800400u;
}
// Turns a guest address into a host pointer, or null where the fake bus has no memory. RAM repeats
// every 2 MB, so 0x80200010 and 0x80000010 give the same byte. Callers align the address first,
// which keeps a wide access inside the array.
uint8_t* host_byte(uint32_t a)
{
    if (is_ram(a))
        return ram + (a & 0x1FFFFFu);
    if (is_scratch(a))
        return scratch + (a & 0x3FFu);
    return nullptr;
}

} // namespace

// ---- memory bus ----
extern "C" {
uint8_t* const g_psx_ram = fake::ram;
// The accessors here use their own fixed 2 MB mask, so changing these two values affects
// set_dirty_page and the code under test but not where the fake bus reads and writes.
uint32_t g_psx_ram_size = 0x200000u;
uint32_t g_psx_ram_mask = 0x1FFFFFu;
uint32_t g_debug_last_store_pc;

// Reads are counted even where nothing is mapped, and such reads return a fixed pattern that
// stands out from cleared memory. An unaligned address is rounded down instead of raising an
// exception.
uint32_t psx_read_word(uint32_t a)
{
    bus_reads++;
    if (uint8_t* p = host_byte(a & ~3u)) {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    return 0xA5A5A5A5u;
}
uint16_t psx_read_half(uint32_t a)
{
    bus_reads++;
    if (uint8_t* p = host_byte(a & ~1u)) {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    return 0xA5A5u;
}
uint8_t psx_read_byte(uint32_t a)
{
    bus_reads++;
    if (uint8_t* p = host_byte(a))
        return *p;
    return 0xA5u;
}
// Charges one cycle per byte, so a word costs 4, at any address.
uint32_t memory_expansion_read_cycles(uint32_t, uint32_t bytes) { return bytes; }
// Writes outside RAM and scratchpad are dropped without a trace, and no write is counted in
// bus_reads.
void psx_write_word(uint32_t a, uint32_t v)
{
    if (uint8_t* p = host_byte(a & ~3u))
        memcpy(p, &v, 4);
}
void psx_write_half(uint32_t a, uint16_t v)
{
    if (uint8_t* p = host_byte(a & ~1u))
        memcpy(p, &v, 2);
}
void psx_write_byte(uint32_t a, uint8_t v)
{
    if (uint8_t* p = host_byte(a))
        *p = v;
}
// Logged before it is carried out, which lets a test tell the host's own writes from those made
// through the guest's store functions.
void psx_host_write_word(uint32_t a, uint32_t v)
{
    record("host_write_word", a, v);
    psx_write_word(a, v);
}
// Reads without touching bus_reads. A null out only asks whether the address is mapped, and on
// failure out keeps its old value.
int psx_peek_word(uint32_t a, uint32_t* out)
{
    if (uint8_t* p = host_byte(a & ~3u)) {
        if (out)
            memcpy(out, p, 4);
        return 1;
    }
    return 0;
}
}

void fake::install(CPUState& ctx)
{
    memset(&ctx, 0, sizeof ctx);
    ctx.read_word = psx_read_word;
    ctx.write_word = psx_write_word;
    ctx.read_half = psx_read_half;
    ctx.write_half = psx_write_half;
    ctx.read_byte = psx_read_byte;
    ctx.write_byte = psx_write_byte;
    // The memset leaves 0 here, which would name register 0 as the target of a pending load, so
    // the no-register value has to be set afterwards.
    ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
}

// ---- code-RAM tracking ----
extern "C" {
// The dirty pages the tests mark, read by the inline test as the tracker's.
uint32_t g_dirty_ram_dirty_bitmap[DIRTY_RAM_BITMAP_WORDS];
// Goes through the same inline test as the core, so both see the bitmap that set_dirty_page()
// changes.
int dirty_ram_is_dirty(uint32_t a) { return dirty_ram_is_dirty_inline(a); }
int dirty_ram_text_native_ok(uint32_t a)
{
    // Logged even when no callback is set. The default answer of 1 accepts native code everywhere.
    record("text_native_ok", a);
    return text_native_ok ? text_native_ok(a) : 1;
}
// Only the first range is logged and judged, by its start address. An empty list is treated as
// start 0, so r is not read when n is 0.
int dirty_ram_text_native_ok_ranges_from(const PsxCodeRange* r, uint32_t n, uint32_t pc)
{
    record("ranges_ok", n ? r[0].start : 0, pc);
    return text_native_ok ? text_native_ok(n ? r[0].start : 0) : 1;
}
int dirty_ram_text_native_ok_ranges(const PsxCodeRange* r, uint32_t n)
{
    return dirty_ram_text_native_ok_ranges_from(r, n, 0);
}
// every verdict counts as compared: the fake's answers change without the
// epoch seeing it, so nothing may be kept across calls
int dirty_ram_text_native_ok_ranges_noted(const PsxCodeRange* r, uint32_t n, int* compared)
{
    *compared = 1;
    return dirty_ram_text_native_ok_ranges_from(r, n, 0);
}
// never passes without a compare, for the same reason
int dirty_ram_text_native_ok_ranges_clean(const PsxCodeRange*, uint32_t) { return 0; }
// The inline epoch compares these with the record below, which never
// matches them, so every look asks the function.
uint32_t g_dirty_ram_code_gen = 1;
uint32_t g_dirty_ram_text_gen = 1;
uint32_t g_text_image_lo = 0x10000;
uint32_t g_overlay_region_floor = PSX_TITLE_OVERLAY_REGION_FLOOR;
DirtyRamNativeInputs g_dirty_ram_native_seen;
uint32_t g_dirty_ram_native_epoch_value = 1;
uint32_t dirty_ram_native_epoch(void) { return 1; }
// Every address may be dispatched unless the test sets a callback that says otherwise.
int psx_kernel_bless_dispatchable(uint32_t pc) { return kernel_blessed ? kernel_blessed(pc) : 1; }
}

// ---- devices ----
namespace {

// One clock row per fake device: the event distance, any interrupt mask.
template <Device& d>
uint32_t device_to_event()
{
    // The device is a template argument, so each instance is a plain function without parameters
    // and fits the row's function pointers, which have no place for a context.
    return d.to_event();
}
template <Device& d>
uint32_t device_to_irq(uint32_t)
{
    // The interrupt mask is ignored: the next event counts as the next interrupt.
    return d.to_event();
}
template <Device& d>
void device_advance(uint32_t n)
{
    d.advance(n);
}
template <Device& d>
PsxClockRow device_row()
{
    return {d.name, device_to_event<d>, device_to_irq<d>, nullptr, device_advance<d>};
}
// These rows read the device names while they are initialised. That works because the devices are
// defined further up in this same file and definitions in one file are initialised from top to
// bottom.
const PsxClockRow kSioRow = device_row<fake::sio>();
const PsxClockRow kCdromRow = device_row<fake::cdrom>();
const PsxClockRow kDmaRow = device_row<fake::dma>();
const PsxClockRow kTimersRow = device_row<fake::timers>();

} // namespace

void fake::install_clock_rows()
{
    // The position decides when a device is served, not the order of these calls.
    psx_clock_set_row(PSX_SERVICE_SIO, &kSioRow);
    psx_clock_set_row(PSX_SERVICE_CDROM, &kCdromRow);
    psx_clock_set_row(PSX_SERVICE_DMA, &kDmaRow);
    psx_clock_set_row(PSX_SERVICE_TIMERS, &kTimersRow);
}

extern "C" {
uint32_t sio_get_seq(void) { return sio_seq; }
int sio_card_protocol_active(void) { return card_protocol_active; }
uint32_t cdrom_cycles_to_irq(uint32_t) { return fake::cdrom.to_event(); }
int dma_cdrom_transfer_active(void) { return 0; }
int32_t g_dma_exec_depth;
uint32_t spu_ctrl_read(void) { return spu_ctrl; }
void gpu_vblank_tick(void)
{
    // Logged before the callback runs, so anything the callback records comes after this entry.
    record("vblank_tick");
    if (vblank_tick)
        vblank_tick();
}
void gpu_vblank_clear_deferred_present(void) { record("clear_deferred_present"); }
}

namespace {
void no_tick(uint32_t) {}
int no_handoff(uint32_t, uint32_t) { return 0; }
int impure_read(uint32_t) { return 0; }
// Filled by position. The sequence number and the card state answer from the variables a test can
// set; the other entries do nothing or return 0.
const PsxSerialRow kSerialRow = {no_tick, no_handoff, sio_get_seq, sio_card_protocol_active, impure_read};
const PsxSpuRow kSpuRow = {spu_ctrl_read};
void nothing() {}
void nothing_at(uint32_t) {}
void nothing_at2(uint32_t, uint32_t) {}
void nothing_rank(int32_t) {}
// Just the first two entries leave a mark in the log. The rest exist so that calls through the row
// have something to reach, apart from the last, which is null.
const PsxGpuRow kGpuRow = {gpu_vblank_tick, gpu_vblank_clear_deferred_present, nothing, nothing, nothing_at,
                           nothing_at2,     nothing_at2,                       nothing_at2, nothing_rank,
                           nullptr};
} // namespace

void fake::install_device_rows()
{
    psx_set_serial_row(&kSerialRow);
    psx_set_spu_row(&kSpuRow);
    psx_set_gpu_row(&kGpuRow);
}

// ---- diagnostics ----
extern "C" {
void fntrace_record(CPUState*, uint32_t pc) { record("fntrace", pc); }
void psx_segment_miss_record_kind(uint32_t pc, uint32_t canonical, uint32_t, uint32_t, uint32_t, uint32_t kind)
{
    // Packs two values into one: kind in the upper 32 bits, canonical address in the lower. Kind 2
    // with 0x4000 gives 0x200004000. The cast has to come before the shift, since shifting a
    // 32-bit value by 32 is undefined.
    record("segment_miss", pc, ((uint64_t)kind << 32) | canonical);
}
void psx_unknown_dispatch_record(uint32_t pc, uint32_t key, uint32_t, uint32_t, uint32_t)
{
    record("unknown_record", pc, key);
}
uint64_t crash_trace_dispatch_seq_get(void) { return 0; }
uint32_t crash_trace_dispatch_ring_get(uint64_t) { return 0; }
void psx_crash_trace_dump(const char* reason, const char*) { record(std::string("crash_dump:") + reason); }
// Leaves the caller by an exception, so the code after the call does not run and a test can catch
// the message while the process lives on.
void psx_fatal_halt(const char* message) { throw Fatal{message}; }
void debug_server_poll(void) {}
void debug_server_trace_dispatch(uint32_t) {}
void debug_server_log_thread_event(int kind, CPUState*, uint32_t cur, uint32_t target)
{
    // The current thread goes in the upper half of the second value, the target in the lower.
    record("thread_event", (uint64_t)kind, ((uint64_t)cur << 32) | target);
}
// Only the kind is kept; the variable arguments are never read.
void debug_server_log_restore_event(int kind, ...) { record("restore_event", (uint64_t)kind); }
void device_trace_note(uint32_t, uint32_t) {}
int event_ring_record(uint32_t kind, uint32_t detail)
{
    record("event", kind, detail);
    return 1;
}
int event_ring_record_aux(uint32_t kind, uint32_t detail, uint32_t)
{
    // Uses the same log name as the plain variant and drops the third argument, so the two calls
    // look alike in the log.
    record("event", kind, detail);
    return 1;
}
void starvation_watchdog_check(void) { record("watchdog"); }
void starvation_ring_pc_sample(void) { record("pc_sample"); }
int parity_trace_is_armed(void) { return 0; }
void parity_trace_record(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, parity_read_word_fn, void*) {}
}

void fake::install_diag_row()
{
    // Built once and static, because the registration is given its address and the row must
    // outlive this call. It starts as a copy of the neutral hooks, so any entry not replaced below
    // keeps its neutral behaviour instead of being null.
    static PsxDiagHooks row = [] {
        PsxDiagHooks r = *psx_diag_hooks_neutral();
        r.fntrace_record = fntrace_record;
        r.psx_segment_miss_record_kind = psx_segment_miss_record_kind;
        r.psx_unknown_dispatch_record = psx_unknown_dispatch_record;
        r.crash_trace_dispatch_seq_get = crash_trace_dispatch_seq_get;
        r.crash_trace_dispatch_ring_get = crash_trace_dispatch_ring_get;
        r.psx_crash_trace_dump = psx_crash_trace_dump;
        r.psx_fatal_halt = psx_fatal_halt;
        r.debug_server_poll = debug_server_poll;
        r.debug_server_trace_dispatch = debug_server_trace_dispatch;
        r.debug_server_log_thread_event = debug_server_log_thread_event;
        r.debug_server_log_restore_event = debug_server_log_restore_event;
        r.device_trace_note = device_trace_note;
        r.event_ring_record = event_ring_record;
        r.event_ring_record_aux = event_ring_record_aux;
        r.starvation_watchdog_check = starvation_watchdog_check;
        r.starvation_ring_pc_sample = starvation_ring_pc_sample;
        r.parity_trace_is_armed = parity_trace_is_armed;
        r.parity_trace_record = parity_trace_record;
        return r;
    }();
    psx_diag_hooks_set(&row);
}

// ---- interpreter and overlays ----
extern "C" {
int32_t interp_dispatch(CPUState* ctx, uint32_t pc, uint32_t stop)
{
    // The call is logged before the test's callback runs. Without a callback the result is 0.
    record("dirty_dispatch", pc, stop);
    return dirty_dispatch ? dirty_dispatch(ctx, pc, stop) : 0;
}
void ls_note_exception_entry(void) {}
void overlay_loader_shadow_escape_fixup(uint64_t, int32_t) {}
void overlay_loader_shadow_scheduler_escape_fixup(void) {}
int32_t overlay_loader_shadow_native_thread_switch_bail(void) { return shadow_thread_switch_bail; }
void interp_ld_delay_discard(void) { record("ld_delay_discard"); }
void interp_irq_ambient_resync_after_restore(void) { record("ambient_resync"); }
}

void fake::install_overlay_row()
{
    // Static for the same reason as the diagnostics row, and also laid over the neutral hooks, so
    // a new hook needs a line here only if a test has to see or steer it.
    static PsxOverlayHooks row = [] {
        PsxOverlayHooks r = *psx_overlay_hooks_neutral();
        r.interp_dispatch = interp_dispatch;
        r.ls_note_exception_entry = ls_note_exception_entry;
        r.overlay_loader_shadow_escape_fixup = overlay_loader_shadow_escape_fixup;
        r.overlay_loader_shadow_scheduler_escape_fixup = overlay_loader_shadow_scheduler_escape_fixup;
        r.overlay_loader_shadow_native_thread_switch_bail = overlay_loader_shadow_native_thread_switch_bail;
        r.interp_ld_delay_discard = interp_ld_delay_discard;
        r.interp_irq_ambient_resync_after_restore = interp_irq_ambient_resync_after_restore;
        return r;
    }();
    psx_overlay_hooks_set(&row);
}

// ---- paths ----
const std::string& psx_exe_dir()
{
    // The function returns a reference while exe_dir() returns a value, so a copy has to be kept
    // for the life of the process.
    static const std::string d = fake::exe_dir();
    return d;
}
std::string psx_exe_relative(const std::string& name) { return fake::exe_dir() + "/" + name; }

// ---- idle skip and guest cycle scale, BIOS high-level emulation, VSync-query
// acceleration (present once their units are in the tree) ----
#include "core/psx_idle_skip.h"
extern "C" {
// reset() does not touch these two, so a test that changes one has to put it back itself.
int32_t g_idle_skip_enabled;
uint32_t g_idle_skip_watch;
int psx_idle_skip_is_enabled(void) { return g_idle_skip_enabled; }
void psx_idle_note_check(CPUState* ctx, uint32_t pc)
{
    record("idle_note", pc);
    if (fake::idle_note)
        fake::idle_note(ctx, pc);
}
void psx_idle_skip_forget(void) { record("idle_forget"); }
void psx_idle_skip_service_sample(uint64_t) { record("idle_service_sample"); }
void psx_guest_cycle_scale_vblank(void) { record("cycle_scale_vblank"); }
void psx_guest_cycle_scale_snapshot(PsxCycleScaleSnapshot* rec)
{
    // Only the fraction comes from live state; the other two fields are fixed at 1. A null record
    // is ignored.
    if (rec)
        *rec = PsxCycleScaleSnapshot{g_psx_gcs_frac, 1, 1};
}
void psx_guest_cycle_scale_restore(const PsxCycleScaleSnapshot* rec)
{
    // Logs the values and writes nothing back, so after a frozen window a test sees that the
    // restore was asked for but the scale itself is unchanged.
    if (rec)
        record("cycle_scale_restore", rec->frac, rec->mod_gate_open);
}
}
#include "core/bios_hle.h"
extern "C" psx_dispatch_stage_fn psx_bios_hle_configure(int call_hle, int boot_skip)
{
    // Logs both choices and returns null, so a caller that installs the result ends up with no
    // hook.
    record("hle_configure", (uint64_t)call_hle, (uint64_t)boot_skip);
    return nullptr;
}
#include "core/load_accel.h"
uint32_t g_psx_vsync_query_func;
extern "C" int psx_vsync_query_hle_try(CPUState* ctx, uint32_t pc)
{
    // Every attempt is logged, also the refused ones, which return 0 and leave the CPU state
    // alone.
    record("vsync_hle_try", pc);
    if (!fake::vsync_hle_answers)
        return 0;
    // An accepted query behaves like a function that returned at once: execution goes on at the
    // caller's ra. No result register is written, so v0 keeps its earlier value.
    ctx->pc = ctx->gpr[31];
    return 1;
}
