// Stand-in runtime for the code generator's tests (see cg_mock_runtime.h).
#include "cg_mock_runtime.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "psx_timing.h"
#include "psx_memory.h"
#include "devices/gte/gte.h"
#include "interp/precise_slice.h"

// Backs translated guest code with 2 MiB of plain RAM and stub services that mostly just append an
// event to a shared trace. A test calls cg_mock_reset first, which loads an EXE into RAM and
// points the context's accessors at it. cg_mock_call or cg_mock_run then looks up each guest PC in
// the registered table, runs its host function and goes on from the PC that function leaves. The
// trace then shows the order of the calls and the state at each one.
std::vector<CgEvent> g_cg_trace;
bool g_cg_native_ok = true;
uint32_t g_cg_syscall_result = 0;

static uint8_t s_ram[0x200000];
static const psx_game_table* s_table;
// Set by cg_mock_reset and not owned: that context must outlive every later recorded call, because
// rec reads ra and pc through it.
static CPUState* s_ctx;

extern "C" {
int32_t g_psx_cyc_bb_defer;
uint32_t g_psx_last_fn_entry;
uint32_t g_psx_call_gen; // the chain's hand-over, which every entry clears
uint32_t g_debug_last_store_pc;
int32_t g_psx_precise_slice;
uint32_t g_psx_cps_mode;
}

// Copies the globals and registers at the moment of the call, so a caller that changes state must
// do so before or after rec according to which value the event should show. Before the first reset
// there is no context, and ra and pc stay 0.
static void rec(const char* what, uint32_t a = 0, uint32_t b = 0)
{
    CgEvent e;
    e.what = what;
    e.a = a;
    e.b = b;
    e.last_fn_entry = g_psx_last_fn_entry;
    e.defer = g_psx_cyc_bb_defer;
    e.store_pc = g_debug_last_store_pc;
    if (s_ctx) {
        e.ra = s_ctx->gpr[31];
        e.pc = s_ctx->pc;
    }
    g_cg_trace.push_back(e);
}

// The mask drops the segment bits and aligns down: 0x80010006 and 0x00010004 both read the word at
// offset 0x10004.
static uint32_t ram_word(uint32_t a)
{
    uint32_t v;
    std::memcpy(&v, &s_ram[a & 0x1FFFFC], 4);
    return v;
}

