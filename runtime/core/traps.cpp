// Traps of translated code: BREAK, arithmetic overflow, unaligned access and
// a dispatch target without host code. Each is a fatal diagnostic that
// replaces "psx_crash.txt" with its report and halts; only the unknown
// dispatch first decodes well-known jump stubs and can be told to survive.
// Also the bail ledger of the dispatch loop and the return-address tripwire.
#include "core/traps.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "psx_memory.h"
#include "config/psx_switches.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "core/diag_sink.h"
#include "core/exec_state.h"
#include "core/overlay_hooks.h"
#include "core/title.h"
#include "platform/psx_files.h"
#include "platform/psx_paths.h"

extern "C" {
// The g_bail_first_* values are filled together by the first psx_bail_record call and stay as they
// are on later calls, so they describe where the trouble began, not the latest bail.
uint32_t g_bail_first_wild_pc;
uint32_t g_bail_first_site_ra;
uint32_t g_bail_first_frame;
uint32_t g_bail_first_in_exc;
// Nonzero once psx_ra_tripwire has fired. While it is set, the tripwire returns early and the
// other g_ra_tw_* values keep the first hit.
uint32_t g_ra_tw_latched;
uint32_t g_ra_tw_site;
uint32_t g_ra_tw_prev_ra;
uint32_t g_ra_tw_pc;
uint32_t g_ra_tw_frame;
uint32_t g_ra_tw_in_exc;
uint32_t g_ra_tw_sp;
}

