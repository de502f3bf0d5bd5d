// Emission of one translated game function. The body is laid out in guest
// address order with a label per block; internal transfers are gotos, every
// other exit stores the next PC and leaves through the epilogue. The resume
// switch at the top re-enters the function at its return points.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "cg_emit.h"

namespace {

std::string hex8(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}
std::string k(uint32_t v) { return "0x" + hex8(v) + "u"; }
std::string g(unsigned r) { return "ctx->gpr[" + std::to_string(r) + "]"; }
std::string label(uint32_t a) { return "L_" + hex8(a); }

enum class Form { Main, AliasBody };

struct Region {
    const CgProgram* p;
    const CgFunction* f;
    uint32_t lo, hi;            // emitted code [lo, hi)
    Form form;
    std::set<uint32_t> starts;  // block starts
    std::string out;
    std::string ind = "    ";
    bool in_slot = false;       // emitting a branch delay slot
    uint32_t cur = 0;           // address of the instruction being emitted
    // steps and fetches the current run already timed, by address
    std::set<uint32_t> timed_steps, timed_fetches;
    // a run with RAM accesses, timed where it ends: open while its scope is,
    // pending until its end is emitted
    bool mem_open = false, mem_pending = false;
    uint32_t mem_last = 0;                  // its last instruction
    std::map<uint32_t, unsigned> mem_event; // access address -> its event index
    std::vector<std::string> mem_end;       // lines that time it at its end
    std::string mem_tail;                   // what follows them: a closer's unit timing
    // fetch address -> its fetch index and event index in the open run
    std::map<uint32_t, std::pair<unsigned, unsigned>> mem_fetch;
    unsigned mem_fetches = 0;
    std::string mem_seg; // its stretch table ("0": none)
    // stores (loads) of the open run off one base register that no member
    // between them writes, their pages (plain RAM) tested once at the
    // first: access address -> the group's number, whether it is the
    // first, the offsets' range
    struct AccessGroup {
        unsigned id = 0;
        bool first = false;
        int32_t lo = 0, hi = 0;
    };
    std::map<uint32_t, AccessGroup> mem_stores, mem_loads;
    unsigned access_groups = 0; // numbers the groups of the function
    uint32_t mem_bound = 0;     // the most the open run's events may charge
    bool mem_packs = false;     // its fetches' places and bound fit one word

    void line(const std::string& s) { out += ind + s + "\n"; }
    bool inside(uint32_t a) const { return a >= lo && a < hi; }
    CgInsn at(uint32_t a) const { return cg_insn_at(p->image, a); }
    bool bios() const { return p->form.bios; }
    // the fast form keeps what it reads of the machine in the local word pf
    // (PSX_BODY_*), read in the clock's service epoch pe; pf is cleared
    // after anything that may call out (a call only into the clock: when
    // the epoch moved)
    bool body() const { return !p->form.per_insn && !p->form.uncached; }
    // an image address as the running code sees it
    std::string run(uint32_t a) const { return k(a | p->form.run_or); }
};

uint32_t resume_value(const CgProgram& p, uint32_t a)
{
    return p.form.bios ? a + p.form.resume_add : p.form.overlay ? a | p.form.run_or : a;
}

void compute_starts(Region& r)
{
    r.starts.insert(r.lo);
    for (uint32_t a : r.f->resumes)
        if (r.inside(a))
            r.starts.insert(a);
    if (r.form == Form::AliasBody)
        for (uint32_t a : r.f->aliases)
            r.starts.insert(a);
    for (const auto& [jr, targets] : r.f->jump_tables)
        if (r.inside(jr))
            for (uint32_t t : targets)
                if (r.inside(t))
                    r.starts.insert(t);
    for (uint32_t a = r.lo; a < r.hi; a += 4) {
        const CgInsn in = r.at(a);
        switch (in.flow) {
        case CgFlow::Branch:
            if (r.inside(in.target))
                r.starts.insert(in.target);
            [[fallthrough]];
        case CgFlow::BranchLink:
            if (r.inside(a + 8))
                r.starts.insert(a + 8);
            break;
        case CgFlow::Jump:
            if (r.inside(in.target))
                r.starts.insert(in.target);
            [[fallthrough]];
        case CgFlow::Call:
        case CgFlow::JumpReg:
        case CgFlow::CallReg:
            if (r.inside(a + 8))
                r.starts.insert(a + 8);
            break;
        case CgFlow::Trap:
            if (r.inside(a + 4))
                r.starts.insert(a + 4);
            break;
        case CgFlow::None: break;
        }
    }
}

// Instructions of the block at s: up to a transfer and its delay slot, a trap,
// the next block start or the region end.
unsigned block_length(const Region& r, uint32_t s)
{
    unsigned n = 0;
    for (uint32_t a = s; a < r.hi; a += 4) {
        if (a != s && r.starts.count(a))
            break;
        const CgInsn in = r.at(a);
        n++;
        if (cg_is_transfer(in))
            return n + 1;
        if (in.flow == CgFlow::Trap)
            break;
    }
    return n;
}

// A run's start: the body's word read again once cleared.
const std::string body_refresh =
    "if (__builtin_expect(pf == 0, 0)) { pf = psx_body_flags(ctx); pe = g_psx_service_epoch; }";
// After a call only into the clock.
const std::string epoch_check = "if (pe != g_psx_service_epoch) pf = 0;";
// After a call out of the body: its word and what the block ends keep of
// the interrupt state (iq, see psx_irq_quiet_kept) are read again. A call
// only into the clock needs neither: the interrupt state changes in a
// device service, and that moves the epoch both compare.
const std::string called_out = "pf = 0; iq = PSX_IRQ_KEPT_NONE; q = 0;";
// A body's locals: its word pf, the epoch pe it was read in, iq, and q:
// 1 while the load-delay state is known quiet (psx_cyc_run_quiet_at), set
// where a run or a read of the multiply/divide unit leaves it so, cleared
// by anything that may leave it otherwise (a load, a cache miss, a run
// timed from another state, a call out).
const std::string body_locals =
    "    uint32_t pf = 0, pe = 0, q = 0;\n    uint64_t iq = PSX_IRQ_KEPT_NONE;\n    (void)iq;\n    (void)q;\n";
// A function body's locals: its word starts whole when the chain handed it
// over for this function (g_psx_body_entry), else it is read at the entry.
std::string main_body_locals(const std::string& fn)
{
    return "    uint32_t pf = g_psx_body_entry == (uintptr_t)&" + fn + " ? PSX_BODY_FAST : 0u, pe = g_psx_service_epoch, q = 0;\n"
           "    g_psx_body_entry = 0;\n    uint64_t iq = PSX_IRQ_KEPT_NONE;\n    (void)iq;\n    (void)q;\n";
}

void step(Region& r, uint32_t mask)
{
    if (r.timed_steps.count(r.cur))
        return;
    if (!r.body()) {
        r.line("psx_cyc_step(ctx, " + k(mask) + ");");
        return;
    }
    // psx_cyc_step spelled out (its clearing loop over a constant mask
    // stays a loop), the charge through the body's word
    r.line("pf = psx_cyc_step_cycle_at(ctx, pf);");
    for (uint32_t x = mask & ~1u; x; x &= x - 1)
        r.line("ctx->load_stall[" + std::to_string(__builtin_ctz(x)) + "] = 0;");
    r.line("psx_cyc_step_commit(ctx);");
}

// Instructions whose effect reads and writes guest registers only, with no
// call: their timing commutes with their effect.
bool register_only(const Region& r, const CgInsn& in)
{
    switch (in.op) {
    case CgOp::Add: case CgOp::Sub: case CgOp::Addi:
        return !r.bios(); // the BIOS form traps on overflow
    case CgOp::Sll: case CgOp::Srl: case CgOp::Sra: case CgOp::Sllv: case CgOp::Srlv: case CgOp::Srav:
    case CgOp::Addu: case CgOp::Subu: case CgOp::And: case CgOp::Or: case CgOp::Xor: case CgOp::Nor:
    case CgOp::Slt: case CgOp::Sltu: case CgOp::Addiu: case CgOp::Slti: case CgOp::Sltiu: case CgOp::Andi:
    case CgOp::Ori: case CgOp::Xori: case CgOp::Lui: case CgOp::Mthi: case CgOp::Mtlo:
        return true;
    default: return false;
    }
}

// Accesses a run may hold: main-RAM word and halfword loads and stores of
// the game form (the BIOS form checks alignment first).
bool run_access(const Region& r, const CgInsn& in)
{
    if (r.bios())
        return false;
    switch (in.op) {
    case CgOp::Lw: case CgOp::Lh: case CgOp::Lhu: case CgOp::Lb: case CgOp::Lbu:
    case CgOp::Sw: case CgOp::Sh: case CgOp::Sb: return true;
    default: return false;
    }
}

bool run_member(const Region& r, const CgInsn& in) { return register_only(r, in) || run_access(r, in); }

// Multiply/divide instructions a run may end with: their unit timing reads
// the clock, which is exact only once every step of the run is charged.
bool run_closer(const CgInsn& in)
{
    switch (in.op) {
    case CgOp::Mult: case CgOp::Multu: case CgOp::Div: case CgOp::Divu: case CgOp::Mfhi: case CgOp::Mflo:
        return true;
    default: return false;
    }
}

// The guest registers an instruction of a run writes (all: not known).
uint32_t writes_of(const CgInsn& in)
{
    switch (in.op) {
    case CgOp::Sll: case CgOp::Srl: case CgOp::Sra: case CgOp::Sllv: case CgOp::Srlv: case CgOp::Srav:
    case CgOp::Add: case CgOp::Addu: case CgOp::Sub: case CgOp::Subu: case CgOp::And: case CgOp::Or:
    case CgOp::Xor: case CgOp::Nor: case CgOp::Slt: case CgOp::Sltu: case CgOp::Mfhi: case CgOp::Mflo:
        return 1u << in.rd;
    case CgOp::Addi: case CgOp::Addiu: case CgOp::Slti: case CgOp::Sltiu: case CgOp::Andi: case CgOp::Ori:
    case CgOp::Xori: case CgOp::Lui: case CgOp::Lw: case CgOp::Lh: case CgOp::Lhu: case CgOp::Lb: case CgOp::Lbu:
        return 1u << in.rt;
    case CgOp::Sw: case CgOp::Sh: case CgOp::Sb: case CgOp::Mthi: case CgOp::Mtlo:
    case CgOp::Mult: case CgOp::Multu: case CgOp::Div: case CgOp::Divu:
    case CgOp::J: case CgOp::Jr: case CgOp::Beq: case CgOp::Bne: case CgOp::Blez: case CgOp::Bgtz:
    case CgOp::Bltz: case CgOp::Bgez:
        return 0;
    case CgOp::Jal: case CgOp::Bltzal: case CgOp::Bgezal: return 1u << 31;
    case CgOp::Jalr: return 1u << in.rd;
    default: return ~0u;
    }
}

bool run_load(const CgInsn& in)
{
    return in.op == CgOp::Lw || in.op == CgOp::Lh || in.op == CgOp::Lhu || in.op == CgOp::Lb || in.op == CgOp::Lbu;
}
bool byte_load(const CgInsn& in) { return in.op == CgOp::Lb || in.op == CgOp::Lbu; }

// The load window a run most likely starts in, guessed from a path into it
// (run time checks the guess): a load into d just before (free == 0: still
// pending) or free cycles of its committed window left in d's entry, the
// consumed one. d < 0: none guessed.
struct StartGuess {
    int d = -1;
    unsigned free = 0;
};

// From instructions in reverse order of execution, the newest first.
StartGuess guess_window(const Region& r, const std::vector<uint32_t>& back)
{
    uint32_t touched = 0;
    for (size_t i = 0; i < back.size() && i < 6; i++) {
        const CgInsn in = r.at(back[i]);
        if (cg_is_load(in.op)) {
            if (in.rt == 0 || (touched >> in.rt & 1u))
                return {};
            // the first step after it commits 5 free cycles, each later one uses one
            return {int(in.rt), i == 0 ? 0u : unsigned(6 - i)};
        }
        touched |= in.mask;
    }
    return {};
}

// Instructions before x back along straight code (over branches not taken),
// newest first, at most n.
void straight_back(const Region& r, uint32_t x, std::vector<uint32_t>& out, size_t n)
{
    for (uint32_t y = x; out.size() < n && y >= r.lo && r.inside(y); y -= 4) {
        if (y - 4 >= r.lo && r.inside(y - 4)) {
            const CgInsn t = r.at(y - 4);
            if (cg_is_transfer(t) && t.flow != CgFlow::Branch)
                return; // y is the delay slot of a transfer that never falls through
        }
        out.push_back(y);
        if (y == r.lo)
            return;
    }
}

// The guess at a: along a transfer in the region that targets a (a loop's
// back edge), else along the code that runs into a.
StartGuess guess_start(const Region& r, uint32_t a)
{
    if (r.starts.count(a))
        for (uint32_t x = r.lo; x + 4 < r.hi; x += 4) {
            const CgInsn in = r.at(x);
            if ((in.flow == CgFlow::Branch || in.flow == CgFlow::Jump) && in.target == a) {
                std::vector<uint32_t> back{x + 4, x};
                if (x > r.lo)
                    straight_back(r, x - 4, back, 6);
                const StartGuess g = guess_window(r, back);
                if (g.d >= 0)
                    return g;
            }
        }
    if (a == r.lo || !r.inside(a - 4))
        return {};
    std::vector<uint32_t> back;
    straight_back(r, a - 4, back, 6);
    return guess_window(r, back);
}

// The timing a run with RAM accesses leaves, worked out as the steps and the
// RAM-load fast path would make it from a plain start: no load pending, the
// consumed entry (slot S, unknown here) empty, the load-delay model on.
// Entries read before the run writes them must be empty at run time too.
struct MemRunTiming {
    uint32_t charge = 0;
    std::map<unsigned, int> known;   // entry -> value (-1: the start's pending delay)
    std::set<unsigned> written, must_be_empty;
    bool slot_known = false;         // false: still S
    unsigned slot = 0, last = 0x20, pending = 0x20;
    int delay = -1;                  // pending delay (-1: the start's)
    bool any_load = false;