extern "C" {
void cg_mock_step(CPUState*, uint32_t mask) { rec("step", mask); }
// Any name other than "load_word" is read as a zero-extended halfword; sign extension is left to
// the caller.
uint32_t cg_mock_load(CPUState*, const char* what, uint32_t a, uint32_t dest, uint32_t mask)
{
    rec(what, a, mask);
    if (std::strcmp(what, "load_word") == 0)
        return ram_word(a);
    uint16_t h;
    std::memcpy(&h, &s_ram[a & 0x1FFFFE], 2);
    return h;
}
void cg_mock_flush(void) { rec("flush"); }
void cg_mock_defer_end(void)
{
    // Lowered before the event is recorded, so "epilogue" shows the remaining depth; it does not
    // go below 0.
    if (g_psx_cyc_bb_defer > 0)
        g_psx_cyc_bb_defer--;
    rec("epilogue");
}

void psx_icache_fetch(CPUState*, uint32_t pc) { rec("fetch", pc); }
void psx_check_interrupts_at(CPUState*, uint32_t pc) { rec("check", pc); }
int psx_game_text_native_ok(uint32_t pc)
{
    rec("native_ok", pc);
    return g_cg_native_ok && cg_mock_row(pc) != nullptr;
}
int32_t psx_slice_block_impl(CPUState*, uint32_t pc, uint32_t n, int32_t force)
{
    rec("slice", pc, n);
    return 0;
}
uint8_t psx_cyc_load_byte(CPUState*, uint32_t a, uint32_t dest, uint32_t mask)
{
    rec("load_byte", a, mask);
    return s_ram[a & 0x1FFFFF];
}
uint32_t psx_cyc_lwc2_read(CPUState*, uint32_t a) { rec("lwc2_read", a); return ram_word(a); }
void psx_muldiv_set(CPUState*, uint32_t latency) { rec("muldiv_set", latency); }
// The signed and unsigned results are distinct (7, 9 and 11), so a latency handed to
// psx_muldiv_set shows in the trace which case supplied it.
uint32_t psx_mult_latency_s(int32_t v) { return v < 0 ? 7 : 9; }
uint32_t psx_mult_latency_u(uint32_t v) { return 11; }
void psx_muldiv_stall(CPUState*) { rec("muldiv_stall"); }
void psx_gte_stall(CPUState*) { rec("gte_stall"); }
void psx_gte_read(CPUState*, uint32_t dest) { rec("gte_read", dest); }
void gte_execute(CPUState*, uint32_t command) { rec("gte_execute", command); }
uint32_t gte_read_data(CPUState* c, uint32_t r) { return c->gte_data[r]; }
void gte_write_data(CPUState* c, uint32_t r, uint32_t v) { c->gte_data[r] = v; }
uint32_t gte_read_ctrl(CPUState* c, uint32_t r) { return c->gte_ctrl[r]; }
void gte_write_ctrl(CPUState* c, uint32_t r, uint32_t v) { c->gte_ctrl[r] = v; }
void gte_precision_store_word(uint32_t a, uint32_t r) { rec("gte_precision_store", a, r); }
// as the runtime's: the handler's run ends with pc 0
uint32_t psx_syscall(CPUState* c, uint32_t code) { rec("syscall", code); c->pc = 0; return g_cg_syscall_result; }
// Records no event itself: the accessor it calls leaves a write_byte or write_half event. Widths
// other than 1 are stored as a halfword.
void psx_io_store_narrow(CPUState* c, uint32_t a, uint32_t v, uint32_t w)
{
    if (w == 1)
        c->write_byte(a, uint8_t(v));
    else
        c->write_half(a, uint16_t(v));
}
uint32_t psx_syscall_in_slot(CPUState* c, uint32_t code, uint32_t next)
{
    rec("syscall_in_slot", code, next);
    c->pc = 0;
    return g_cg_syscall_result;
}
uint32_t psx_reserved_instruction(CPUState*, uint32_t pc, uint32_t in_slot, uint32_t next)
{
    // The second value is the continuation address only in a delay slot, otherwise 0;
    // psx_exception_enter records the faulting pc there instead.
    rec("reserved_instruction", pc, in_slot ? next : 0u);
    return 0x80000080u;
}
uint32_t psx_exception_enter(CPUState*, uint32_t code, uint32_t pc, uint32_t in_slot, uint32_t next, uint32_t)
{
    rec("exception", code, in_slot ? next : pc);
    return 0x80000080u;
}
uint32_t psx_coprocessor_absent(CPUState*, uint32_t pc, uint32_t cop, uint32_t, uint32_t)
{
    rec("coprocessor_absent", pc, cop);
    return 0;
}
void psx_break(CPUState*, uint32_t code, uint32_t pc) { rec("break", code, pc); }
void psx_unknown_dispatch(CPUState*, uint32_t pc, uint32_t key) { rec("unknown_dispatch", pc, key); }
uint32_t psx_rfe_mark_escape(void) { rec("rfe_escape"); return 0; }
// Keeps only the pointer, so the table must stay alive. cg_mock_reset leaves the registration in
// place.
void psx_game_table_register(const psx_game_table* t) { s_table = t; }
}

// Reads through the accessors leave no event, while writes are recorded just before RAM changes.
static uint32_t rd_word(uint32_t a) { return ram_word(a); }
static void wr_word(uint32_t a, uint32_t v)
{
    rec("write_word", a, v);
    std::memcpy(&s_ram[a & 0x1FFFFC], &v, 4);
}
static uint16_t rd_half(uint32_t a)
{
    uint16_t h;
    std::memcpy(&h, &s_ram[a & 0x1FFFFE], 2);
    return h;
}
static void wr_half(uint32_t a, uint16_t v)
{
    rec("write_half", a, v);
    std::memcpy(&s_ram[a & 0x1FFFFE], &v, 2);
}
static uint8_t rd_byte(uint32_t a) { return s_ram[a & 0x1FFFFF]; }
static void wr_byte(uint32_t a, uint8_t v)
{
    rec("write_byte", a, v);
    s_ram[a & 0x1FFFFF] = v;
}