namespace {

uint32_t g_bail_first_site_sp;
uint32_t g_bail_first_guest_sp;

// One distinct (site, pc) pair. sp, ra and frame are those of the pair's first bail; later hits
// change only the count.
struct BailEntry {
    uint32_t site, pc, sp, ra;
    uint64_t count;
    uint32_t frame;
    uint8_t used;
};
constexpr uint32_t kLedgerSize = 1024;
constexpr uint32_t kLedgerProbes = 16;
// Open-addressed hash table. Entries are never removed, so the first unused slot on a probe path
// proves that the pair is not stored yet.
BailEntry s_bail_ledger[kLedgerSize];
uint32_t s_bail_unique;
int s_bail_first_latched;

// Unset, empty or not starting with "0": halt on an unresolved target.
int fail_fast_unknown_dispatch() { return (int)psx_switch(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH); }

// Appends to a bounded report buffer; output past the end is cut.
struct Report {
    // buf must hold a terminated string from the start, because report_add may write nothing;
    // callers set buf[0] to 0. len excludes the terminator and stays below cap.
    char* buf;
    size_t cap;
    size_t len;
};

void report_add(Report* r, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void report_add(Report* r, const char* fmt, ...)
{
    if (r->len + 1 >= r->cap)
        return;
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(r->buf + r->len, r->cap - r->len, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted, not what fitted. With cap 1024 and len 1000, a
    // 40-character piece is cut and len becomes 1023, after which each further call returns at the
    // first test.
    if (n > 0)
        r->len = (r->len + (size_t)n < r->cap) ? r->len + (size_t)n : r->cap - 1;
}

int32_t sext16(uint32_t w) { return (int32_t)(int16_t)(w & 0xFFFFu); }
uint32_t op_of(uint32_t w) { return w >> 26; }
uint32_t rs_of(uint32_t w) { return (w >> 21) & 31u; }
uint32_t rt_of(uint32_t w) { return (w >> 16) & 31u; }
uint32_t rd_of(uint32_t w) { return (w >> 11) & 31u; }
uint32_t funct_of(uint32_t w) { return w & 0x3Fu; }
// Tests only the opcode, function and rs fields; the bits between them are ignored.
bool is_jr(uint32_t w, uint32_t r) { return op_of(w) == 0 && funct_of(w) == 8 && rs_of(w) == r; }

// Well-known jump stubs at a target without host code; 1 with ctx->pc set.
int resolve_stub(CPUState* ctx, uint32_t pc)
{
    // Decodes guest instructions, not host code, so the words come through the context's reader.
    // The opcode tests exclude each other, and a pattern that doesn't match leaves ctx untouched.
    const uint32_t w0 = ctx->read_word(pc);
    const uint32_t w1 = ctx->read_word(pc + 4);
    const uint32_t w2 = ctx->read_word(pc + 8);

    if (op_of(w0) == 2) { // j target
        // The jump field holds a word index within the current 256 MB region. 0x08004000 at
        // 0x80001000 gives 0x00010000 from the field and 0x80000000 from pc, so 0x80010000.
        ctx->pc = ((w0 << 2) & 0x0FFFFFFCu) | (pc & 0xF0000000u);
        return 1;
    }
    if (op_of(w0) == 9 && rs_of(w0) == 0 && is_jr(w1, rt_of(w0))) { // addiu r, zero, imm; jr r
        // The word behind the jr is its delay slot and would run before the target does. Stubs of
        // this shape can load a function number there, so the write must be applied or the target
        // would see a stale register. Register 0 is hardwired to zero and is skipped.
        if (op_of(w2) == 9 && rs_of(w2) == 0) {
            const uint32_t r2 = rt_of(w2);
            if (r2 != 0)
                ctx->gpr[r2] = (uint32_t)sext16(w2);
        }
        // Taken from the first word, not from the register file, so a delay slot that reloads the
        // same register cannot change the target. 0x240A00A0 gives 0xA0.
        ctx->pc = (uint32_t)sext16(w0);
        return 1;
    }
    if (op_of(w0) == 15) { // lui r, hi
        const uint32_t r = rt_of(w0);
        uint32_t base = 0;
        bool have = false;
        // addiu sign-extends its low half and ori does not, so the two need separate sums. With hi
        // 0x8006 and lo 0x8F00, addiu gives 0x80058F00 and ori gives 0x80068F00.
        if (op_of(w1) == 9 && rs_of(w1) == r && rt_of(w1) == r) {
            base = ((w0 & 0xFFFFu) << 16) + (uint32_t)sext16(w1);
            have = true;
        } else if (op_of(w1) == 13 && rs_of(w1) == r && rt_of(w1) == r) {
            base = ((w0 & 0xFFFFu) << 16) | (w1 & 0xFFFFu);
            have = true;
        }
        if (have) {
            if (is_jr(w2, r)) {
                ctx->pc = base;
                return 1;
            }
            // sll x, i, 2 / add(u) r, r, x / lw r, off(r) / jr r: a jump table
            const uint32_t w3 = ctx->read_word(pc + 12);
            const uint32_t w4 = ctx->read_word(pc + 16);
            uint32_t w5 = ctx->read_word(pc + 20);
            // A lw result is not available to the next instruction on this CPU, so a nop may stand
            // between the lw and the jr; one is skipped.
            if (w5 == 0)
                w5 = ctx->read_word(pc + 24);
            const bool sll = op_of(w2) == 0 && funct_of(w2) == 0 && ((w2 >> 6) & 31u) == 2 && rs_of(w2) == 0;
            const uint32_t x = rd_of(w2), i = rt_of(w2);
            // The add may name its two sources in either order, but its result must land in r,
            // which the lw and the jr then use.
            const bool add = op_of(w3) == 0 && (funct_of(w3) == 0x20 || funct_of(w3) == 0x21) && rd_of(w3) == r &&
                             ((rs_of(w3) == r && rt_of(w3) == x) || (rs_of(w3) == x && rt_of(w3) == r));
            const bool lw = op_of(w4) == 0x23 && rs_of(w4) == r && rt_of(w4) == r;
            if (sll && add && lw && is_jr(w5, r)) {
                // The index is read from the live register, since the stub itself has not run.
                // Base 0x80010000, offset 0x10 and index 3 read the target from 0x8001001C.
                const uint32_t slot = base + (uint32_t)sext16(w4) + 4u * ctx->gpr[i];
                ctx->pc = ctx->read_word(slot);
                return 1;
            }
        }
    }
    if (op_of(w0) == 0 && funct_of(w0) == 8) { // jr r
        ctx->pc = ctx->gpr[rs_of(w0)];
        return 1;
    }
    return 0;
}

void ram_scan(Report* r, uint32_t value)
{
    report_add(r, "\n  RAM scan for 0x%08X:\n", value);
    const uint8_t* ram = g_psx_ram;
    const uint32_t size = g_psx_ram_size;
    int found = 0;
    // Looks at word-aligned offsets only and stops after 16 hits, which bounds the report. A null
    // RAM pointer skips the loop and ends in the not-found line.
    for (uint32_t off = 0; ram && off + 4 <= size && found < 16; off += 4) {
        uint32_t w;
        memcpy(&w, ram + off, 4);
        if (w == value) {
            report_add(r, "    RAM[0x%08X] = 0x%08X\n", 0x80000000u | off, w);
            found++;
        }
    }
    if (!found)
        report_add(r, "    (not found in live PSX RAM)\n");
}

// Declared noreturn, so trap_crash must not come back: the caller has no path after this call.
[[noreturn]] void misaligned_report(CPUState* ctx, uint32_t pc, uint32_t key)
{
    static char buf[16384];
    Report r = {buf, sizeof buf, 0};
    buf[0] = 0;
    report_add(&r,
               "DISPATCH FATAL: misaligned target 0x%08X\n  aligned form: 0x%08X\n  physical:     0x%08X\n"
               "  cpu->pc:      0x%08X\n  $ra:          0x%08X\n  $t9:          0x%08X\n"
               "  $v0:          0x%08X\n  $a0:          0x%08X\n  $a1:          0x%08X\n"
               "  $a2:          0x%08X\n  $a3:          0x%08X\n  COP0_EPC:     0x%08X\n"
               "  COP0_SR:      0x%08X\n  COP0_Cause:   0x%08X\n",
               pc, pc & ~3u, key, ctx->pc, ctx->gpr[31], ctx->gpr[25], ctx->gpr[2], ctx->gpr[4], ctx->gpr[5],
               ctx->gpr[6], ctx->gpr[7], ctx->cop0[PSX_COP0_EPC], ctx->cop0[PSX_COP0_SR],
               ctx->cop0[PSX_COP0_CAUSE]);
    const uint64_t seq = g_psx_diag->crash_trace_dispatch_seq_get();
    // At most the last 32 dispatches, oldest first: with seq 100 the loop asks for 68 to 99, and
    // with seq 5 for 0 to 4.
    const uint32_t n = seq < 32 ? (uint32_t)seq : 32u;
    report_add(&r, "\n  dispatch_tail (last %d of %llu):\n", (int)n, (unsigned long long)seq);
    for (uint32_t i = 0; i < n; i++)
        report_add(&r, "    [%3d] 0x%08X\n", (int)i, g_psx_diag->crash_trace_dispatch_ring_get(seq - n + i));
    ram_scan(&r, pc);
    ram_scan(&r, pc & ~3u);
    fputs(buf, stderr);
    trap_crash(buf);
}

} // namespace

extern "C" {

void trap_crash(const char* message)
{
    {
        // The inner block destroys the string before the halt, and the file is written first
        // because nothing after the halt can be relied on to run. A null message gives an empty
        // report.
        std::string text(message ? message : "");
        text += '\n';
        psx::atomic_write_file(psx_exe_relative("psx_crash.txt"), text);
    }
    psx_diag_fatal_halt(message ? message : "");
}

void psx_break(CPUState* ctx, uint32_t code, uint32_t pc)
{
    char msg[96];
    snprintf(msg, sizeof msg, "BREAK @ PC=0x%08X, code=0x%05X", pc, code & 0xFFFFFu);
    trap_crash(msg);
}

void psx_arith_overflow(CPUState* ctx)
{
    char msg[64];
    snprintf(msg, sizeof msg, "OVERFLOW @ PC=0x%08X", ctx->pc);
    trap_crash(msg);
}

void psx_unaligned_access(CPUState* ctx, uint32_t address, uint32_t pc)
{
    char buf[1024];
    Report r = {buf, sizeof buf, 0};
    buf[0] = 0;
    report_add(&r,
               "ADEL: addr=0x%08X PC=0x%08X ra=0x%08X v0=0x%08X a0=0x%08X t9=0x%08X (hit #%d)\n"
               "  Callback table at 0x%08X:",
               address, pc, ctx->gpr[31], ctx->gpr[2], ctx->gpr[4], ctx->gpr[25], 1, PSX_TITLE_CALLBACK_TABLE);
    // Eleven words from 0x800DFEE0 end at 0x800DFF08; the mask word printed next sits directly
    // behind them at 0x800DFF0C.
    for (uint32_t i = 0; i < PSX_TITLE_CALLBACK_COUNT; i++)
        report_add(&r, " [%d]=0x%08X", (int)i, ctx->read_word(PSX_TITLE_CALLBACK_TABLE + 4 * i));
    report_add(&r, "\n  Mask=0x%08X s0=0x%08X s1=0x%08X s2=0x%08X", ctx->read_word(PSX_TITLE_CALLBACK_MASK), ctx->gpr[16],
               ctx->gpr[17], ctx->gpr[18]);
    trap_crash(buf);
}

uint32_t psx_fetch_address_error(CPUState* ctx, uint32_t pc)
{
    // Without a handler the function returns 0 and leaves COP0 alone, so the caller can tell that
    // no exception was entered. Otherwise BadVaddr is set first, ready for the handler to read.
    if (!psx_exception_handler_present(ctx))
        return 0;
    ctx->cop0[PSX_COP0_BADVADDR] = pc;
    return psx_exception_enter(ctx, PSX_EXC_ADEL, pc, 0, 0, 0);
}

void psx_unknown_dispatch(CPUState* ctx, uint32_t pc, uint32_t key)
{
    // Each path that returns leaves the next guest target in ctx->pc, or 0 when there is none.
    // Reason 4 marks a zero that came from a null target or from an unresolved one that was
    // survived.
    if (pc == 0) {
        g_pc0_reason = 4;
        ctx->pc = 0;
        return;
    }
    if (pc == PSX_EXC_SENTINEL_PC) {
        // The sentinel inside an exception means the handler has finished, so control unwinds
        // there. Outside one, a recorded resume address takes over; without it the stub decoder
        // still gets its try, unless the key is 0xE10.
        if (psx_get_in_exception()) {
            ctx->pc = 0;
            psx_exception_longjmp();
        }
        g_sentinel_reach_traps++;
        g_sentinel_reach_async = g_async_rfe_resume_pc;
        if (g_async_rfe_resume_pc != 0) {
            g_async_rfe_fire_count++;
            ctx->pc = g_async_rfe_resume_pc;
            return;
        }
        if (key == 0xE10u) {
            ctx->pc = 0;
            return;
        }
    } else {
        // A kernel-window address with no usable row: an empty routine.
        if (key == 0xE10u) {
            ctx->pc = 0;
            return;
        }
        // Must come before resolve_stub, which reads instruction words at pc and expects them
        // aligned.
        if (pc & 3u)
            misaligned_report(ctx, pc, key);
    }

    if (resolve_stub(ctx, pc))
        return;

    // Recorded before the switch is tested, so the halting and the surviving setting both leave a
    // trace.
    g_psx_diag->psx_unknown_dispatch_record(pc, key, ctx->gpr[31], ctx->gpr[4], ctx->gpr[5]);
    if (fail_fast_unknown_dispatch()) {
        g_psx_diag->psx_crash_trace_dump("fail_fast_unknown_dispatch", nullptr);
        char msg[512];
        snprintf(msg, sizeof msg,
                 "FAIL-FAST unknown dispatch: addr=0x%08X phys=0x%08X ra=0x%08X a0=0x%08X a1=0x%08X \xE2\x80\x94 see "
                 "psx_last_run_report.json\n(deduzoiler discovery gap: if addr is BIOS ROM, seed it \xE2\x80\x94 "
                 "deduzoiler/seeds/ \xE2\x80\x94 and regen; PSX_FAIL_FAST_UNKNOWN_DISPATCH=0 to survive-and-log "
                 "instead)\n",
                 pc, key, ctx->gpr[31], ctx->gpr[4], ctx->gpr[5]);
        trap_crash(msg);
    }
    g_pc0_reason = 4;
    ctx->pc = 0;
}

void psx_bail_record(uint32_t site, uint32_t sp, uint32_t pc, uint32_t ra)
{
    if (!s_bail_first_latched) {
        s_bail_first_latched = 1;
        g_bail_first_wild_pc = pc;
        g_bail_first_site_ra = site;
        g_bail_first_site_sp = sp;
        g_bail_first_guest_sp = ra;
        g_bail_first_frame = (uint32_t)s_frame_count;
        g_bail_first_in_exc = (uint32_t)psx_get_in_exception();
    }
    // The mask keeps the hash and each probe inside the table. A home of 1020 tries 1020 to 1023,
    // then 0 to 11.
    const uint32_t home = ((pc * (uint32_t)-457) ^ (site * 433u)) & (kLedgerSize - 1);
    for (uint32_t k = 0; k < kLedgerProbes; k++) {
        BailEntry& e = s_bail_ledger[(home + k) & (kLedgerSize - 1)];
        if (e.used && e.site == site && e.pc == pc) {
            e.count++;
            return;
        }
        if (!e.used) {
            e = BailEntry{site, pc, sp, ra, 1, (uint32_t)s_frame_count, 1};
            s_bail_unique++;
            return;
        }
    }
    // All sixteen slots belong to other pairs. Nothing is evicted and s_bail_unique stays put; the
    // hit goes to the home entry, so the counts still add up to the number of calls.
    s_bail_ledger[home].count++;
}

void psx_bail_ledger_top(uint32_t* site, uint32_t* pc, uint32_t* sp, uint32_t* ra, uint64_t* count,
                         uint32_t* unique)
{
    const BailEntry* best = nullptr;
    for (uint32_t i = 0; i < kLedgerSize; i++) {
        const BailEntry& e = s_bail_ledger[i];
        // The strict comparison gives ties to the lowest slot. An empty ledger reports zeros, and
        // each output may be null.
        if (e.used && (!best || e.count > best->count))
            best = &e;
    }
    if (site) *site = best ? best->site : 0;
    if (pc) *pc = best ? best->pc : 0;
    if (sp) *sp = best ? best->sp : 0;
    if (ra) *ra = best ? best->ra : 0;
    if (count) *count = best ? best->count : 0;
    if (unique) *unique = s_bail_unique;
}

void psx_ra_tripwire(CPUState* ctx, uint32_t previous_ra, uint32_t pc, uint32_t site)
{
    // Fires on the change of $ra to 1, not on its presence: a previous value of 1 means the change
    // happened earlier, at some other site.
    if (g_ra_tw_latched || ctx->gpr[31] != 1 || previous_ra == 1)
        return;
    g_ra_tw_latched = 1;
    g_ra_tw_site = site;
    g_ra_tw_prev_ra = previous_ra;
    g_ra_tw_pc = pc;
    g_ra_tw_frame = (uint32_t)s_frame_count;
    g_ra_tw_in_exc = (uint32_t)psx_get_in_exception();
    g_ra_tw_sp = ctx->gpr[29];
}

uint32_t traps_parity_rw(CPUState* ctx, uint32_t address) { return ctx->read_word(address); }

} // extern "C"