    // the start a RAM load into d leaves: d pending with its 5 free cycles,
    // the consumed entry 0 empty (checked apart, by psx_cyc_run_after_load)
    void start_after_load(unsigned d)
    {
        slot_known = true;
        slot = 0;
        known[0] = 0;
        pending = d;
        delay = 5;
    }
    // in a committed load's window: f free cycles left in d's entry, the
    // consumed one (checked apart, by psx_cyc_run_in_shadow)
    void start_in_shadow(unsigned d, unsigned f)
    {
        slot_known = true;
        slot = d;
        known[d] = int(f);
    }
    void start(const StartGuess& g)
    {
        if (g.free == 0)
            start_after_load(unsigned(g.d));
        else
            start_in_shadow(unsigned(g.d), g.free);
    }
    // the run-time test of the guessed start (c: the cycles the run charges)
    std::string start_test(const StartGuess& g) const
    {
        std::string t = g.free == 0 ? "psx_cyc_run_after_load_at(ctx, pf, " + std::to_string(g.d) + "u, "
                                    : "psx_cyc_run_in_shadow_at(ctx, pf, " + std::to_string(g.d) + "u, " +
                                          std::to_string(g.free) + "u, ";
        t += std::to_string(charge) + "u)";
        for (unsigned e : must_be_empty)
            t += " && ctx->load_stall[" + std::to_string(e) + "] == 0";
        return t;
    }
    // what the run leaves, as statements
    void commit(std::vector<std::string>& out, const std::string& in)
    {
        out.push_back(in + "g_psx_cyc_batch += " + std::to_string(charge) + "u;");
        for (unsigned e : written) {
            const int v = known[e];
            out.push_back(in + "ctx->load_stall[" + std::to_string(e) + "] = " +
                          (v < 0 ? std::string("(uint8_t)ctx->pending_load_delay") : std::to_string(v)) + ";");
        }
        if (slot_known)
            out.push_back(in + "ctx->load_stall_slot = " + std::to_string(slot) + ";");
        out.push_back(in + "ctx->last_load_reg = " + std::to_string(last) + ";");
        out.push_back(in + "ctx->pending_load_reg = " + std::to_string(pending) + ";");
        if (any_load)
            out.push_back(in + "ctx->pending_load_delay = 5;");
    }