uint8_t* cg_mock_ram() { return s_ram; }
const psx_game_table* cg_mock_table() { return s_table; }

void cg_mock_reset(CPUState& ctx, const std::string& exe_path)
{
    std::memset(s_ram, 0, sizeof s_ram);
    std::memset(&ctx, 0, sizeof ctx);
    // Must follow the memset, since the "no pending load" marker and the accessors would otherwise
    // be wiped.
    ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
    ctx.read_word = rd_word;
    ctx.write_word = wr_word;
    ctx.read_half = rd_half;
    ctx.write_half = wr_half;
    ctx.read_byte = rd_byte;
    ctx.write_byte = wr_byte;
    ctx.gpr[29] = 0x1FFF00;
    s_ctx = &ctx;
    std::ifstream f(exe_path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
    // The first 2048 bytes are the EXE header. An unreadable file gives an empty vector, and RAM
    // then stays zero.
    if (file.size() > 2048) {
        uint32_t taddr, tsize;
        std::memcpy(&taddr, &file[0x18], 4);
        std::memcpy(&tsize, &file[0x1C], 4);
        // The copy stops at the bytes present: a 4096-byte file whose header claims 8192 gives
        // 2048.
        std::memcpy(&s_ram[taddr & 0x1FFFFF], &file[2048], std::min<size_t>(tsize, file.size() - 2048));
    }
    g_cg_trace.clear();
    g_cg_native_ok = true;
    g_cg_syscall_result = 0;
    g_psx_cyc_bb_defer = 0;
    g_psx_last_fn_entry = 0;
    g_psx_precise_slice = 0;
}

const psx_game_dispatch_row* cg_mock_row(uint32_t pc)
{
    const psx_game_table* t = s_table;
    // The test against index_base comes before the subtraction, which would wrap for a lower
    // unsigned pc.
    if (!t || (pc & 3) || pc < t->index_base || (pc - t->index_base) / 4 >= t->index_count)
        return nullptr;
    // Index entries count from 1, with 0 for no row. With index_base 0x10000, pc 0x10008 reads
    // index[2]; a 5 there means rows[4].
    const uint16_t i = t->index[(pc - t->index_base) / 4];
    if (i == 0 || t->rows[i - 1].pc != pc)
        return nullptr;
    return &t->rows[i - 1];
}

bool cg_mock_run(CPUState& ctx, uint32_t pc, unsigned max_dispatches)
{
    for (unsigned n = 0; pc != 0; n++) {
        const psx_game_dispatch_row* r = cg_mock_row(pc);
        // With a limit of 3, three functions run and a fourth dispatch fails. A starting pc of 0
        // succeeds without running anything.
        if (!r || n >= max_dispatches)
            return false;
        // ctx.pc carries both ways: the function receives the row's resume value in it and leaves
        // the next guest address there.
        ctx.pc = r->resume;
        r->fn(&ctx);
        pc = ctx.pc;
    }
    return true;
}

bool cg_mock_call(CPUState& ctx, uint32_t pc, uint32_t a0, uint32_t a1, uint32_t a2)
{
    ctx.gpr[4] = a0;
    ctx.gpr[5] = a1;
    ctx.gpr[6] = a2;
    ctx.gpr[31] = 0; // returning to 0 ends the run
    return cg_mock_run(ctx, pc);
}

std::string cg_trace_text()
{
    std::string s;
    char b[160];
    for (const CgEvent& e : g_cg_trace) {
        // snprintf cuts a line at 159 characters, so an overlong event would lose its tail and
        // newline but not overrun the buffer.
        std::snprintf(b, sizeof b, "%s 0x%X 0x%X (entry 0x%X defer %d ra 0x%X pc 0x%X store_pc 0x%X)\n",
                      e.what.c_str(), e.a, e.b, e.last_fn_entry, e.defer, e.ra, e.pc, e.store_pc);
        s += b;
    }
    return s;
}