    int get(unsigned e)
    {
        auto it = known.find(e);
        if (it != known.end())
            return it->second;
        must_be_empty.insert(e);
        known[e] = 0;
        return 0;
    }
    void set(unsigned e, int v)
    {
        known[e] = v;
        written.insert(e);
    }
    void consume()
    {
        if (!slot_known) { // entry S is empty until the first load
            charge++;
            return;
        }
        const int v = get(slot);
        if (v > 0)
            set(slot, v - 1);
        else
            charge++;
    }
    void step(uint32_t mask)
    {
        consume();
        for (uint32_t x = mask & ~1u; x; x &= x - 1)
            set(unsigned(__builtin_ctz(x)), 0);
        set(pending, delay);
        if (slot_known)
            slot |= pending & 31u;
        last = pending;
        pending = 0x20;
    }
    // a cache miss: the consumed entry emptied (while it is still S it is
    // empty already), entry 0 the consumed one
    void miss()
    {
        if (slot_known)
            set(slot, 0);
        slot = 0;
        slot_known = true;
    }
    // byte: the bus path's bookkeeping (r0's entry and the none entry kept)
    void load(unsigned dest, uint32_t mask, bool byte = false)
    {
        consume();
        if (byte)
            mask &= ~1u;
        else if (mask == 0)
            set(32, 0);
        for (uint32_t x = mask; x; x &= x - 1)
            set(unsigned(__builtin_ctz(x)), 0);
        const unsigned p = pending;
        const bool same = p == dest;
        set(same ? 0 : p, delay);
        last = same ? 0 : p;
        pending = 0x20;
        if (slot_known) // before the first load p is none and entry S stays empty
            set(same ? slot : (slot | (p & 31u)), 0);
        slot = 0;
        slot_known = true;
        delay = 5;
        charge += p == 0x20 ? 7 : 5;
        pending = dest;
        any_load = true;
    }
};

// A run's events as the generator simulates them: kind 0 step, 1 fetch,
// 2 RAM load, 3 RAM byte load; value: the mask or the fetch address.
struct RunEv {
    unsigned kind;
    uint32_t value, dest;
};

void simulate(MemRunTiming& t, const std::vector<RunEv>& ev, size_t from, size_t to)
{
    for (size_t i = from; i < to; i++) {
        if (ev[i].kind == 1)
            continue;
        if (ev[i].kind >= 2)
            t.load(ev[i].dest, ev[i].value, ev[i].kind == 3);
        else
            t.step(ev[i].value);
    }
}

// The state just after a miss: entry 0 the consumed one, the load of the
// instruction before pending (5 free cycles) or none, the rest unknown.
MemRunTiming after_miss(unsigned pending)
{
    MemRunTiming t;
    t.slot_known = true;
    t.slot = 0;
    t.pending = pending;
    t.delay = pending == 0x20 ? -1 : 5;
    return t;
}

// What t leaves after a miss, as psx_cyc_walk_miss's bytes: pre the
// cycles before the (last) miss, the rest after it. Empty: not encodable.
std::vector<unsigned> outcome_bytes(const MemRunTiming& tm, uint32_t pre, bool rest)
{
    MemRunTiming t = tm;
    const uint32_t post = t.charge - pre;
    if (pre > 0xFFFF || post > 0xFFFF)
        return {};
    std::vector<unsigned> keep(32, 0xFF), val(32, 0), empty(32, 0);
    unsigned flags = (t.any_load ? 1u : 0u) | (rest ? 4u : 0u), none = 0;
    for (unsigned x : t.written) {
        const int v = t.known[x];
        if (x == 32) {
            flags |= 2;
            none = v < 0 ? 0xFFu : unsigned(v);
        } else if (x > 32 || v < 0) {
            return {}; // only the none entry takes the pending delay as it was
        } else {
            keep[x] = 0;
            val[x] = unsigned(v);
        }
    }
    for (unsigned x : t.must_be_empty) {
        if (x >= 32)
            return {};
        empty[x] = 0xFF;
    }
    std::vector<unsigned> b = {pre & 0xFF, pre >> 8, post & 0xFF, post >> 8, flags, none, t.slot, t.last, t.pending};
    b.insert(b.end(), keep.begin(), keep.end());
    b.insert(b.end(), val.begin(), val.end());
    b.insert(b.end(), empty.begin(), empty.end());
    return b;
}

// The stretch to a fetch with a miss there (rest: and the rest of the run
// after it) as one outcome (see psx_cyc_walk_miss): t is the stretch's
// state at its start, e the fetch's event. Empty: not encodable.
std::vector<unsigned> miss_bytes(MemRunTiming t, const std::vector<RunEv>& ev, size_t e0, size_t e, bool rest)
{
    simulate(t, ev, e0, e);
    const uint32_t pre = t.charge;
    t.miss();
    if (rest)
        simulate(t, ev, e + 1, ev.size());
    return outcome_bytes(t, pre, rest);
}

// The whole run from start t with every fetch (fe: their events, the
// starts of consecutive lines) missing, as one outcome (see
// psx_cyc_walk_all). Empty: not encodable.
std::vector<unsigned> all_miss_bytes(MemRunTiming t, const std::vector<RunEv>& ev, const std::vector<size_t>& fe)
{
    size_t e0 = 0;
    for (size_t e : fe) {
        simulate(t, ev, e0, e);
        t.miss();
        e0 = e + 1;
    }
    const uint32_t pre = t.charge;
    simulate(t, ev, e0, ev.size());
    std::vector<unsigned> b = outcome_bytes(t, pre, true);
    if (b.empty())
        return b;
    const uint32_t pc = ev[fe[0]].value;
    b.insert(b.end(), {unsigned(fe.size()), pc & 0xFF, pc >> 8 & 0xFF, pc >> 16 & 0xFF, pc >> 24});
    return b;
}

// Bytes as a string literal.
std::string bytes_literal(const std::vector<unsigned>& b)
{
    std::string s = "\"";
    for (unsigned x : b) {
        char h[8];
        std::snprintf(h, sizeof h, "\\x%02x", x);
        s += h;
    }
    return s + "\"";
}

// A stretch's outcome as the runtime's bytes (see psx_cyc_seg_apply), a
// string literal; need: the pending load and delay it assumes (0xFF: any);
// miss: the outcome with a miss at the fetch it ends at, appended behind
// flag 8. Empty: not encodable.
std::string seg_bytes(MemRunTiming& t, unsigned need_pending, unsigned need_delay, bool end_follows = false,
                      const std::vector<unsigned>& miss = {})
{
    if (t.charge > 0xFFFF)
        return {};
    uint32_t zero = 0;
    std::vector<std::pair<unsigned, unsigned>> set;
    for (unsigned e : t.written) {
        const int v = t.known[e];
        if (v == 0 && e < 32)
            zero |= 1u << e;
        else
            set.push_back({e, v < 0 ? 0xFFu : unsigned(v)});
    }
    std::vector<unsigned> b = {t.charge & 0xFF, t.charge >> 8,
                               (t.slot_known ? 1u : 0u) | (t.any_load ? 2u : 0u) | (end_follows ? 4u : 0u) |
                                   (miss.empty() ? 0u : 8u),
                               t.slot_known ? t.slot : 0u, t.last, t.pending, need_pending, need_delay,
                               zero & 0xFF, zero >> 8 & 0xFF, zero >> 16 & 0xFF, zero >> 24,
                               unsigned(t.must_be_empty.size())};
    b.insert(b.end(), t.must_be_empty.begin(), t.must_be_empty.end());
    b.push_back(unsigned(set.size()));
    for (const auto& [e, v] : set) {
        b.push_back(e);
        b.push_back(v);
    }
    b.insert(b.end(), miss.begin(), miss.end());
    return bytes_literal(b);
}

// The stretch table of a run for psx_cyc_walk_fetch / psx_cyc_walk_end:
// from the start states (plain and, when guessed, the load window) to each
// fetch, from just after each miss to each later fetch and to the end (only
// to the next when the run has many fetches). Emits the arrays, returns
// the table's name.
std::string emit_seg_table(Region& r, const std::vector<RunEv>& ev, const StartGuess* gs, bool plain_rows,
                           const std::string& name)
{
    std::vector<size_t> fe; // event index of each fetch
    for (size_t i = 0; i < ev.size(); i++)
        if (ev[i].kind == 1)
            fe.push_back(i);
    const size_t k = fe.size(), cols = k + 1;
    if (k > 8)
        return "0"; // long straight code: its misses replay
    // a run with accesses: two cells more, the whole run with every fetch
    // missing from each start state (the fetches are line starts, one line
    // after the other)
    std::vector<std::string> cell((2 + k) * cols + (plain_rows ? 2 : 0), "0");
    // the last fetch of a run with no access after it: a miss there may
    // take the stretch to the run's end at once (psx_cyc_walk_fetch)
    bool tail_free = plain_rows && k > 0;
    for (const auto& [pc, e] : r.mem_event)
        tail_free = tail_free && e < fe[k - 1];
    auto put = [&](size_t from, size_t to, MemRunTiming t, size_t e0, size_t e1, unsigned np, unsigned nd) {
        const bool tail = tail_free && to + 1 == k;
        const std::vector<unsigned> miss =
            plain_rows && to < k ? miss_bytes(t, ev, e0, e1, tail) : std::vector<unsigned>{};
        simulate(t, ev, e0, e1);
        const std::string b = seg_bytes(t, np, nd, tail, miss);
        if (b.empty())
            return;
        const std::string n = name + "_" + std::to_string(from) + "_" + std::to_string(to);
        r.line("static const uint8_t " + n + "[] = " + b + ";");
        cell[from * cols + to] = n;
    };
    for (size_t j = 0; j < k; j++) {
        if (plain_rows)
            put(0, j, MemRunTiming{}, 0, fe[j], 0xFF, 0xFF);
        if (gs) {
            MemRunTiming t;
            t.start(*gs);
            put(1, j, t, 0, fe[j], 0xFF, 0xFF);
        }
    }
    bool lines = plain_rows && k > 0;
    for (size_t j = 0; j < k; j++)
        lines = lines && (ev[fe[j]].value & 15u) == 0 && ev[fe[j]].value == ev[fe[0]].value + 16u * uint32_t(j);
    auto put_all = [&](size_t from, MemRunTiming t) {
        const std::vector<unsigned> b = all_miss_bytes(t, ev, fe);
        if (b.empty())
            return;
        const std::string n = name + "_all" + std::to_string(from);
        r.line("static const uint8_t " + n + "[] = " + bytes_literal(b) + ";");
        cell[(2 + k) * cols + from] = n;
    };
    if (lines) {
        put_all(0, MemRunTiming{});
        if (gs) {
            MemRunTiming t;
            t.start(*gs);
            put_all(1, t);
        }
    }
    for (size_t i = 0; i < k; i++) {
        MemRunTiming before;
        simulate(before, ev, 0, fe[i]);
        const unsigned p = before.pending;
        for (size_t j = i + 1; j <= k; j++) {
            if (k > 5 && j != i + 1 && j != k)
                continue;
            put(2 + i, j, after_miss(p), fe[i] + 1, j == k ? ev.size() : fe[j], p, p == 0x20 ? 0xFFu : 5u);
        }
    }
    std::string t;
    for (const std::string& c : cell)
        t += std::string(t.empty() ? "" : ", ") + c;
    r.line("static const uint8_t* const " + name + "[] = {" + t + "};");
    return name;
}

// The plain start's cache test of a register run: its hit test, or the
// misses of its lines taken at once (psx_cyc_run_lines, psx_cyc_run_line
// for one line, which the failed test says misses) so that the plain
// commit completes the run; runs of more than 32 lines keep the hit test.
std::string run_hits_or_lines(const std::vector<RunEv>& ev, const std::string& hits)
{
    uint32_t first = 0, before = 0, steps = 0, n = 0;
    for (const RunEv& e : ev) {
        if (e.kind != 1) {
            steps++;
            continue;
        }
        if (n == 0)
            first = e.value, before = steps;
        // the lines follow each other, four steps apart
        if (e.value != first + 16 * n || steps != before + 4 * n)
            return hits;
        n++;
    }
    if (n == 0 || n > 32)
        return hits;
    if (n == 1)
        return hits.substr(0, hits.size() - 1) + " || psx_cyc_run_line(ctx, " + k(first) + ", " +
               std::to_string(before) + "u))";
    return hits.substr(0, hits.size() - 1) + " || psx_cyc_run_lines(ctx, " + k(first) + ", " + std::to_string(n) +
           "u, " + std::to_string(before) + "u))";
}

// Groups of a run's stores (loads: loads) off one base register that no
// member between them writes, their offsets less than a page apart; the
// guarded store PC of the low-RAM rules stays apart.
void group_accesses(Region& r, const std::vector<CgInsn>& members, bool loads,
                    std::map<uint32_t, Region::AccessGroup>& out)
{
    std::vector<CgInsn> open; // the group being built
    auto close = [&] {
        if (open.size() >= 2) {
            int32_t lo = open[0].simm, hi = lo;
            for (const CgInsn& m : open) {
                lo = std::min(lo, m.simm);
                hi = std::max(hi, m.simm);
            }
            const unsigned id = r.access_groups++;
            for (const CgInsn& m : open)
                out[m.pc] = {id, m.pc == open[0].pc, lo, hi};
        }
        open.clear();
    };
    for (const CgInsn& m : members) {
        const bool store = m.op == CgOp::Sw || m.op == CgOp::Sh || m.op == CgOp::Sb;
        if (loads ? run_load(m) : store && (m.pc | r.p->form.run_or) != 0x00001CE4u) {
            if (!open.empty()) {
                bool fits = m.rs == open[0].rs;
                int32_t lo = m.simm, hi = m.simm;
                for (const CgInsn& o : open) {
                    lo = std::min(lo, o.simm);
                    hi = std::max(hi, o.simm);
                }
                if (!fits || hi - lo >= 2048)
                    close();
            }
            open.push_back(m);
        }
        if (!open.empty() && (writes_of(m) >> open[0].rs & 1u))
            close();
    }
    close();
}

// A run: instructions from a whose effects touch registers only (a transfer
// may close it, with its delay slot when that is register-only too), timed
// at once where it starts. Its events are the fetches and steps the
// per-instruction form would make, in order.
void emit_run(Region& r, uint32_t a)
{
    r.timed_steps.clear();
    r.timed_fetches.clear();
    if (r.p->form.per_insn || r.p->form.uncached)
        return;
    std::vector<RunEv> ev;
    std::vector<uint32_t> fetches, steps, masks;
    std::vector<CgInsn> members;
    uint32_t mask = 0;
    bool accesses = false;
    auto add = [&](const CgInsn& in, bool fetch) {
        if (fetch) {
            r.mem_fetch[in.pc] = {unsigned(fetches.size()), unsigned(ev.size())};
            ev.push_back({1, in.pc | r.p->form.run_or, 0});
            fetches.push_back(in.pc);
        }
        const bool load = run_load(in);
        if (run_access(r, in)) {
            accesses = true;
            r.mem_event[in.pc] = unsigned(ev.size());
        }
        ev.push_back({load ? (byte_load(in) ? 3u : 2u) : 0u, in.mask, load ? in.rt : 0u});
        steps.push_back(in.pc);
        masks.push_back(in.mask);
        members.push_back(in);
        mask |= in.mask;
    };
    r.mem_event.clear();
    r.mem_fetch.clear();
    for (uint32_t x = a; x < r.hi; x += 4) {
        if (x != a && r.starts.count(x))
            break;
        const CgInsn in = r.at(x);
        const bool transfer = cg_is_transfer(in), closer = !transfer && run_closer(in);
        if (!transfer && !closer && !run_member(r, in))
            break;
        // the fetch of the first instruction stays before the run, emitted
        // as usual: it is the run's first event either way
        add(in, x != a && (x & 15) == 0);
        if (closer)
            break;
        if (transfer) {
            const CgInsn ds = r.at(x + 4);
            if (run_member(r, ds))
                add(ds, ((x + 4) & 15) == 0);
            break;
        }
    }
    if (steps.size() < 2) {
        r.mem_event.clear();
        r.mem_fetch.clear();
        return;
    }
    auto ev_text = [&] {
        std::string t;
        for (const RunEv& e : ev)
            t += std::string(t.empty() ? "" : ", ") + "{" + std::to_string(e.kind) + "u, " + k(e.value) + ", " +
                 std::to_string(e.dest) + "u}";
        return t;
    };
    if (accesses) {
        // timed at its end: the accesses run first (see psx_cyc_mem_run_ok);
        // worked out from a plain start and, where a load just before is
        // likely still outstanding, from the state it leaves; a fetch that
        // misses is taken in its place (psx_cyc_walk_fetch)
        MemRunTiming t;
        simulate(t, ev, 0, ev.size());
        const StartGuess gs = guess_start(r, a);
        MemRunTiming tl;
        if (gs.d >= 0) {
            tl.start(gs);
            simulate(tl, ev, 0, ev.size());
        }
        r.timed_steps.insert(steps.begin(), steps.end());
        r.timed_fetches.insert(fetches.begin(), fetches.end());
        std::string ok = "(pf & PSX_BODY_MEM)";
        if (std::any_of(members.begin(), members.end(), byte_load))
            ok = "(pf & (PSX_BODY_MEM | PSX_BODY_BYTE)) == (PSX_BODY_MEM | PSX_BODY_BYTE)";
        std::string plain = "psx_cyc_run_quiet_at(ctx, pf, " + std::to_string(t.charge) + "u, q)";
        for (unsigned e : t.must_be_empty)
            plain += " && ctx->load_stall[" + std::to_string(e) + "] == 0";
        r.line("{");
        r.line(body_refresh);
        r.line("static const PsxCycEvent rev[] = {" + ev_text() + "};");
        if (!fetches.empty())
            r.mem_seg = emit_seg_table(r, ev, gs.d >= 0 ? &gs : nullptr, true, "rseg");
        else
            r.mem_seg = "0";
        if (gs.d >= 0)
            r.line("uint32_t rw = !(" + ok + ") ? PSX_CYC_WALK_NONE : (!q && " + tl.start_test(gs) + ") ? 1u : (" +
                   plain + ") ? 0u : PSX_CYC_WALK_LOST;");
        else
            r.line("uint32_t rw = !(" + ok + ") ? PSX_CYC_WALK_NONE : (" + plain + ") ? 0u : PSX_CYC_WALK_LOST;");
        // stores (loads) off one base register that nothing between them
        // writes: their pages (plain RAM) are tested once, as a range no
        // wider than a page (no fast path between them changes what the
        // test reads)
        r.mem_stores.clear();
        r.mem_loads.clear();
        group_accesses(r, members, false, r.mem_stores);
        group_accesses(r, members, true, r.mem_loads);
        r.mem_open = r.mem_pending = true;
        r.mem_last = steps.back();
        r.mem_fetches = unsigned(fetches.size());
        // a step charges at most 1 cycle, a load 8, a refill 7
        r.mem_bound = 0;
        for (const RunEv& e : ev)
            r.mem_bound += e.kind == 1 ? 7u : e.kind >= 2 ? 8u : 1u;
        r.mem_packs = ev.size() < 256 && fetches.size() <= 8 && r.mem_bound < 4096;
        r.mem_end.clear();
        // with a table, misses left for the end make the word other than
        // its start state (psx_cyc_walk_defer)
        const bool closes = !fetches.empty() && r.mem_seg != "0";
        const std::string end = closes ? "if (psx_cyc_walk_from(rw) != PSX_CYC_WALK_DONE) psx_cyc_walk_close(ctx, rev, " +
                                             r.mem_seg + ", " + std::to_string(ev.size()) + "u, " +
                                             std::to_string(fetches.size()) + "u, rw);"
                                       : "if (psx_cyc_walk_from(rw) != PSX_CYC_WALK_DONE) psx_cyc_walk_end(ctx, rev, " +
                                             std::string(fetches.empty() ? "0" : r.mem_seg) + ", " +
                                             std::to_string(ev.size()) + "u, " + std::to_string(fetches.size()) +
                                             "u, rw);";
        // from the quiet state a run without loads leaves it quiet
        if (gs.d >= 0) {
            r.mem_end.push_back("if (__builtin_expect(rw == 1u, 1)) {");
            tl.commit(r.mem_end, "    ");
            r.mem_end.push_back("    q = 0;");
            r.mem_end.push_back("} else if (__builtin_expect(rw == 0u, 1)) {");
        } else {
            r.mem_end.push_back("if (__builtin_expect(rw == 0u, 1)) {");
        }
        t.commit(r.mem_end, "    ");
        r.mem_end.push_back(t.any_load ? "    q = 0;" : "    q = 1;");
        r.mem_end.push_back("} else {");
        r.mem_end.push_back("    q = 0;");
        r.mem_end.push_back("    " + end);
        r.mem_end.push_back("    " + epoch_check);
        r.mem_end.push_back("}");
        return;
    }
    r.mem_event.clear();
    r.mem_fetch.clear();
    r.timed_steps.insert(steps.begin(), steps.end());
    r.timed_fetches.insert(fetches.begin(), fetches.end());
    const std::string evs = ev_text();
    std::string hits;
    if (!fetches.empty()) {
        // the lines' tags at once, the model's switch only when one misses
        for (uint32_t f : fetches)
            hits += std::string(hits.empty() ? "" : " | ") + "psx_icache_tag_diff(" + r.run(f) + ")";
        hits = " && ((" + hits + ") == 0 || g_psx_icache_active == 0)";
    }
    const std::string n = std::to_string(steps.size()) + "u";
    const std::string plain_hits = run_hits_or_lines(ev, hits);
    r.line("{");
    r.line("    " + body_refresh);
    r.line("    static const PsxCycEvent ev[] = {" + evs + "};");
    // where a load's window is likely still open, the run's outcome from there
    const StartGuess gs = guess_start(r, a);
    std::string guess_test;
    if (gs.d >= 0) {
        MemRunTiming o;
        o.start(gs);
        for (uint32_t m : masks)
            o.step(m);
        std::vector<std::string> commit;
        o.commit(commit, "        ");
        commit.push_back("        q = 0;");
        // a quiet state is no load's window
        guess_test = o.start_test(gs);
        r.line("    if (__builtin_expect(!q && " + guess_test + hits + ", 1)) {");
        for (const std::string& l : commit)
            r.line(l);
        r.line("    } else if (psx_cyc_run_quiet_at(ctx, pf, " + n + ", q)" + plain_hits + ") {");
    } else {
        r.line("    if (__builtin_expect(psx_cyc_run_quiet_at(ctx, pf, " + n + ", q)" + plain_hits + ", 1)) {");
    }
    // psx_cyc_run_commit spelled out: the compiler keeps its clearing loop
    // over a constant mask as a loop; the empty load's commit is there
    // already while the state is known quiet
    r.line("        g_psx_cyc_batch += " + n + ";");
    for (uint32_t x = mask & ~1u; x; x &= x - 1)
        r.line("        ctx->load_stall[" + std::to_string(__builtin_ctz(x)) + "] = 0;");
    r.line("        if (!q) {");
    r.line("            ctx->load_stall[PSX_CPU_NO_LOAD_REG] = (uint8_t)ctx->pending_load_delay;");
    r.line("            ctx->last_load_reg = (uint8_t)PSX_CPU_NO_LOAD_REG;");
    r.line("            q = 1;");
    r.line("        }");
    if (!fetches.empty()) {
        // a cache miss from the plain state needs no replay of the steps
        r.line("    } else if (psx_cyc_run_quiet_at(ctx, pf, " + n + ", q)) {");
        r.line("        psx_cyc_run_misses(ctx, ev, " + std::to_string(ev.size()) + "u);");
        r.line("        q = 0;");
        r.line("        " + epoch_check);
        // from the load window, or from a state not worked out: misses
        // taken in their place, the stretches after them known again
        r.line("    } else {");
        r.ind += "    ";
        const std::string seg = emit_seg_table(r, ev, gs.d >= 0 ? &gs : nullptr, false, "seg");
        r.ind.resize(r.ind.size() - 4);
        r.line("        psx_cyc_run_walk(ctx, ev, " + std::to_string(ev.size()) + "u, " + seg + ", " +
               std::to_string(fetches.size()) + "u, " +
               (gs.d >= 0 ? "(" + guess_test + ") ? 1u : PSX_CYC_WALK_LOST" : std::string("PSX_CYC_WALK_LOST")) +
               ");");
        r.line("        q = 0;");
        r.line("        " + epoch_check);
        r.line("    }");
    } else {
        r.line("    } else {");
        r.line("        psx_cyc_run_events(ctx, ev, " + std::to_string(ev.size()) + "u);");
        r.line("        q = 0;");
        r.line("        " + epoch_check);
        r.line("    }");
    }
    r.line("}");
}

void set_reg(Region& r, unsigned rd, const std::string& expr)
{
    if (rd != 0)
        r.line(g(rd) + " = " + expr + ";");
}

std::string addr_expr(const CgInsn& in)
{
    return g(in.rs) + " + " + k(uint32_t(in.simm));
}

// The condition of a conditional branch on its operands as the transfer
// reads them before its delay slot (s = rs, t = rt).
std::string branch_cond(const CgInsn& in)
{
    switch (in.op) {
    case CgOp::Beq: return "s == t";
    case CgOp::Bne: return "s != t";
    case CgOp::Blez: return "(int32_t)s <= 0";
    case CgOp::Bgtz: return "(int32_t)s > 0";
    case CgOp::Bltz:
    case CgOp::Bltzal: return "(int32_t)s < 0";
    default: return "(int32_t)s >= 0";
    }
}

// In a delay slot at a: where the branch before it goes on (the
// transfer's operands and jump register are in scope there).
std::string slot_next(const Region& r, uint32_t a)
{
    const CgInsn b = r.at(a - 4);
    switch (b.flow) {
    case CgFlow::Branch:
    case CgFlow::BranchLink: return "(" + branch_cond(b) + ") ? " + r.run(b.target) + " : " + r.run(b.pc + 8);
    case CgFlow::JumpReg:
    case CgFlow::CallReg: return "v";
    default: return r.run(b.target);
    }
}

// The slot arguments of an exception entry (cpu_exceptions.h).
std::string exception_slot_args(const Region& r, const CgInsn& in)
{
    return r.in_slot ? "1u, " + slot_next(r, in.pc) : "0u, 0u";
}

// Step and effect of one instruction that is not a transfer.
void emit_effect(Region& r, const CgInsn& in)
{
    r.cur = in.pc;
    const std::string rs = g(in.rs), rt = g(in.rt);
    const std::string si = k(uint32_t(in.simm)), ui = k(in.uimm);
    auto alu = [&](const std::string& e) { step(r, in.mask); set_reg(r, in.rd, e); };
    auto alui = [&](const std::string& e) { step(r, in.mask); set_reg(r, in.rt, e); };
    // multiply/divide unit timing: after the end of a run timed at its end
    // that this instruction closes (nothing changes the registers between)
    // the unit's timing in a function body goes through the body's word
    const std::string stall = r.body() ? "pf = psx_muldiv_stall_at(ctx, pf, pe);" : "psx_muldiv_stall_fast(ctx);";
    auto muldiv = [&](const std::string& fn) {
        return r.body() ? "pf = " + fn + "_at(ctx, " + rs + ", " + rt + ", pf);" : fn + "(ctx, " + rs + ", " + rt + ");";
    };
    auto unit = [&](const std::string& l) {
        if (r.mem_pending && r.mem_last == in.pc)
            r.mem_tail = l;
        else
            r.line(l);
    };
    // trapping add/sub of the BIOS form: a signed overflow stores nothing
    auto overflow = [&](const std::string& a, const std::string& b, const char* op, unsigned dest) {
        step(r, in.mask);
        r.line("{");
        r.line("    const uint32_t x = " + a + ", y = " + b + ", v = x " + op + " y;");
        if (op[0] == '+')
            r.line("    if (~(x ^ y) & (x ^ v) & 0x80000000u) {");
        else
            r.line("    if ((x ^ y) & (x ^ v) & 0x80000000u) {");
        r.line("        ctx->pc = " + r.run(in.pc) + ";");
        r.line("        psx_arith_overflow(ctx);");
        r.line("        goto epilogue;");
        r.line("    }");
        if (dest != 0)
            r.line("    " + g(dest) + " = v;");
        r.line("}");
    };
    auto load = [&](const std::string& call, const std::string& cast, unsigned align) {
        if (r.bios() && align) {
            // the BIOS form traps a misaligned access before the load is taken
            r.line("if ((" + addr_expr(in) + ") & " + std::to_string(align) + "u) {");
            r.line("    psx_unaligned_access(ctx, " + addr_expr(in) + ", " + r.run(in.pc) + ");");
            r.line("    goto epilogue;");
            r.line("}");
        }
        if (auto e = r.mem_event.find(in.pc); r.mem_pending && e != r.mem_event.end()) {
            // in a run timed at its end: a plain RAM read, else the events
            // before it are timed and the load runs as usual
            const bool word = call == "psx_cyc_load_word", byte = call == "psx_cyc_load_byte";
            const std::string i = std::to_string(e->second) + "u";
            const auto grp = r.mem_loads.find(in.pc);
            std::string plain = "psx_ram_plain(a)";
            if (grp != r.mem_loads.end()) {
                // one test of the group's range, at its first load
                plain = "lg" + std::to_string(grp->second.id);
                if (grp->second.first)
                    r.line("const bool " + plain + " = psx_ram_range_plain(" + g(in.rs) + " + " +
                           k(uint32_t(grp->second.lo)) + ", " + g(in.rs) + " + " + k(uint32_t(grp->second.hi)) +
                           ");");
            }
            r.line("{");
            r.line("    const uint32_t a = " + addr_expr(in) + ";");
            r.line("    if (__builtin_expect(psx_cyc_walk_known(rw) && " + plain + ", 1)) {");
            if (in.rt != 0)
                r.line("        " + rt + " = " + cast +
                       std::string(word ? "psx_ram_ld32(a)" : byte ? "psx_ram_ld8(a)" : "psx_ram_ld16(a)") + ";");
            r.line("    } else {");
            r.line("        rw = psx_cyc_walk_sync(ctx, rev, " + i + ", rw) + 0x100u;");
            const std::string c = call + "(ctx, a, " + std::to_string(in.rt) + ", " + k(in.mask) + ")";
            r.line(in.rt != 0 ? "        " + rt + " = " + cast + c + ";" : "        (void)" + c + ";");
            r.line("        " + called_out);
            r.line("    }");
            r.line("}");
            return;
        }
        const std::string c = call + "(ctx, " + addr_expr(in) + ", " + std::to_string(in.rt) + ", " + k(in.mask) + ")";
        if (in.rt != 0)
            r.line(rt + " = " + cast + c + ";");
        else
            r.line("(void)" + c + ";");
    };
    // acc is an accessor member (ctx->acc) or, for the narrow stores that
    // hand the whole register to the bus, a function taking ctx first
    auto store = [&](const std::string& acc, const std::string& val, unsigned align) {
        const bool fn = acc.rfind("psx_", 0) == 0;
        auto call = [&](const std::string& a) { return fn ? acc + "(ctx, " + a + ", " + val + ");" : "ctx->" + acc + "(" + a + ", " + val + ");"; };
        step(r, in.mask);
        if (auto e = r.mem_event.find(in.pc); r.mem_pending && e != r.mem_event.end()) {
            // in a run timed at its end: off main RAM the events up to this
            // store's step are timed first
            // a store the bus would only land is landed here (the guarded
            // store PC of the low-RAM rules always takes the bus)
            const std::string i = std::to_string(e->second) + "u";
            const bool land = (in.pc | r.p->form.run_or) != 0x00001CE4u;
            const std::string bytes = in.op == CgOp::Sw ? "4u" : in.op == CgOp::Sh ? "2u" : "1u";
            const auto grp = r.mem_stores.find(in.pc);
            const std::string v = grp == r.mem_stores.end() ? "" : "sg" + std::to_string(grp->second.id);
            if (land && grp != r.mem_stores.end() && grp->second.first) {
                // one test of the group's pages, at its first store
                r.line("const bool " + v + " = (pf & PSX_BODY_STORE) && psx_store_range_plain(" + g(in.rs) + " + " +
                       k(uint32_t(grp->second.lo)) + ", " + g(in.rs) + " + " + k(uint32_t(grp->second.hi)) + ");");
            }
            r.line("{");
            r.line("    const uint32_t a = " + addr_expr(in) + ";");
            if (land) {
                r.line("    if (__builtin_expect((pf & PSX_BODY_STORE) && " +
                       (v.empty() ? std::string("psx_store_page_plain(a)") : v) + ", 1)) {");
                r.line("        g_debug_last_store_pc = " + r.run(in.pc) + ";");
                r.line("        psx_store_land(a, " + val + ", " + bytes + ");");
                r.line("    } else {");
            } else {
                r.line("    {");
            }
            r.line("        if (!__builtin_expect(psx_cyc_walk_known(rw) && psx_ram_plain(a), 1))");
            r.line("            rw = psx_cyc_walk_sync(ctx, rev, " + i + " + 1u, rw);");
            r.line("        g_debug_last_store_pc = " + r.run(in.pc) + ";");
            r.line("        " + call("a"));
            r.line("        " + called_out);
            r.line("    }");
            r.line("}");
            return;
        }
        if (r.bios() && align) {
            r.line("{");
            r.line("    const uint32_t a = " + addr_expr(in) + ";");
            r.line("    if (a & " + std::to_string(align) + "u) {");
            r.line("        psx_unaligned_access(ctx, a, " + r.run(in.pc) + ");");
            r.line("        goto epilogue;");
            r.line("    }");
            r.line("    g_debug_last_store_pc = " + r.run(in.pc) + ";");
            r.line("    " + call("a"));
            r.line("}");
            return;
        }
        r.line("g_debug_last_store_pc = " + r.run(in.pc) + ";");
        r.line(call(addr_expr(in)));
    };
    switch (in.op) {
    case CgOp::Sll: alu(rt + " << " + std::to_string(in.sa)); break;
    case CgOp::Srl: alu(rt + " >> " + std::to_string(in.sa)); break;
    case CgOp::Sra: alu("(uint32_t)((int32_t)" + rt + " >> " + std::to_string(in.sa) + ")"); break;
    case CgOp::Sllv: alu(rt + " << (" + rs + " & 31u)"); break;
    case CgOp::Srlv: alu(rt + " >> (" + rs + " & 31u)"); break;
    case CgOp::Srav: alu("(uint32_t)((int32_t)" + rt + " >> (" + rs + " & 31u))"); break;
    case CgOp::Add:
        if (r.bios()) { overflow(rs, rt, "+", in.rd); break; }
        [[fallthrough]];
    case CgOp::Addu: alu(rs + " + " + rt); break;
    case CgOp::Sub:
        if (r.bios()) { overflow(rs, rt, "-", in.rd); break; }
        [[fallthrough]];
    case CgOp::Subu: alu(rs + " - " + rt); break;
    case CgOp::And: alu(rs + " & " + rt); break;
    case CgOp::Or: alu(rs + " | " + rt); break;
    case CgOp::Xor: alu(rs + " ^ " + rt); break;
    case CgOp::Nor: alu("~(" + rs + " | " + rt + ")"); break;
    case CgOp::Slt: alu("(uint32_t)((int32_t)" + rs + " < (int32_t)" + rt + ")"); break;
    case CgOp::Sltu: alu("(uint32_t)(" + rs + " < " + rt + ")"); break;
    case CgOp::Addi:
        if (r.bios()) { overflow(rs, si, "+", in.rt); break; }
        [[fallthrough]];
    case CgOp::Addiu: alui(rs + " + " + si); break;
    case CgOp::Slti: alui("(uint32_t)((int32_t)" + rs + " < (int32_t)" + si + ")"); break;
    case CgOp::Sltiu: alui("(uint32_t)(" + rs + " < " + si + ")"); break;
    case CgOp::Andi: alui(rs + " & " + ui); break;
    case CgOp::Ori: alui(rs + " | " + ui); break;
    case CgOp::Xori: alui(rs + " ^ " + ui); break;
    case CgOp::Lui: alui(k(in.uimm << 16)); break;
    case CgOp::Mfhi:
    case CgOp::Mflo: {
        const std::string v = in.op == CgOp::Mfhi ? "ctx->hi" : "ctx->lo";
        const unsigned rd = (in.mask & ~1u) ? unsigned(__builtin_ctz(in.mask & ~1u)) : 0u;
        if (r.body() && !r.timed_steps.count(in.pc) && (in.mask & ~1u) == (rd ? 1u << rd : 0u)) {
            // off a run: the step and the stall at once
            set_reg(r, in.rd, v);
            r.line("pf = psx_muldiv_read_at(ctx, pf, pe, " + std::to_string(rd) + "u, &q);");
            break;
        }
        step(r, in.mask);
        set_reg(r, in.rd, v);
        unit(stall);
        break;
    }
    case CgOp::Mthi: step(r, in.mask); r.line("ctx->hi = " + rs + ";"); break;
    case CgOp::Mtlo: step(r, in.mask); r.line("ctx->lo = " + rs + ";"); break;
    case CgOp::Mult: step(r, in.mask); unit(muldiv("psx_gen_mult")); break;
    case CgOp::Multu: step(r, in.mask); unit(muldiv("psx_gen_multu")); break;
    case CgOp::Div: step(r, in.mask); unit(muldiv("psx_gen_div")); break;
    case CgOp::Divu: step(r, in.mask); unit(muldiv("psx_gen_divu")); break;
    case CgOp::Lb: load("psx_cyc_load_byte", "(uint32_t)(int8_t)", 0); break;
    case CgOp::Lbu: load("psx_cyc_load_byte", "(uint32_t)(uint8_t)", 0); break;
    case CgOp::Lh: load("psx_cyc_load_half", "(uint32_t)(int16_t)", 1); break;
    case CgOp::Lhu: load("psx_cyc_load_half", "(uint32_t)(uint16_t)", 1); break;
    case CgOp::Lw: load("psx_cyc_load_word", "", 3); break;
    case CgOp::Lwl:
    case CgOp::Lwr: {
        const std::string c = std::string(in.op == CgOp::Lwl ? "psx_lwl" : "psx_lwr") + "(ctx, " +
                              addr_expr(in) + ", " + rt + ", " + std::to_string(in.rt) + ", " + k(in.mask) + ")";
        r.line(in.rt != 0 ? rt + " = " + c + ";" : "(void)" + c + ";");
        break;
    }
    case CgOp::Sb: store("psx_cpu_store_byte", rt, 0); break;
    case CgOp::Sh: store("psx_cpu_store_half", rt, 1); break;
    case CgOp::Sw: store("write_word", rt, 3); break;
    case CgOp::Swl:
    case CgOp::Swr:
        step(r, in.mask);
        r.line("g_debug_last_store_pc = " + k(in.pc) + ";");
        r.line(std::string(in.op == CgOp::Swl ? "psx_swl" : "psx_swr") + "(ctx, " + addr_expr(in) + ", " + rt + ");");
        break;
    case CgOp::Mfc0:
        step(r, 0);
        r.line("{");
        r.line("    const uint32_t v = ctx->cop0[" + std::to_string(in.rd) + "];");
        r.line("    ctx->pending_load_delay = 0;");
        if (in.rt != 0)
            r.line("    " + rt + " = v;");
        else
            r.line("    (void)v;");
        r.line("    ctx->pending_load_reg = " + std::to_string(in.rt) + ";");
        r.line("}");
        break;
    case CgOp::Mtc0: step(r, 0); r.line("ctx->cop0[" + std::to_string(in.rd) + "] = " + rt + ";"); break;
    case CgOp::Rfe:
        step(r, 0);
        r.line("ctx->cop0[12] = (ctx->cop0[12] & ~0xFu) | ((ctx->cop0[12] >> 2) & 0xFu);");
        r.line("psx_rfe_mark_escape();");
        break;
    case CgOp::Gte: step(r, 0); r.line("gte_execute(ctx, " + k(in.word & 0x1FFFFFFu) + ");"); break;
    case CgOp::Mtc2:
        step(r, 0);
        r.line("psx_gte_stall(ctx);");
        r.line("gte_write_data(ctx, " + std::to_string(in.rd) + ", " + rt + ");");
        break;
    case CgOp::Ctc2:
        step(r, 0);
        r.line("psx_gte_stall(ctx);");
        r.line("gte_write_ctrl(ctx, " + std::to_string(in.rd) + ", " + rt + ");");
        break;
    case CgOp::Mfc2:
    case CgOp::Cfc2: {
        step(r, 0);
        r.line("psx_gte_read(ctx, " + std::to_string(in.rt) + ");");
        const std::string c = std::string(in.op == CgOp::Mfc2 ? "gte_read_data" : "gte_read_ctrl") + "(ctx, " +
                              std::to_string(in.rd) + ")";
        r.line(in.rt != 0 ? rt + " = " + c + ";" : "(void)" + c + ";");
        break;
    }
    case CgOp::Lwc2:
        if (r.bios()) { // a misaligned word: trapped before any step, as for LW
            r.line("if ((" + addr_expr(in) + ") & 3u) {");
            r.line("    psx_unaligned_access(ctx, " + addr_expr(in) + ", " + r.run(in.pc) + ");");
            r.line("    goto epilogue;");
            r.line("}");
        }
        step(r, 0);
        r.line("psx_gte_stall(ctx);");
        r.line("gte_write_data(ctx, " + std::to_string(in.rt) + ", psx_cyc_lwc2_read(ctx, " + addr_expr(in) + "));");
        break;
    case CgOp::Swc2:
        step(r, 0);
        r.line("psx_gte_stall(ctx);");
        r.line("{");
        r.line("    const uint32_t a = " + addr_expr(in) + ";");
        if (r.bios()) {
            r.line("    if (a & 3u) {");
            r.line("        psx_unaligned_access(ctx, a, " + r.run(in.pc) + ");");
            r.line("        goto epilogue;");
            r.line("    }");
        }
        r.line("    const uint32_t v = gte_read_data(ctx, " + std::to_string(in.rt) + ");");
        r.line("    g_debug_last_store_pc = " + r.run(in.pc) + ";");
        r.line("    ctx->write_word(a, v);");
        r.line("    gte_precision_store_word(a, " + std::to_string(in.rt) + ");");
        r.line("}");
        break;
    case CgOp::Syscall:
        step(r, 0);
        if (r.bios()) {
            // the handler may leave for the dispatcher with pc where it resumes
            r.line("ctx->pc = " + r.run(in.pc) + ";");
            r.line("if (psx_syscall(ctx, " + g(2) + "))");
            r.line("    goto epilogue;");
        } else if (r.in_slot) {
            // EPC names the branch and Cause.BD, BT and TAR tell of it, as
            // the processor does
            r.line("ctx->pc = " + r.run(in.pc - 4) + ";");
            r.line("psx_syscall_in_slot(ctx, " + k(in.code) + ", " + slot_next(r, in.pc) + ");");
        } else {
            r.line("ctx->pc = " + r.run(in.pc) + ";");
            r.line("psx_syscall(ctx, " + k(in.code) + ");");
        }
        break;
    case CgOp::Break:
        step(r, 0);
        r.line("psx_break(ctx, " + k(in.code) + ", " + r.run(in.pc) + ");");
        r.line("goto epilogue;");
        break;
    case CgOp::Invalid:
        // not an R3000A instruction: the guest's handler takes it
        step(r, 0);
        r.line("ctx->pc = psx_reserved_instruction(ctx, " + r.run(in.pc) + ", " + exception_slot_args(r, in) + ");");
        r.line("goto epilogue;");
        break;
    case CgOp::CopAbsent:
        // no coprocessor there: nothing happens unless it is unusable
        step(r, 0);
        r.line("if (const uint32_t vector = psx_coprocessor_absent(ctx, " + r.run(in.pc) + ", " +
               std::to_string((in.word >> 26) & 3u) + "u, " + exception_slot_args(r, in) + ")) {");
        r.line("    ctx->pc = vector;");
        r.line("    goto epilogue;");
        r.line("}");
        break;
    default:
        // a transfer in a delay slot (only seen in data decoded as code): its step only
        step(r, in.mask);
        break;
    }
    // an instruction no run times may call out (its own step and the unit's
    // timing only call into the clock)
    if (r.body() && !r.timed_steps.count(in.pc) && !register_only(r, in) && !run_closer(in))
        r.line(called_out);
}

// The end of a run timed at its end: after its last instruction's effect.
void mem_run_finish(Region& r, uint32_t last)
{
    if (!r.mem_pending || r.mem_last != last)
        return;
    for (const std::string& l : r.mem_end)
        r.line(l);
    if (!r.mem_tail.empty())
        r.line(r.mem_tail);
    r.mem_tail.clear();
    r.mem_pending = false;
    r.mem_event.clear();
    r.mem_fetch.clear();
    r.mem_stores.clear();
    r.mem_loads.clear();
}

void mem_run_close(Region& r)
{
    if (r.mem_open && !r.mem_pending) {
        r.line("}");
        r.mem_open = false;
    }
}

void emit_fetch(Region& r, uint32_t a)
{
    if (auto f = r.mem_fetch.find(a); r.mem_pending && f != r.mem_fetch.end()) {
        // a fetch of a run timed at its end: a miss is left for the end
        // (the run's table holds the outcomes), at once when one before it
        // was (none before the first), or taken here
        const unsigned j = f->second.first, e = f->second.second;
        const std::string args = "(ctx, rev, " + r.mem_seg + ", " + std::to_string(r.mem_fetches) + "u, " +
                                 std::to_string(j) + "u, " + std::to_string(e) + "u, rw, pf";
        r.line("if (__builtin_expect(!psx_icache_hit(" + r.run(a) + "), 0)) {");
        // the fetch's place and the run's bound as one word (see
        // psx_cyc_walk_fetch_left), where they fit; else no miss is left
        const bool packs = r.mem_packs;
        // only a packing run's words are used (its fetches number 8 at most)
        const std::string left = packs ? "rw = psx_cyc_walk_fetch_left(ctx, rev, " + r.mem_seg + ", rw, pf, " +
                                             k(r.mem_fetches | e << 4 | r.mem_bound << 12 | 1u << (24 + j)) + ");"
                                       : std::string();
        if (r.mem_seg != "0" && packs && j == 0) {
            r.line("    " + left);
            r.line("    " + epoch_check);
        } else if (r.mem_seg != "0" && packs) {
            r.line("    if (rw >> PSX_CYC_WALK_MISSED) {");
            r.line("        rw |= 1u << (PSX_CYC_WALK_MISSED + " + std::to_string(j) + "u);");
            r.line("    } else {");
            r.line("        " + left);
            r.line("        " + epoch_check);
            r.line("    }");
        } else {
            r.line("    rw = psx_cyc_walk_fetch" + args + ");");
            r.line("    " + epoch_check);
        }
        r.line("}");
        return;
    }
    if (r.timed_fetches.count(a))
        return;
    if (r.p->form.per_insn)
        r.line("psx_icache_fetch(ctx, " + r.run(a) + ");");
    else if (r.body()) // only a miss changes anything; most skip the model's fetch
        r.line("if (!psx_icache_hit(" + r.run(a) + ")) { pf = psx_icache_miss_body(ctx, " + r.run(a) +
               ", pf, pe); q = 0; }");
    else
        r.line("if (!psx_icache_hit(" + r.run(a) + ")) psx_icache_fetch(ctx, " + r.run(a) + ");");
}

void emit_delay_slot(Region& r, uint32_t a)
{
    mem_run_finish(r, a - 4); // a run that ends at the transfer
    if ((a & 15) == 0 || r.p->form.uncached)
        emit_fetch(r, a);
    r.in_slot = true;
    emit_effect(r, r.at(a));
    r.in_slot = false;
    mem_run_finish(r, a);
}

// The interrupt check at a transfer to pc: the fast form tests inline
// whether the check would end at once. kept: the body's batch may still be
// out of the clock (psx_cyc_body_due), folded in before the call as the
// flush at the transfer would have.
std::string irq_check(const Region& r, const std::string& pc, bool kept = false)
{
    const std::string call = "psx_check_interrupts_at(ctx, " + pc + ");";
    if (r.p->form.per_insn)
        return call;
    if (!r.body())
        return "if (!psx_irq_quiet(ctx)) " + call;
    // the state part of the quiet test is kept from block end to block end
    return "if (!psx_irq_quiet_kept(ctx, &iq)) { " + std::string(kept ? "psx_cyc_batch_flush_slow(); " : "") + call +
           " " + called_out + " }";
}

// The batch flush at a transfer.
std::string flush(const Region& r)
{
    return r.body() ? "pf = psx_cyc_body_flush(pf);" : "psx_cyc_batch_flush();";
}

// Whether a transfer to t stays inside the region (a goto).
bool stays(const Region& r, uint32_t t) { return r.inside(t) && r.starts.count(t) != 0; }

// The flush at a transfer of which some way out stays in the function body:
// the body keeps its batch while the devices are not due; the ways that
// leave flush it before their interrupt check.
std::string due(const Region& r) { return r.body() ? "pf = psx_cyc_body_due(pf);" : flush(r); }

// flushed: right after the transfer's flush and interrupt check, where the
// body's exit needs no flush of its own while the word's clock bit holds.
void leave(Region& r, const std::string& pc_expr, bool flushed = true)
{
    r.line("ctx->pc = " + pc_expr + ";");
    r.line(flushed && r.body() ? "goto leave_flushed;" : "goto epilogue;");
}

// Continue at a constant guest address: a goto inside the region, else an exit.
void continue_at(Region& r, uint32_t t)
{
    if (r.inside(t) && r.starts.count(t))
        r.line("goto " + label(t) + ";");
    else
        leave(r, r.run(t));
}

void emit_transfer(Region& r, const CgInsn& in)
{
    const uint32_t ds = in.pc + 4, next = in.pc + 8;
    r.cur = in.pc;
    step(r, in.mask);
    r.line("{");
    std::string save = r.ind;
    r.ind += "    ";
    switch (in.flow) {
    case CgFlow::Branch:
    case CgFlow::BranchLink: {
        const std::string cond = branch_cond(in);
        const bool two = in.op == CgOp::Beq || in.op == CgOp::Bne;
        r.line("const uint32_t s = " + g(in.rs) + ";");
        if (two)
            r.line("const uint32_t t = " + g(in.rt) + ";");
        if (in.flow == CgFlow::BranchLink)
            r.line(g(31) + " = " + r.run(next) + ";");
        emit_delay_slot(r, ds);
        if (in.flow == CgFlow::BranchLink && r.bios())
            r.line(g(31) + " = " + r.run(next) + ";");
        const bool taken_stays = in.flow != CgFlow::BranchLink && stays(r, in.target);
        const bool keep = r.body() && (taken_stays || stays(r, next));
        r.line(keep ? due(r) : flush(r));
        r.line("if (" + cond + ") {");
        r.ind += "    ";
        if (keep && !taken_stays)
            r.line(flush(r));
        r.line(irq_check(r, r.run(in.target), keep && taken_stays));
        if (in.flow == CgFlow::BranchLink)
            leave(r, r.run(in.target));
        else
            continue_at(r, in.target);
        r.ind.resize(r.ind.size() - 4);
        r.line("}");
        if (keep && !stays(r, next))
            r.line(flush(r));
        r.line(irq_check(r, r.run(next), keep && stays(r, next)));
        continue_at(r, next);
        break;
    }
    case CgFlow::Jump: {
        emit_delay_slot(r, ds);
        const bool keep = r.body() && stays(r, in.target);
        r.line(keep ? due(r) : flush(r));
        r.line(irq_check(r, r.run(in.target), keep));
        continue_at(r, in.target);
        break;
    }
    case CgFlow::Call:
        r.line(g(31) + " = " + r.run(next) + ";");
        emit_delay_slot(r, ds);
        if (r.bios()) // the BIOS form writes the link again after the delay slot
            r.line(g(31) + " = " + r.run(next) + ";");
        r.line(flush(r));
        r.line(irq_check(r, r.run(in.target)));
        leave(r, r.run(in.target));
        break;
    case CgFlow::JumpReg:
    case CgFlow::CallReg: {
        r.line("const uint32_t v = " + g(in.rs) + ";");
        if (in.flow == CgFlow::CallReg && in.rd != 0)
            r.line(g(in.rd) + " = " + r.run(next) + ";");
        emit_delay_slot(r, ds);
        if (in.flow == CgFlow::CallReg && in.rd != 0 && r.bios())
            r.line(g(in.rd) + " = " + r.run(next) + ";");
        // the fast form flushes once for every way out (the target does
        // not depend on the flush); the cases of a jump table keep the
        // batch while the devices are not due
        const auto jt = in.flow == CgFlow::JumpReg ? r.f->jump_tables.find(in.pc) : r.f->jump_tables.end();
        const bool table = jt != r.f->jump_tables.end();
        if (r.body())
            r.line(table ? due(r) : flush(r));
        if (table) {
            std::set<uint32_t> seen;
            r.line("switch (v) {");
            for (uint32_t t : jt->second) {
                if (!r.inside(t) || !seen.insert(t).second)
                    continue;
                r.line("case " + r.run(t) + ":");
                if (!r.body())
                    r.line("    " + flush(r));
                r.line("    " + irq_check(r, r.run(t), r.body()));
                r.line("    goto " + label(t) + ";");
            }
            r.line("default: break;");
            r.line("}");
        }
        if (!r.body() || table)
            r.line(flush(r));
        r.line(irq_check(r, "v"));
        leave(r, "v");
        break;
    }
    default: break;
    }
    r.ind = save;
    r.line("}");
}

void emit_fall_through(Region& r)
{
    const uint32_t next = r.f->end;
    const CgProgram& p = *r.p;
    const bool has_symbol = std::binary_search(p.stubs.begin(), p.stubs.end(), next) ||
                            std::any_of(p.functions.begin(), p.functions.end(),
                                        [&](const CgFunction& o) { return o.entry == next; });
    if (!has_symbol || r.bios() || p.form.overlay) {
        // the BIOS and overlay forms leave every fall-through to the dispatcher
        leave(r, r.run(next), false);
        return;
    }
    r.line("if (psx_game_text_native_ok(" + k(next) + "))");
    r.line("    " + cg_function_name(next) + "(ctx);");
    r.line("else");
    r.line("    ctx->pc = " + k(next) + ";");
    r.line("goto epilogue;");
}

void emit_blocks(Region& r)
{
    bool open = false; // the previous code can run into the next address
    for (uint32_t a = r.lo; a < r.hi;) {
        const bool start = r.starts.count(a) != 0;
        if (start) {
            r.timed_steps.clear();
            r.timed_fetches.clear();
            r.out += label(a) + ":\n";
            if (r.body() && r.bios()) {
                r.line("if (__builtin_expect(pf != PSX_BODY_FAST, 0)) {");
                r.line("    pf = psx_body_flags(ctx) | PSX_BODY_NOSLICE;");
                r.line("    pe = g_psx_service_epoch;");
                r.line("}");
            } else if (r.body()) {
                // one test while the word is all fast (no precise slicing
                // then); else the slice, and the word read again after it
                r.line("if (__builtin_expect(pf != PSX_BODY_FAST, 0)) {");
                r.line("    q = 0;");
                r.line("    if (g_psx_precise_slice && psx_slice_block_impl(ctx, " + k(a) + ", " +
                       std::to_string(block_length(r, a)) + ", 0))");
                r.line("        goto epilogue;");
                r.line("    pf = psx_body_flags(ctx);");
                r.line("    pe = g_psx_service_epoch;");
                r.line("}");
            } else if (!r.bios()) {
                r.line("if (g_psx_precise_slice && psx_slice_block_impl(ctx, " + k(a) + ", " +
                       std::to_string(block_length(r, a)) + ", 0))");
                r.line("    goto epilogue;");
            }
            emit_fetch(r, a);
            emit_run(r, a);
            open = true;
        } else if (!open) {
            // code no transfer reaches (data decoded as code, or dead code): its own block
            r.starts.insert(a);
            continue;
        } else {
            const bool timed = r.timed_steps.count(a) != 0;
            if ((a & 15) == 0 || r.p->form.uncached)
                emit_fetch(r, a);
            if (!timed)
                emit_run(r, a);
        }
        const CgInsn in = r.at(a);
        if (cg_is_transfer(in)) {
            emit_transfer(r, in);
            open = false;
            a += r.inside(a + 4) && r.starts.count(a + 4) ? 4 : 8;
        } else {
            emit_effect(r, in);
            mem_run_finish(r, a);
            open = in.flow != CgFlow::Trap;
            a += 4;
        }
        mem_run_close(r);
    }
    if (open)
        emit_fall_through(r);
}

std::string resume_switch(const Region& r, const std::vector<uint32_t>& points)
{
    std::string s;
    s += "    {\n";
    s += "        const uint32_t p = ctx->pc;\n";
    s += "        if (p != 0) {\n";
    s += "            ctx->pc = 0;\n";
    s += "            switch (p) {\n";
    for (uint32_t a : points)
        s += "            case " + k(resume_value(*r.p, a)) + ": goto " + label(a) + ";\n";
    s += "            default: break;\n";
    s += "            }\n";
    s += "        }\n";
    s += "    }\n";
    return s;
}

} // namespace

std::string cg_function_name(uint32_t entry) { return "func_" + hex8(entry); }
std::string cg_alias_body_name(uint32_t entry) { return "psx_alias_body_" + hex8(entry); }
std::string cg_function_name(const CgProgram& p, uint32_t a) { return p.form.fn_prefix + hex8(cg_key(p.form, a)); }
std::string cg_alias_body_name(const CgProgram& p, uint32_t a) { return p.form.alias_prefix + hex8(cg_key(p.form, a)); }
std::string cg_continuation_name(const CgProgram& p, uint32_t owner_key, uint32_t resume_key)
{
    return cg_function_name(p, owner_key) + "_cont_" + hex8(resume_key + p.form.resume_add);
}

std::string cg_emit_stub(uint32_t a)
{
    return "extern \"C\" void " + cg_function_name(a) + "(CPUState* ctx)\n{\n    psx_unknown_dispatch(ctx, " + k(a) +
           ", " + k(a) + ");\n}\n\n";
}

std::string cg_emit_stub(const CgProgram& p, uint32_t a)
{
    if (!p.form.bios)
        return cg_emit_stub(a);
    // BIOS stubs report the ROM form of the address with the table key
    return "extern \"C\" void " + cg_function_name(p, a) + "(CPUState* ctx)\n{\n    psx_unknown_dispatch(ctx, " +
           k(resume_value(p, a)) + ", " + k(cg_key(p.form, a)) + ");\n}\n\n";
}

static std::string emit_main(const CgProgram& p, const CgFunction& f)
{
    Region r{&p, &f, f.entry, f.end, Form::Main, {}, {}, "    ", false, 0, {}, {}, false, false, 0, {}, {}, {}, {}, 0, {}, {}, {}, 0};
    compute_starts(r);
    emit_blocks(r);
    const std::string fn = cg_function_name(p, f.entry);
    std::string s = "extern \"C\" void " + fn + "(CPUState* ctx)\n{\n";
    if (r.body())
        s += main_body_locals(fn);
    if (p.form.bios) {
        // the BIOS form marks its key on every entry, resumes included
        s += "    g_psx_cyc_bb_defer += 1;\n";
        s += "    g_psx_last_fn_entry = " + k(cg_key(p.form, f.entry)) + ";\n";
        if (!f.resumes.empty())
            s += resume_switch(r, f.resumes);
    } else if (f.resumes.empty()) {
        s += "    g_psx_last_fn_entry = " + k(cg_key(p.form, f.entry)) + ";\n";
        s += "    g_psx_cyc_bb_defer += 1;\n";
    } else {
        s += "    g_psx_cyc_bb_defer += 1;\n";
        s += resume_switch(r, f.resumes);
        s += "    g_psx_last_fn_entry = " + k(cg_key(p.form, f.entry)) + ";\n";
    }
    s += r.out;
    if (r.body()) {
        // the batch is in the clock and nothing is attached: the depth only
        // the word carried out for the chain: this function's address while
        // the word is whole, else 0
        s += "leave_flushed:\n";
        s += "    if (__builtin_expect((pf & PSX_BODY_CLOCK) != 0, 1)) {\n";
        s += "        g_psx_body_carry = pf == PSX_BODY_FAST ? (uintptr_t)&" + fn + " : 0u;\n";
        s += "        psx_cyc_bb_defer_leave();\n";
        s += "        return;\n";
        s += "    }\n";
        s += "epilogue:\n    g_psx_body_carry = 0;\n    psx_cyc_bb_defer_end();\n}\n\n";
        return s;
    }
    s += "epilogue:\n    psx_cyc_bb_defer_end();\n}\n\n";
    return s;
}

static std::string emit_alias(const CgProgram& p, const CgFunction& f)
{
    Region r{&p, &f, f.aliases.front(), f.end, Form::AliasBody, {}, {}, "    ", false, 0, {}, {}, false, false, 0, {}, {}, {}, {}, 0, {}, {}, {}, 0};
    compute_starts(r);
    emit_blocks(r);
    std::vector<uint32_t> points;
    for (uint32_t a : f.resumes)
        if (a >= r.lo)
            points.push_back(a);
    std::string s = "extern \"C\" void " + cg_alias_body_name(p, f.entry) + "(CPUState* ctx, uint32_t entry)\n{\n";
    if (r.body())
        s += body_locals;
    if (!points.empty())
        s += resume_switch(r, points);
    s += "    switch (entry) {\n";
    for (uint32_t a : f.aliases)
        s += "    case " + k(a) + ": goto " + label(a) + ";\n";
    s += "    default: return;\n    }\n";
    s += r.out;
    // an alias body leaves the depth and the batch to an enclosing function
    s += "leave_flushed:\nepilogue:\n    return;\n}\n\n";
    for (uint32_t a : f.aliases) {
        s += "extern \"C\" void " + cg_function_name(p, a) + "(CPUState* ctx)\n{\n";
        s += "    g_psx_last_fn_entry = " + k(cg_key(p.form, a)) + ";\n";
        s += "    " + cg_alias_body_name(p, f.entry) + "(ctx, " + k(a) + ");\n}\n\n";
    }
    return s;
}

// BIOS continuation stubs: the dispatched return point becomes the resume
// value of the function (or alias entry) that owns it.
static std::string emit_continuations(const CgProgram& p, const CgFunction& f)
{
    std::string s;
    for (uint32_t r : f.resumes) {
        const bool in_alias = !f.aliases.empty() && r >= f.aliases.front();
        const uint32_t owner = in_alias ? f.aliases.front() : f.entry;
        s += "extern \"C\" void " + cg_continuation_name(p, f.entry, r) + "(CPUState* ctx)\n{\n";
        s += "    ctx->pc = " + k(resume_value(p, r)) + ";\n";
        s += "    " + cg_function_name(p, owner) + "(ctx);\n}\n\n";
    }
    return s;
}

std::string cg_emit_function_alias(const CgProgram& p, const CgFunction& f)
{
    return f.aliases.empty() ? std::string() : emit_alias(p, f);
}

std::string cg_emit_function(const CgProgram& p, const CgFunction& f)
{
    std::string s = emit_main(p, f) + cg_emit_function_alias(p, f);
    if (p.form.bios)
        s += emit_continuations(p, f);
    return s;
}
