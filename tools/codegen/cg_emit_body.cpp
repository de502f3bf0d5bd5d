// Emission of a guest function in the body form. Straight code runs as
// runs (cg_run.h): their effects inline, their timing charged where they
// end as worked out from an assumed load-delay class, every rare path (a
// cache miss, an access off plain RAM, a device due, a run started in
// another class) one call to the body's out-of-line paths (psx_body.h). A
// transfer tests the batch against the devices' deadline and counts the
// quiet interrupt check inline; all else is its full path.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "cg_batch_local.h"
#include "cg_emit_forms.h"
#include "cg_line_held.h"
#include "cg_run.h"
#include "cg_text.h"
#include "psx_body.h"

namespace {

constexpr unsigned kMaxRun = 120; // instructions: fits the word's walk fields

struct Body : CgRegion {
    bool in_slot = false;
    // the run being emitted
    CgRun cur;
    std::vector<CgInsn> members;
    unsigned ri = 0;       // its instruction being emitted
    bool in_run = false;
    bool run_missed = false; // the run has a psx_body_miss point
    // the run's points of kind 3 whose entry takes a second miss to the
    // outcomes of the runs with both (psx_body_mark_s0 ...)
    std::set<unsigned> pair_points;
    // block starts assumed clean where a way in leaves a load's class
    std::set<uint32_t> loaded_in;
    // the unit read whose wait its set tested already (0: none): only
    // register steps between, so no path reaches it with the batch or dl
    // moved but the set's slow one, which marks uw
    unsigned waited = 0;
    // divides' known waits left to the run's end charge: no fetch point
    // after them in the run, the unit's later accesses count them in
    // their inline charge and take them into the batch around their calls
    // out, every way out of the run's end but the commit adds them first
    uint32_t folded = 0;
    // the run's last unit set, whose read starts the next run: its test
    // shared with that read as above, the run's slow end marking uw too
    // (set: its index; the read's pc, the class and charge its run is
    // worked out with, the pair); armed: the set took the shared form;
    // carried: this run's first member is that read
    struct Carry {
        bool on = false, armed = false;
        unsigned set = 0;
        uint32_t pc = 0, cls = 0, kt = 0;
        CgRun::UnitPair up;
    } carry;
    bool carried = false;
    std::string run_pc, run_info;
    uint32_t run_a = 0; // the run's first instruction
    unsigned runs = 0;     // numbers the runs' labels
    // The code right after a run's outcome as worked out, whose word is
    // then exactly the class cls's: the checks that word makes no-ops (a
    // fall-through block's slice test, a unit run's walk test) emitted
    // there are jumped over from the outcome, the other ways in keep them.
    struct Skip {
        size_t from = std::string::npos, to = std::string::npos; // the jump's place, the stretch's end
        uint32_t cls = 0;
        bool used = false;
        std::string jump, label;
    } skip;
    // the check about to be emitted follows the outcome's stretch
    bool skippable(uint32_t cls) const { return skip.to == out.size() && skip.cls == cls; }
    bool skippable_whole() const { return skip.to == out.size(); }
    // the stretch reaches the output's end (used: it holds a check)
    void skip_extend(bool used) { skip.to = out.size(), skip.used |= used; }
    void skip_close()
    {
        if (skip.used) {
            out.insert(skip.to, skip.label + ":\n");
            out.insert(skip.from, skip.jump);
        }
        skip = Skip{};
    }
    bool direct = false;   // guest calls are made at their sites
    // A block that loops on itself by the branch at its end (again_block):
    // its start and that branch, and the copies made so far (their labels'
    // suffix).
    uint32_t again_head = ~0u, again_end = 0;
    unsigned agains = 0;
    std::map<uint32_t, uint32_t> back_rows; // per return point, its row's number (a hint)
    // Inside a run the registers it reads after writing them live in
    // locals (grN): loaded before the instruction that first reads them
    // where two read them before the first write (else read in ctx up to
    // it), back in ctx after the last instruction naming them and before
    // every path that reads ctx or leaves (the slow paths, the traps); the
    // plain paths, the cache miss calls and the unit timing read none of
    // them and change none.
    bool holding = false;
    uint32_t keep = 0;     // the registers the run holds in locals
    uint32_t held = 0;     // locals that hold their register's value
    uint32_t dirty = 0;    // locals written by the run's earlier instructions
    uint32_t written = 0;  // written by the instruction being emitted
    uint32_t declared = 0; // every local the function uses
    unsigned last_use[32] = {}; // per register, the run's last instruction naming it
    uint32_t reread = 0;        // kept registers read by two instructions before their first write
    // per instruction of the run: a multiply/divide whose hi (1), lo (2) a
    // later one reads, kept in a local (ghi, glo) from its result; a read
    // of hi/lo that takes it there
    std::vector<uint8_t> hl_keep;
    std::vector<bool> hl_local;
    uint32_t hl_declared = 0;
    // a multiply/divide whose hi and lo a later one of the run replaces
    // before the run's end: its results in ghi and glo alone, put in ctx
    // only on the paths that read ctx or leave (hl_pending: not there yet)
    std::vector<bool> hl_defer;
    bool hl_pending = false;
    unsigned burst_left = 0; // stores of the run emitted with the one before
    bool store_bus = false;  // stores take the bus, their plain path tested already
    bool load_bus = false;   // loads take their full path, their plain path tested already
    // A plain word store that another word store of the run follows
    // before its next fetch point leaves the store PC and the store count
    // to that one, which writes them once for both: st_n stores landed and
    // not counted yet, st_pc the latest store's PC. Nothing outside the
    // body reads either between two of them but through a call out (a
    // rare path), before which they are brought up to date (store_sync),
    // the count taken back after it where it joins the plain way
    // (store_resync). A fetch point ends the wait: in a program larger
    // than the guest's cache its miss is taken most times, and the
    // count brought up to date and back there costs more than it saves.
    unsigned st_n = 0;
    uint32_t st_pc = 0;
    // block starts inside a line that every way in has fetched: no fetch of their own
    std::set<uint32_t> line_held;
    // a table jump's load keeps its address in jx, which picks the case:
    // the loads that do
    std::set<uint32_t> jx_loads;
    bool table_load(const CgInsn& in) const
    {
        if (bios() || in.op != CgOp::Lw)
            return false;
        for (const auto& [jr, t] : f->table_loads)
            if (t.ld == in.pc)
                return true;
        return false;
    }
    Body(const CgProgram& p, const CgFunction& f, bool alias)
        : CgRegion(p, f, alias), line_held(cg_line_held_starts(*this))
    {
    }
    // a block start's fetch comes first (the line's start's in any case)
    bool start_fetch(uint32_t a) const { return (a & 15u) == 0 || !line_held.count(a); }
    void line(const std::string& s);
    void hold_start(uint32_t regs) { holding = true, keep = regs, held = dirty = written = 0; }
    // the locals of the registers in mask loaded where not held yet
    void preload(uint32_t mask)
    {
        for (mask &= keep & ~held & reread & ~1u; mask; mask &= mask - 1) {
            const unsigned n = unsigned(__builtin_ctz(mask));
            CgRegion::line("gr" + std::to_string(n) + " = ctx->gpr[" + std::to_string(n) + "];");
            held |= 1u << n, declared |= 1u << n;
        }
    }
    void commit() { dirty |= written, written = 0; }
    // After the run's instruction i: the locals no later instruction names
    // go back to ctx now, so that none is held to the run's end (ctx then
    // holds what the end's write-back would have put there).
    void retire(unsigned i)
    {
        commit();
        for (uint32_t m = dirty; m; m &= m - 1) {
            const unsigned n = unsigned(__builtin_ctz(m));
            if (last_use[n] > i)
                continue;
            CgRegion::line("ctx->gpr[" + std::to_string(n) + "] = gr" + std::to_string(n) + ";");
            dirty &= ~(1u << n), held &= ~(1u << n);
        }
    }
    // the run's writes so far back in ctx, at the indent ind
    void flush(const std::string& ind = "")
    {
        for (uint32_t m = dirty; m; m &= m - 1) {
            const std::string n = std::to_string(__builtin_ctz(m));
            CgRegion::line(ind + "ctx->gpr[" + n + "] = gr" + n + ";");
        }
        if (hl_pending)
            CgRegion::line(ind + "ctx->hi = ghi, ctx->lo = glo;");
    }
    std::string at_k(unsigned i, uint32_t k, unsigned kind = 0) const
    {
        if (moved(i))
            return "(" + cg_k(PSX_RUN_AT(i, k, kind)) + " + (fx << 8))";
        return cg_k(PSX_RUN_AT(i, k, kind));
    }
    // the unit's charge k at the run's instruction i, moved where the miss
    // of the run's unit_fix point was taken to its outcome
    bool moved(unsigned i) const { return in_run && cur.unit_fix_at >= 0 && i >= unsigned(cur.unit_fix_at); }
    std::string unit_k(unsigned i, uint32_t k) const
    {
        return moved(i) ? "(" + std::to_string(k) + "u + fx)" : std::to_string(k) + "u";
    }
    std::string run_args() const { return run_pc + ", " + run_info; }
    // a call out after waits left to the end charge: those waits in the
    // batch while it reads it (a unit access's inline test counts them in
    // its charge instead)
    std::string fold_in() const { return folded ? "g_psx_cyc_batch += " + std::to_string(folded) + "u, " : ""; }
    std::string fold_out() const { return folded ? ", g_psx_cyc_batch -= " + std::to_string(folded) + "u" : ""; }
};

// While a run holds the registers: every ctx->gpr[n] of the line names
// its local. A write (the statement's target) makes the local hold the
// value; a read of a register whose local does not hold it stays in ctx,
// which then holds its value (a local is written back before it lets go).
void Body::line(const std::string& s)
{
    if (!holding)
        return CgRegion::line(s);
    static const std::string key = "ctx->gpr[";
    std::string o;
    size_t at = 0;
    unsigned target = 0;
    const size_t lead = s.find_first_not_of(' ');
    for (size_t k; (k = s.find(key, at)) != std::string::npos;) {
        const size_t e = s.find(']', k);
        const std::string n = s.substr(k + key.size(), e - k - key.size());
        const unsigned r = unsigned(std::stoul(n));
        const bool write = k == lead && s.compare(e + 1, 3, " = ") == 0;
        if (!(keep >> r & 1u) || (!write && !(held >> r & 1u))) {
            o += s.substr(at, e + 1 - at);
            at = e + 1;
            continue;
        }
        if (write)
            target = r;
        declared |= 1u << r;
        o += s.substr(at, k - at) + "gr" + n;
        at = e + 1;
    }
    if (target)
        written |= 1u << target, held |= 1u << target;
    CgRegion::line(o + s.substr(at));
}

// The register an instruction of a run writes (0: none).
unsigned write_of(const CgInsn& in)
{
    std::string v;
    unsigned d = 0;
    if (cg_alu_value(in, false, &v, &d))
        return d;
    switch (in.op) {
    case CgOp::Mfhi: case CgOp::Mflo: case CgOp::Jalr: return in.rd;
    case CgOp::Lb: case CgOp::Lbu: case CgOp::Lh: case CgOp::Lhu: case CgOp::Lw: return in.rt;
    case CgOp::Jal: case CgOp::Bltzal: case CgOp::Bgezal: return 31;
    default: return 0;
    }
}

// The registers an instruction of a run reads.
uint32_t reads_of(const CgInsn& in)
{
    const uint32_t s = 1u << in.rs, t = 1u << in.rt;
    switch (in.op) {
    case CgOp::Sll: case CgOp::Srl: case CgOp::Sra: return t;
    case CgOp::Lui: case CgOp::Mfhi: case CgOp::Mflo: case CgOp::J: case CgOp::Jal: return 0;
    case CgOp::Addi: case CgOp::Addiu: case CgOp::Slti: case CgOp::Sltiu: case CgOp::Andi: case CgOp::Ori:
    case CgOp::Xori: case CgOp::Mthi: case CgOp::Mtlo: case CgOp::Jr: case CgOp::Jalr:
    case CgOp::Bltz: case CgOp::Bgez: case CgOp::Bltzal: case CgOp::Bgezal: case CgOp::Blez: case CgOp::Bgtz:
    case CgOp::Lb: case CgOp::Lbu: case CgOp::Lh: case CgOp::Lhu: case CgOp::Lw:
        return s;
    default: return s | t;
    }
}

std::string addr_expr(const CgInsn& in) { return cg_gpr(in.rs) + " + " + cg_k(uint32_t(in.simm)); }

void set_reg(Body& r, unsigned rd, const std::string& expr)
{
    if (rd != 0)
        r.line(cg_gpr(rd) + " = " + expr + ";");
}

// Instructions whose effect reads and writes guest registers only.
bool register_only(const Body& r, const CgInsn& in)
{
    return cg_is_register_only(in.op);
}

bool ram_access(const CgInsn& in)
{
    switch (in.op) {
    case CgOp::Lw: case CgOp::Lh: case CgOp::Lhu: case CgOp::Lb: case CgOp::Lbu:
    case CgOp::Sw: case CgOp::Sh: case CgOp::Sb: return true;
    default: return false;
    }
}

bool unit_set(const CgInsn& in)
{
    return in.op == CgOp::Mult || in.op == CgOp::Multu || in.op == CgOp::Div || in.op == CgOp::Divu;
}
bool unit_read(const CgInsn& in) { return in.op == CgOp::Mfhi || in.op == CgOp::Mflo; }

// The read of the run's unit set at i that waits on it, where only
// register steps come between (no slow path, no exit that comes back;
// the fetches' misses mark uw); 0: none.
unsigned waited_read(const Body& r, unsigned i)
{
    for (unsigned j = i + 1; j < r.cur.n; j++) {
        const CgInsn& in = r.members[j];
        if (unit_read(in))
            return r.cur.pair[j].paired || r.cur.pair[j].fetched ? j : 0u;
        if (!register_only(r, in))
            return 0;
    }
    return 0;
}

// Members of a run, but for the unit's reads (members only where the
// state they meet is quiet).
bool member(const Body& r, const CgInsn& in)
{
    return register_only(r, in) || ram_access(in) || unit_set(in) || cg_is_transfer(in);
}

// ---- runs ----

// The class a run after an instruction off a run most likely starts in.
uint32_t class_after(const CgInsn& in, uint32_t cls)
{
    switch (in.op) {
    case CgOp::Mfc0: case CgOp::Mfc2: case CgOp::Cfc2: case CgOp::Lwc2: case CgOp::Lwl: case CgOp::Lwr:
    case CgOp::Mfhi: case CgOp::Mflo:
        return PSX_LD_CLEAN;
    default: break;
    }
    if (cls == 255)
        return PSX_LD_CLEAN;
    CgLdState s = CgLdState::from_class(cls);
    s.step(in.mask);
    const uint32_t c = s.cls();
    return c == 255 ? PSX_LD_CLEAN : c;
}


// The run from a (nothing emitted of it yet): as many members as follow,
// worked out from class cls.
// The members of the run from a in class cls (first_fetch: a fetch before
// the first one). A fetch inside a load's window whose miss the run cannot
// take as worked out ends the run before the next multiply/divide unit
// access, whose inline timing counts on the charges as worked out.
std::vector<CgInsn> run_members(const Body& r, uint32_t a, uint32_t cls, bool first_fetch, unsigned most = kMaxRun)
{
    std::vector<CgInsn> v;
    CgLdState s = CgLdState::from_class(cls);
    bool loaded = false, odd_fetch = false;
    for (uint32_t x = a; x < r.hi && v.size() < most; x += 4) {
        if (x != a && r.starts.count(x))
            break;
        const CgInsn in = r.at(x);
        const bool odd_here =
            (x == a ? first_fetch : (x & 15u) == 0) && !(cls == PSX_LD_CLEAN && !loaded) && !s.miss_is_noop();
        if (unit_read(in) || unit_set(in)) {
            // a read's wait is charged inline only where no free cycle is left
            if ((x != a && (odd_fetch || odd_here)) || (unit_read(in) && !s.quiet()))
                break;
        } else if (!member(r, in)) {
            break;
        }
        odd_fetch |= odd_here;
        v.push_back(in);
        const CgRunEvent e = cg_run_event(in);
        loaded |= e.kind != 0;
        if (e.kind == 0)
            s.step(e.mask);
        else
            s.load(e.dest, e.mask, e.kind == 3);
        if (cg_is_transfer(in)) {
            const CgInsn ds = r.at(x + 4);
            const bool unit = unit_read(ds) || unit_set(ds);
            const bool fetch = (((x + 4) & 15u) == 0) && !(cls == PSX_LD_CLEAN && !loaded) && !s.miss_is_noop();
            if (r.p->image.contains(x + 4) && v.size() < most &&
                (unit ? !odd_fetch && !fetch && (!unit_read(ds) || s.quiet()) : member(r, ds)))
                v.push_back(ds);
            break;
        }
    }
    return v;
}

// The read that starts the run after v, where v's last unit set has only
// register steps after it and v falls through into that run: the carry.
void plan_carry(Body& r, const std::vector<CgInsn>& v)
{
    int set = -1;
    for (unsigned i = 0; i < v.size(); i++) {
        if (cg_is_transfer(v[i]))
            return;
        if (unit_set(v[i]))
            set = int(i);
        else if (!register_only(r, v[i]))
            set = -1;
    }
    const uint32_t nx = v.back().pc + 4, cls = r.cur.end_cls;
    if (set < 0 || cls == 255 || !r.inside(nx) || r.starts.count(nx) || !unit_read(r.at(nx)))
        return;
    const bool first_fetch = (nx & 15u) == 0;
    const std::vector<CgInsn> next = run_members(r, nx, cls, first_fetch);
    if (next.empty())
        return;
    const CgRun after = cg_work_out_run(next, first_fetch, cls);
    r.carry.on = true;
    r.carry.set = unsigned(set);
    r.carry.pc = nx;
    r.carry.cls = cls;
    r.carry.kt = after.kt[0];
    r.carry.up = cg_unit_pair_across(r.cur, unsigned(set), v[unsigned(set)].op, after);
}

bool plan_run(Body& r, uint32_t a, bool block_start, uint32_t cls, unsigned most = kMaxRun)
{
    const bool first_fetch = block_start ? r.start_fetch(a) : (a & 15u) == 0;
    const std::vector<CgInsn> v = run_members(r, a, cls, first_fetch, most);
    if (v.empty())
        return false;
    r.cur = cg_work_out_run(v, first_fetch, cls);
    r.members = v;
    r.ri = 0;
    r.waited = 0;
    r.folded = 0;
    r.carried = r.carry.armed && a == r.carry.pc && cls == r.carry.cls && r.cur.kt[0] == r.carry.kt;
    if (r.carried)
        r.cur.pair[0] = r.carry.up;
    r.carry = Body::Carry{};
    if (!r.in_slot)
        plan_carry(r, v);
    r.in_run = true;
    r.run_missed = false;
    r.pair_points.clear();
    if (r.cur.unit_fix_at >= 0)
        r.line("fx = 0;");
    r.run_pc = r.run(a);
    r.run_a = a;
    r.run_info = cg_k(PSX_RUN_INFO(r.cur.n, first_fetch, cls));
    r.runs++;
    if (r.cur.unit) {
        // the inline unit timing counts on the run's worked-out charges
        const bool dead = r.skippable(cls);
        r.line("if (__builtin_expect(pf != " + cg_k(PSX_BODY_EXPECT(cls)) + ", 0))");
        r.line(std::string("    ") + (r.carried ? "uw = 1, " : "") + "pf = psx_body_walk(&b, pf);");
        if (dead)
            r.skip_extend(true);
    }
    // a register the run reads after writing it: elsewhere a memory
    // operand costs no more than a local, which a call out would spill
    uint32_t wr = 0, more = 0, once = 0;
    r.reread = 0;
    for (unsigned i = 0; i < v.size(); i++) {
        const CgInsn& in = v[i];
        more |= wr & reads_of(in);
        r.reread |= once & reads_of(in) & ~wr;
        once |= reads_of(in) & ~wr;
        wr |= 1u << write_of(in);
        for (uint32_t m = reads_of(in) | 1u << write_of(in); m; m &= m - 1)
            r.last_use[__builtin_ctz(m)] = i;
    }
    // hi and lo as the run's last multiply/divide left them: nothing in
    // the run between (the unit's other paths only time it) changes them
    r.hl_keep.assign(v.size(), 0);
    r.hl_local.assign(v.size(), false);
    int from = -1;
    for (unsigned i = 0; i < v.size(); i++) {
        const CgOp op = v[i].op;
        if (op == CgOp::Mult || op == CgOp::Multu || op == CgOp::Div || op == CgOp::Divu)
            from = int(i);
        else if (op == CgOp::Mthi || op == CgOp::Mtlo)
            from = -1;
        else if ((op == CgOp::Mfhi || op == CgOp::Mflo) && from >= 0)
            r.hl_keep[from] |= op == CgOp::Mfhi ? 1u : 2u, r.hl_local[i] = true;
    }
    r.hl_defer.assign(v.size(), false);
    r.hl_pending = false;
    for (unsigned i = 0, last = ~0u; i < v.size(); i++) {
        if (unit_set(v[i])) {
            if (last != ~0u)
                r.hl_defer[last] = true;
            last = i;
        } else if (v[i].op == CgOp::Mthi || v[i].op == CgOp::Mtlo || cg_is_transfer(v[i])) {
            last = ~0u;
        }
    }
    r.hold_start(more & ~1u);
    return true;
}

// The first four members of a run as psx_body_end_after's walk of a
// shadow reads them; false where a step names more registers than the
// packing holds.
bool after_words(const Body& r, uint64_t& w)
{
    w = 0;
    for (unsigned j = 0; j < 4 && j < r.cur.n && j < r.members.size(); j++) {
        const CgRunEvent e = cg_run_event(r.members[j]);
        uint64_t f = PSX_BODY_AFTER_LOAD;
        if (e.kind == 0) {
            f = 0;
            unsigned k = 0;
            for (uint32_t m = e.mask & ~1u; m; m &= m - 1, k++) {
                if (k == 3)
                    return false;
                f |= (uint64_t)__builtin_ctz(m) << (5 * k);
            }
        }
        w |= f << (16 * j);
    }
    return true;
}

uint32_t return_class(const CgProgram& p, uint32_t callee);

// The shadow a run at resume point a most likely starts in where not
// clean: the callee's usual return class, or for a call through a register
// the shadow returns leave most often; PSX_LD_UNKNOWN for none.
uint32_t resume_shadow(const Body& r, uint32_t a)
{
    if (a < r.f->entry + 8 || std::find(r.f->resumes.begin(), r.f->resumes.end(), a) == r.f->resumes.end())
        return PSX_LD_UNKNOWN;
    const CgInsn call = r.at(a - 8);
    uint32_t c = PSX_LD_UNKNOWN;
    if (call.flow == CgFlow::Call)
        c = return_class(*r.p, call.target);
    else if (call.flow == CgFlow::CallReg) {
        return_class(*r.p, 0); // works the program's return classes out, its usual shadow with them
        c = r.p->return_shadow;
    }
    return c >= PSX_LD_SHADOW(1, 1) && c != PSX_LD_UNKNOWN ? c : PSX_LD_UNKNOWN;
}

// psx_body_end_after's walk of shadow d, free over w: the steps that take
// the free cycles, 0 where the run of `to` ends with one left.
uint32_t after_walk_steps(uint64_t w, uint32_t d, uint32_t free, uint32_t to)
{
    uint32_t first = 4;
    for (uint32_t j = 0; j < 4 && first == 4; j++) {
        const uint32_t f = (uint32_t)(w >> (16 * j)) & 0xFFFFu;
        if ((f & PSX_BODY_AFTER_LOAD) || (f & 31u) == d || ((f >> 5) & 31u) == d || ((f >> 10) & 31u) == d)
            first = j;
    }
    const uint32_t n = std::min(free, first + 1u);
    return n <= to ? n : 0u;
}

// The run's end: its outcome as worked out, else the rest replayed.
void end_run(Body& r)
{
    const CgRun& run = r.cur;
    const std::string n = std::to_string(r.runs);
    if (r.st_n != 0)
        throw std::logic_error("a run ends with stores not counted at " + cg_hex8(r.st_pc));
    r.commit();
    r.flush();
    r.hl_pending = false;
    r.holding = false;
    // the carried read's set took the shared test: every way but the
    // outcome as worked out leaves that read its own
    r.carry.armed = r.carry.on && r.waited == run.n;
    // a miss's outcome: its charge, its writes and its class
    auto outcome = [&](const auto& o, const std::string& ind) {
        if (o.charge)
            r.line(ind + "g_psx_cyc_batch += " + std::to_string(o.charge) + "u;");
        for (const std::string& w : o.writes)
            r.line(ind + w);
        if (o.end_cls != run.cls)
            r.line(ind + "pf ^= " + cg_k((run.cls ^ o.end_cls) << PSX_BODY_LD_SHIFT) + ";");
    };
    r.line("if (__builtin_expect(pf != " + cg_k(PSX_BODY_EXPECT(run.cls)) + ", 0)) {");
    if (r.carry.armed)
        r.line("    uw = 1;");
    // the waits left to the end charge are the paths' below as they stand
    const uint32_t folded = r.folded;
    if (folded)
        r.line("    g_psx_cyc_batch += " + std::to_string(folded) + "u;");
    // the usual way here after a miss inside a load's window taken where
    // the steps take it, the run as worked out but for that miss (and the
    // interrupt state), is psx_body_end's first test, which then hands pf
    // back as it is for the outcome worked out for the miss: made here,
    // the miss's instruction with it, no call, where the word is the one
    // such a miss leaves with the interrupt state still quiet (one compare
    // of the whole word); any other word takes the end's call
    for (const auto& [i, o] : run.miss_outcomes) {
        const uint32_t own = PSX_BODY_EXPECT(run.cls) | PSX_BODY_MISS_AT | i << 23;
        r.line("    if (pf == " + cg_k(own) + ") {");
        r.line("        pf &= 0xFFFFu;");
        outcome(o, "        ");
        r.line("        goto A" + n + ";");
        r.line("    }");
    }
    // ... and after a second miss the word with both (its second in bits
    // 16-22)
    for (const CgRun::PairOutcome& po : run.pair_outcomes) {
        if (!r.pair_points.count(po.second))
            continue;
        const uint32_t own = PSX_BODY_EXPECT(run.cls) | PSX_BODY_MISS_AT | po.first << 23 | po.second << 16;
        r.line("    if (pf == " + cg_k(own) + ") {");
        r.line("        pf &= 0xFFFFu;");
        outcome(po.o, "        ");
        r.line("        goto A" + n + ";");
        r.line("    }");
    }
    // a run at a resume point: the callee's last load often leaves a
    // shadow there, whose walk the run's own words settle (the words this
    // code is the translation of); so does a load at the end of a way into
    // its block that lost the vote
    uint64_t after = 0;
    if (run.cls == PSX_LD_CLEAN &&
        (std::find(r.f->resumes.begin(), r.f->resumes.end(), run.a0) != r.f->resumes.end() ||
         r.loaded_in.count(run.a0)) &&
        after_words(r, after)) {
        char k[24];
        std::snprintf(k, sizeof k, "0x%016llXull", (unsigned long long)after);
        // the callee's likeliest shadow taken here: with the word still
        // that class every fetch point of the run hit (a miss there would
        // have changed it), so psx_body_end_after's outcome is the walk
        // of these words alone, known now: the slot emptied, the rest as
        // a step leaves it, the cycles the shadow took off the charge
        const uint32_t sh = resume_shadow(r, run.a0);
        if (sh != PSX_LD_UNKNOWN) {
            const uint32_t d = (sh - PSX_LD_SHADOW(1, 1)) / 5u + 1u, free = (sh - PSX_LD_SHADOW(1, 1)) % 5u + 1u;
            const uint32_t steps = after_walk_steps(after, d, free, run.n);
            if (steps != 0) {
                r.line("    if (pf == " + cg_k(PSX_BODY_EXPECT(sh)) + ") {");
                r.line("        pf = " + cg_k(PSX_BODY_EXPECT(PSX_LD_CLEAN)) + ";");
                r.line("        ctx->load_stall[" + std::to_string(d) + "] = 0;");
                r.line("        psx_body_ld_tail(ctx, " + std::to_string(d) + "u);");
                r.line("        g_psx_cyc_batch -= " + std::to_string(steps + folded) + "u;");
                r.line("        goto C" + n + ";");
                r.line("    }");
            }
        }
        r.line("    pf = psx_body_end_after(ctx, &b, pf, " + r.run_args() + ", " + k + ");");
    } else {
        r.line(std::string("    pf = ") + (r.run_missed ? "psx_body_end_missed" : "psx_body_end") + "(ctx, &b, pf, " +
               r.run_args() + ");");
    }
    r.line("    if (pf & PSX_BODY_COMMIT) {");
    r.line("        pf &= 0xFFFFu;");
    if (folded)
        r.line("        g_psx_cyc_batch -= " + std::to_string(folded) + "u;");
    r.line("        goto C" + n + ";");
    r.line("    }");
    if (!run.miss_outcomes.empty()) {
        // a miss inside a load's window taken where the steps take it:
        // the outcome worked out for it
        r.line("    if (pf & PSX_BODY_MISS_AT) {");
        // with a second miss's outcomes the key is both (the first's
        // instruction, then the second's, 0 for none)
        const bool pairs = !r.pair_points.empty();
        r.line(pairs ? "        const uint32_t i = (pf >> 16) & 0x3FFFu;" : "        const uint32_t i = (pf >> 23) & 0x7Fu;");
        r.line("        pf &= 0xFFFFu;");
        r.line("        switch (i) {");
        for (const auto& [i, o] : run.miss_outcomes) {
            r.line("        case " + std::to_string(pairs ? i << 7 : i) + "u:");
            outcome(o, "            ");
            r.line("            break;");
        }
        for (const CgRun::PairOutcome& po : run.pair_outcomes) {
            if (!r.pair_points.count(po.second))
                continue;
            r.line("        case " + std::to_string(po.first << 7 | po.second) + "u:");
            outcome(po.o, "            ");
            r.line("            break;");
        }
        r.line("        default: break;");
        r.line("        }");
        r.line("    }");
    }
    r.line("    goto A" + n + ";");
    r.line("}");
    r.skip_close();
    r.out += "C" + n + ":\n";
    if (run.end.charge + folded)
        r.line("g_psx_cyc_batch += " + std::to_string(run.end.charge + folded) + "u;");
    for (const std::string& w : run.writes)
        r.line(w);
    if (run.end_cls != run.cls)
        r.line("pf ^= " + cg_k((run.cls ^ run.end_cls) << PSX_BODY_LD_SHIFT) + ";");
    r.skip.from = r.out.size();
    r.skip.jump = r.ind + "goto W" + n + ";\n";
    r.skip.label = "W" + n;
    r.skip.cls = run.end_cls;
    r.out += "A" + n + ":\n";
    r.skip_extend(false);
    r.in_run = false;
}

// Whether a word store follows the run's instruction i before the run's
// next fetch point: every such one either counts the stores before it with
// its own or leaves them to a later one, so the last one counts them all.
bool store_follows(const Body& r, unsigned i)
{
    const size_t n = std::min<size_t>(r.cur.n, r.members.size());
    for (size_t j = i + 1; j < n && !r.cur.fetch_at(unsigned(j)); j++)
        if (r.members[j].op == CgOp::Sw)
            return true;
    return false;
}

// The run's stores not counted yet brought up to date before a call out.
void store_sync(Body& r, const std::string& ind)
{
    if (r.st_n == 0)
        return;
    r.line(ind + "g_debug_last_store_pc = " + r.run(r.st_pc) + ";");
    r.line(ind + "g_guest_store_count += " + std::to_string(r.st_n) + "u;");
}

// After the call out, on a way that joins the plain one: the count less
// the stores the run's later store counts.
void store_resync(Body& r, const std::string& ind)
{
    if (r.st_n != 0)
        r.line(ind + "g_guest_store_count -= " + std::to_string(r.st_n) + "u;");
}

// `if (test) call` at ind, the stores not counted yet brought up to date
// around the call.
void call_out_if(Body& r, const std::string& ind, const std::string& test, const std::string& call)
{
    r.line(ind + test);
    if (r.st_n == 0) {
        r.line(ind + "    " + call);
        return;
    }
    r.line(ind + "{");
    store_sync(r, ind + "    ");
    r.line(ind + "    " + call);
    store_resync(r, ind + "    ");
    r.line(ind + "}");
}

// At the run's unit_fix point: the unit's charges moved once its miss
// went to its outcome (the word then names it), else left.
std::string unit_fix_of(const Body& r, unsigned i)
{
    if (r.cur.unit_fix_at != int(i))
        return "";
    return ", fx = (pf >> 23) == " + cg_k(0x80u | i) + " ? " + cg_k(uint32_t(r.cur.unit_fix)) + " : 0u";
}

void fetch_in_run(Body& r, uint32_t a)
{
    const unsigned i = r.ri;
    if (!r.cur.fetch_at(i))
        return;
    // a miss between a set and the read that shares its test leaves the
    // read its own
    const std::string mark = (r.waited != 0 && i <= r.waited) || (r.carried && i == 0) ? "uw = 1, " : "";
    // a miss taken is a call out: no store waits for a later one across it,
    // no wait is left to the end charge before it
    if (r.st_n != 0)
        throw std::logic_error("a fetch point with stores not counted at " + cg_hex8(a));
    if (r.folded != 0)
        throw std::logic_error("a fetch point after a wait left to the end charge at " + cg_hex8(a));
    const std::string tag = "g_psx_icache_tv[" + std::to_string((a >> 2) & 0x3FFu) + "] != " + r.run(a);
    const uint64_t where = uint64_t(PSX_RUN_AT(i, r.cur.k[i], r.cur.kind[i])) << 32 |
                           PSX_RUN_INFO(r.cur.n, r.cur.first_fetch, r.cur.cls);
    char w[40];
    std::snprintf(w, sizeof w, "0x%016llXull", (unsigned long long)where);
    // a fetch that may take the usual miss is known here: the short entry
    const uint32_t pc = a | r.p->form.run_or;
    if (r.cur.kind[i] != 0 && pc <= 0x9FFFFFFFu && PSX_BODY_PACKS(pc) && i < 128u &&
        r.cur.k_bound[i] < PSX_BODY_PACK_K) {
        // the usual point: pc and where in one constant, the entry the
        // fetch's word in its line. Its call stays in line, skipped by one
        // short jump: where a program outgrows the guest's cache these
        // fetches miss often, and a call kept apart costs a jump there and
        // one back on top of the site's own bytes.
        r.line("if (__builtin_expect_with_probability(" + tag + ", 0, 0.1))");
        // in a 32-bit constant where it fits (a clean class, a small i and
        // k), up to the whole range of the short form's charge.
        const uint32_t short_k = PSX_BODY_SHORT_K;
        const bool short_form = r.cur.cls == PSX_LD_CLEAN && i < PSX_BODY_SHORT_I && r.cur.k_bound[i] < short_k;
        // a mark entry reads the point's bit 3 as the outcomes of a second
        // miss there being made (the bit of one after a miss of kind 3
        // sends a point to the miss entry instead)
        const bool pair = short_form && r.cur.kind[i] == 3 && !r.cur.noop_after_miss[i] &&
                          std::any_of(r.cur.pair_outcomes.begin(), r.cur.pair_outcomes.end(),
                                      [&](const CgRun::PairOutcome& po) { return po.second == i; });
        if (pair)
            r.pair_points.insert(i);
        char p[40];
        if (short_form)
            std::snprintf(p, sizeof p, "0x%08Xu",
                          PSX_BODY_PACK_SHORT(pc, i, r.cur.k_bound[i], r.cur.kind[i], r.cur.first_fetch,
                                              r.cur.noop_after_miss[i] || pair));
        else
            std::snprintf(p, sizeof p, "0x%016llXull",
                          (unsigned long long)PSX_BODY_PACK(pc, i, r.cur.k_bound[i], r.cur.kind[i],
                                                            r.cur.first_fetch, r.cur.cls, r.cur.noop_after_miss[i]));
        const char* const form = !short_form ? "w" : pc & 0x80000000u ? "k" : "s";
        // a short point of kind 2 or 3 without the bit of one after a miss
        // of kind 3 goes to the entry of its kind, which reads no kind
        const unsigned kind = r.cur.kind[i];
        const char* const entry = kind == 1                                   ? "lead_"
                                  : !short_form || r.cur.noop_after_miss[i] ? "miss_"
                                  : kind == 2                               ? "keep_"
                                                                            : "mark_";
        // a short point by its call in the bodies' own convention
        // (psx_body_pt_lead_s0 ...: psx_body.h)
        r.line("    " + mark + "pf = psx_body_" + (short_form ? "pt_" : "") + entry + form +
               std::to_string((pc >> 2) & 3u) + "(pf, " + p + (short_form ? ", bt" : "") + ")" + unit_fix_of(r, i) +
               ";");
    } else if (r.cur.kind[i] != 0 && pc <= 0x9FFFFFFFu) {
        r.line("if (__builtin_expect(" + tag + ", 0))");
        r.line("    " + mark + "pf = " + (r.cur.kind[i] == 1 ? "psx_body_lead_b" : "psx_body_miss_b") + "(&b, pf, " +
               r.run(a) + ", " + w + ")" + unit_fix_of(r, i) + ";");
    } else {
        r.run_missed = true;
        r.line("if (__builtin_expect(" + tag + ", 0))");
        r.line("    " + mark + "pf = psx_body_miss(ctx, &b, pf, " + r.run_pc + ", " + w + ");");
    }
}

void fetch_off_run(Body& r, uint32_t a)
{
    r.line("if (__builtin_expect(g_psx_icache_tv[" + std::to_string((a >> 2) & 0x3FFu) + "] != " + r.run(a) +
           ", 0))");
    r.line("    pf = psx_body_fetch(ctx, &b, pf, " + r.run(a) + ");");
}

// the run's info and the point of its instruction r.ri in one word, as the
// shared calls of accesses off the plain path take them
std::string where_of(const Body& r)
{
    return "((uint64_t)" + r.at_k(r.ri, 0) + " << 32 | " + r.run_info + ")";
}

// the events before this instruction (through its own with through) timed apart
std::string sync(const Body& r, bool through)
{
    return "pf = psx_body_sync(ctx, &b, pf, " + r.run_args() + ", " + r.at_k(r.ri, 0) + ", " +
           (through ? "1" : "0") + ");";
}

// the inline unit timing's first arguments: the batch by address, which
// the batch pass hands the body's local
const std::string k_unit_args = "(ctx, &g_psx_cyc_batch, ";
const char* const k_refresh = "pf = psx_body_refresh(ctx, &b, pf);";
// the walk goes on after the instruction a call out timed itself
const char* const k_refresh_next = "pf = psx_body_refresh(ctx, &b, pf + 0x10000u);";
// paths that run guest code of their own hand the interrupt code its tick
// counter first and leave through the epilogue's end
const char* const k_tick_out = "g_psx_irq_hot.fast_maintenance = b.fmr - tk;";

// After a store off the plain path: with the cache isolated it can write
// the tags of the line it runs in, whose next words no fetch point of this
// code checks (a block start after a store checks its own); where one of
// them would miss, the body leaves at the next one for the interpreter to
// fetch them. Every count and cycle up to here is the store's sync, as at
// an exception.
void refresh_after_store(Body& r, uint32_t pc, const std::string& ind)
{
    const std::string next = !r.in_slot && ((pc + 4u) & 15u) != 0 ? r.run(pc + 4u) : "";
    if (r.bios() || next.empty()) {
        r.line(ind + k_refresh);
        return;
    }
    r.line(ind + "pf = psx_body_refresh_line(ctx, &b, pf, " + next + ");");
    r.line(ind + "if (__builtin_expect((pf & PSX_BODY_LEAVE) != 0, 0)) {");
    r.line(ind + "    " + k_tick_out);
    r.line(ind + "    ctx->pc = " + next + ";");
    r.line(ind + "    goto epilogue_done;");
    r.line(ind + "}");
}
// the body's exits: the running body back to the one it started under
const char* const k_body_back = "g_psx_body_cur = b.prev;";

// ---- effects ----

void effect_in_run(Body& r, const CgInsn& in)
{
    const std::string rs = cg_gpr(in.rs), rt = cg_gpr(in.rt);
    const std::string si = cg_k(uint32_t(in.simm)), ui = cg_k(in.uimm);
    auto alu = [&](const std::string& e) { set_reg(r, in.rd, e); };
    auto alui = [&](const std::string& e) { set_reg(r, in.rt, e); };
    auto trap = [&](const std::string& call, bool through) {
        r.flush("    ");
        store_sync(r, "    ");
        r.line("    " + sync(r, through));
        r.line("    " + std::string(k_tick_out));
        r.line("    " + call);
        r.line("    goto epilogue_done;");
    };
    auto overflow = [&](const std::string& a, const std::string& b, const char* op, unsigned dest) {
        r.line("{");
        r.line("    const uint32_t x = " + a + ", y = " + b + ", v = x " + op + " y;");
        r.line(std::string(op[0] == '+' ? "    if (__builtin_expect(~(x ^ y) & (x ^ v) & 0x80000000u, 0)) {"
                                        : "    if (__builtin_expect((x ^ y) & (x ^ v) & 0x80000000u, 0)) {"));
        r.ind += "    ";
        trap("ctx->pc = " + r.run(in.pc) + "; psx_arith_overflow(ctx);", true);
        r.ind.resize(r.ind.size() - 4);
        r.line("    }");
        if (dest != 0)
            r.line("    " + cg_gpr(dest) + " = v;");
        r.line("}");
    };
    // the access's address error, the events before it timed; the handler
    // runs from the vector
    auto address_error = [&](const std::string& test, bool store) {
        r.line("        if (__builtin_expect(" + test + ", 0)) {");
        r.line("            " + std::string(k_tick_out));
        r.line("            " + cg_address_error(r, in, r.in_slot, "a", store, true));
        r.line("            goto epilogue_done;");
        r.line("        }");
    };
    // an access off the plain path by one shared call: the body form's
    // accesses outside delay slots (a slot's exception names the branch),
    // whose runs lie in sequence from their first word
    auto apart = [&]() {
        if (r.bios() || r.in_slot)
            return false;
        if (in.pc != r.run_a + 4u * r.ri)
            throw std::logic_error("an access out of its run's sequence at " + cg_hex8(in.pc));
        return true;
    };
    // kind: the load as psx_body_load_apart takes it (PSX_BODY_LOAD_W ...)
    auto load = [&](const char* slow, const char* fast, const std::string& cast, unsigned align, bool byte,
                    uint32_t kind) {
        r.line("{");
        r.line("    const uint32_t a = " + addr_expr(in) + ";");
        if (r.bios() && align) {
            // the BIOS form traps a misaligned access before the load is taken
            r.line("    if (__builtin_expect(a & " + std::to_string(align) + "u, 0)) {");
            r.ind += "    ";
            trap("psx_unaligned_access(ctx, a, " + r.run(in.pc) + ");", false);
            r.ind.resize(r.ind.size() - 4);
            r.line("    }");
        }
        const std::string ok = byte ? "(pf & (PSX_BODY_MEM | PSX_BODY_BYTE)) == (PSX_BODY_MEM | PSX_BODY_BYTE)"
                                    : "(pf & PSX_BODY_MEM)";
        // a misaligned address fails the RAM test and raises its address
        // error on the slow path (the BIOS form trapped it above)
        const unsigned al = r.bios() ? 0u : align;
        if (r.load_bus) {
            r.line("    {");
        } else {
            r.line("    if (__builtin_expect(" + ok + " && psx_body_ram" +
                   (al ? "_aligned(a, " + std::to_string(al) + "u)" : "(a)") + ", 1)) {");
            if (in.rt != 0)
                r.line("        " + rt + " = " + cast + fast + "(ram, a);");
            r.line("    } else {");
        }
        r.flush("        ");
        store_sync(r, "        ");
        if (apart()) {
            // timed, checked and made by one call (psx_body_load_apart)
            r.line("        {");
            r.line("            uint64_t lv;");
            r.line("            lv = psx_body_load_apart(&b, pf, " + r.run_pc + ", " + where_of(r) + ", a, " +
                   cg_k(in.rt | kind << 8) + ", " + cg_k(in.mask) + ", tk);");
            r.line("            pf = (uint32_t)lv;");
            r.line("            if (__builtin_expect((pf & PSX_BODY_LEAVE) != 0, 0))");
            r.line("                goto epilogue_done;");
            if (in.rt != 0)
                r.line("            " + rt + " = (uint32_t)(lv >> 32);");
            r.line("        }");
        } else {
            r.line("        " + sync(r, false));
            if (al)
                address_error("a & " + std::to_string(al) + "u", false);
            const std::string c =
                std::string(slow) + "(ctx, a, " + std::to_string(in.rt) + ", " + cg_k(in.mask) + ")";
            r.line(in.rt != 0 ? "        " + rt + " = " + cast + c + ";" : "        (void)" + c + ";");
            r.line("        " + std::string(k_refresh_next));
        }
        store_resync(r, "        ");
        r.line("    }");
        if (r.table_load(in)) {
            r.line("    jx = a;");
            r.jx_loads.insert(in.pc);
        }
        r.line("}");
    };
    // acc is an accessor member (ctx->acc) or, for the narrow stores that
    // hand the whole register to the bus, a function taking ctx first
    auto store = [&](const std::string& acc, const std::string& val, unsigned align, unsigned bytes) {
        const bool fn = acc.rfind("psx_", 0) == 0;
        const std::string call = fn ? acc + "(ctx, a, " + val + ");" : "ctx->" + acc + "(a, " + val + ");";
        r.line("{");
        r.line("    const uint32_t a = " + addr_expr(in) + ";");
        if (r.bios() && align) {
            r.line("    if (__builtin_expect(a & " + std::to_string(align) + "u, 0)) {");
            r.ind += "    ";
            trap("psx_unaligned_access(ctx, a, " + r.run(in.pc) + ");", true);
            r.ind.resize(r.ind.size() - 4);
            r.line("    }");
        }
        // the guarded store PC of the low-RAM rules always takes the bus
        const bool land = (in.pc | r.p->form.run_or) != 0x00001CE4u;
        // a plain word store whose count and PC a later store of the run
        // writes; else the last one writes them for the run's stores
        const unsigned n = r.st_n;
        const bool word = !r.store_bus && land && !r.bios() && bytes == 4;
        const bool narrow = !r.store_bus && land && !r.bios() && bytes != 4;
        const bool defer = word && store_follows(r, r.ri);
        if (r.store_bus) {
            r.line("    {");
        } else if (narrow) {
            // a narrow store's plain path out of line: rare, and inline it
            // costs bytes at every site
            const char* st = bytes == 2 ? "psx_body_st16" : "psx_body_st8";
            r.line("    if (__builtin_expect((pf & PSX_BODY_STORE) && " + std::string(st) + "(a, " + val + ", " +
                   r.run(in.pc) + "), 1)) {");
            r.line("    } else {");
        } else if (land) {
            // a word store's inline: the call's argument moves, its result
            // test and the registers it clobbers cost more than the test
            r.line("    if (__builtin_expect((pf & PSX_BODY_STORE) && psx_store_page_at(ram, a, " +
                   std::to_string(r.bios() ? 0u : align) + "u), 1)) {");
            if (!defer) {
                r.line("        g_debug_last_store_pc = " + r.run(in.pc) + ";");
                if (n != 0)
                    r.line("        g_guest_store_count += " + std::to_string(n + 1) + "u;");
            }
            r.line(std::string("        psx_body_store_") + (defer || n != 0 ? "put" : "land") + "(ram, a, " + val +
                   ", " + std::to_string(bytes) + "u);");
            r.line("    } else {");
        } else {
            r.line("    {");
        }
        r.flush("        ");
        store_sync(r, "        ");
        if (apart()) {
            // timed, checked and made by one call (psx_body_store_apart)
            const uint32_t op = bytes | (((in.pc + 4u) & 15u) != 0 ? PSX_BODY_STORE_NEXT : 0u);
            r.line("        pf = psx_body_store_apart(&b, pf, " + r.run_pc + ", " + where_of(r) + ", a, " + val +
                   ", " + cg_k(op) + ", tk);");
            r.line("        if (__builtin_expect((pf & PSX_BODY_LEAVE) != 0, 0))");
            r.line("            goto epilogue_done;");
        } else {
            r.line("        " + sync(r, true));
            if (!r.bios() && align)
                address_error("a & " + std::to_string(align) + "u", true);
            r.line("        g_debug_last_store_pc = " + r.run(in.pc) + ";");
            r.line("        " + call);
            refresh_after_store(r, in.pc, "        ");
        }
        // the plain way left this store (defer) or the earlier ones
        // (narrow) to be counted later
        if (defer || (narrow && n != 0))
            r.line("        g_guest_store_count -= " + std::to_string(defer ? n + 1 : n) + "u;");
        r.line("    }");
        r.line("}");
        r.st_pc = in.pc;
        r.st_n = defer ? n + 1 : narrow ? n : 0;
    };
    const uint32_t kt = r.cur.kt[r.ri];
    std::string value;
    unsigned dest = 0;
    if (cg_alu_value(in, r.bios(), &value, &dest)) {
        if (dest == in.rd)
            alu(value);
        else
            alui(value);
        return;
    }
    switch (in.op) {
    case CgOp::Add: case CgOp::Sub: case CgOp::Addi:
        // only the BIOS form comes here: it traps a signed overflow
        if (in.op == CgOp::Addi)
            overflow(rs, si, "+", in.rt);
        else
            overflow(rs, rt, in.op == CgOp::Add ? "+" : "-", in.rd);
        break;
    case CgOp::Mthi: r.line("ctx->hi = " + rs + ";"); break;
    case CgOp::Mtlo: r.line("ctx->lo = " + rs + ";"); break;
    case CgOp::Mfhi:
    case CgOp::Mflo: {
        const bool local = r.hl_local[r.ri];
        set_reg(r, in.rd, in.op == CgOp::Mfhi ? (local ? "ghi" : "ctx->hi") : (local ? "glo" : "ctx->lo"));
        const CgRun::UnitPair& up = r.cur.pair[r.ri];
        std::string test = "!psx_body_unit_read" + k_unit_args + r.unit_k(r.ri, kt + r.folded) + ", b.dl)";
        std::string w, over;
        if (up.paired || up.fetched) {
            // the set earlier in the run: the wait is its latency less the
            // cycles between (a divide's known, a multiply's from the
            // latency kept at the set), where no fetch between missed
            w = up.latency ? std::to_string(int32_t(up.latency) - int32_t(up.d))
                : up.d >= 14 ? std::string("0")
                             : "(int32_t)ml - " + std::to_string(up.d);
            over = cg_unit_waits_over(up) ? "_over" : "";
            if (up.paired)
                test = "!psx_body_unit_wait" + over + k_unit_args + r.unit_k(r.ri, kt + r.folded) +
                       ", b.dl, " + w + ")";
        }
        // after a miss point the run is walked most times: not cold
        const std::string missed = r.run_missed ? "_missed" : "";
        const std::string slow = r.fold_in() + "pf = psx_body_muldiv_read" + missed + "(ctx, &b, pf, " + r.run_args() +
                                 ", " + r.at_k(r.ri, kt) + ")" + r.fold_out() + ";";
        if ((r.waited != 0 && r.waited == r.ri) || (r.carried && r.ri == 0)) {
            // the set's shared test failed, or a fetch between missed:
            // this read's own, apart
            const std::string apart = !up.paired ? "psx_body_unit_read_apart(ctx, "
                                      : r.run_missed ? "psx_body_unit_wait_missed("
                                                     : "psx_body_unit_wait_apart(";
            // a divide's wait is known: where nothing after it in the run
            // reads the batch but a unit access (no fetch point: its miss
            // would take the wait into the batch and back around its call
            // on a path that most times runs), it goes into the run's end
            // charge, its own way only taking it back out
            const int32_t known = up.latency ? int32_t(up.latency) - int32_t(up.d) : 0;
            bool fold = known > 1 && !r.bios();
            for (unsigned j = r.ri + 1; fold && j < r.cur.n; j++) {
                const CgInsn& m = r.members[j];
                fold = !r.cur.fetch_at(j) && (register_only(r, m) || cg_is_transfer(m) || unit_set(m) || unit_read(m));
            }
            const std::string in_s = r.fold_in();
            if (fold)
                r.folded += uint32_t(known);
            call_out_if(r, "", "if (__builtin_expect(uw != 0, 0))",
                        "uw = 0, " + in_s + "pf = " + apart + "&b, pf, " + r.run_args() + ", " + r.at_k(r.ri, kt) +
                            (up.paired ? ", " + w : std::string()) + ")" + r.fold_out() + ";");
            if (fold)
                break;
            r.line("else");
            r.line("    psx_body_unit_waited" + over + k_unit_args + w + ");");
            break;
        }
        call_out_if(r, "", "if (__builtin_expect(" + test + ", 0))", slow);
        break;
    }
    case CgOp::Mult: case CgOp::Multu: case CgOp::Div: case CgOp::Divu: {
        const char* fn = in.op == CgOp::Mult ? "psx_gen_mult" : in.op == CgOp::Multu ? "psx_gen_multu"
                         : in.op == CgOp::Div ? "psx_gen_div" : "psx_gen_divu";
        // a multiply's latency is kept for a read that waits on it later
        const bool keep = in.op == CgOp::Mult || in.op == CgOp::Multu;
        r.line("{");
        r.hl_pending = r.hl_defer[r.ri];
        if (r.hl_pending) {
            r.line("    const uint64_t l = " + std::string(fn) + "_hl(" + rs + ", " + rt + ", ghi, glo);");
            r.hl_declared |= 3u;
        } else {
            r.line("    const uint64_t l = " + std::string(fn) + "_value(ctx, " + rs + ", " + rt + ");");
            const uint8_t hl = r.hl_keep[r.ri];
            if (hl & 1u)
                r.line("    ghi = ctx->hi;");
            if (hl & 2u)
                r.line("    glo = ctx->lo;");
            r.hl_declared |= hl;
        }
        if (keep)
            r.line("    ml = l;");
        const std::string test =
            "if (__builtin_expect(!psx_body_unit_set" + k_unit_args + r.unit_k(r.ri, kt + r.folded) +
            ", b.dl, l), 0))";
        const std::string missed = r.run_missed ? "_missed" : "";
        const std::string slow = r.fold_in() + "pf = psx_body_muldiv_set" + missed + "(&b, pf, " + r.run_args() + ", " +
                                 r.at_k(r.ri, kt) + ", l)" + r.fold_out() + ";";
        const unsigned j = waited_read(r, r.ri);
        const bool carry = j == 0 && r.carry.on && r.carry.set == r.ri;
        if (j == 0 && !carry) {
            call_out_if(r, "    ", test, slow);
            r.line("}");
            break;
        }
        // the read's wait tested here with the set's (the read in the next
        // run: every fetch to the run's end marks uw)
        const uint32_t reach = carry ? r.carry.up.reach : r.cur.pair[j].reach;
        r.waited = carry ? r.cur.n : j;
        call_out_if(r, "    ",
                    "if (__builtin_expect(!psx_body_unit_set_to" + k_unit_args +
                        r.unit_k(r.ri, kt + r.folded) + ", b.dl, l, " + std::to_string(reach) + "u), 0))",
                    "uw = 1, " + r.fold_in() + "pf = psx_body_unit_set_" +
                        std::string(r.run_missed ? "missed" : "apart") + "(&b, pf, " + r.run_args() + ", " +
                        r.at_k(r.ri, kt) + ", l)" + r.fold_out() + ";");
        r.line("}");
        break;
        break;
    }
    case CgOp::Lb: load("psx_cyc_load_byte", "psx_ram_ld8", "(uint32_t)(int8_t)", 0, true, PSX_BODY_LOAD_B); break;
    case CgOp::Lbu:
        load("psx_cyc_load_byte", "psx_ram_ld8", "(uint32_t)(uint8_t)", 0, true, PSX_BODY_LOAD_BU);
        break;
    case CgOp::Lh: load("psx_cyc_load_half", "psx_ram_ld16", "(uint32_t)(int16_t)", 1, false, PSX_BODY_LOAD_H); break;
    case CgOp::Lhu:
        load("psx_cyc_load_half", "psx_ram_ld16", "(uint32_t)(uint16_t)", 1, false, PSX_BODY_LOAD_HU);
        break;
    case CgOp::Lw: load("psx_cyc_load_word", "psx_ram_ld32", "", 3, false, PSX_BODY_LOAD_W); break;
    case CgOp::Sb: store("psx_cpu_store_byte", rt, 0, 1); break;
    case CgOp::Sh: store("psx_cpu_store_half", rt, 1, 2); break;
    case CgOp::Sw: store("write_word", rt, 3, 4); break;
    default: break;
    }
}

unsigned load_align(const CgInsn& in);

bool ram_load(CgOp op)
{
    return op == CgOp::Lw || op == CgOp::Lh || op == CgOp::Lhu || op == CgOp::Lb || op == CgOp::Lbu;
}

// The word stores (or loads of any width) from the run's instruction i on
// that one test can take (burst_plain): as many as follow off the first
// one's base, no fetch between, within a page, no load but the last into
// the base; word stores apart by multiples of 4, and each load's distance
// from the lowest a multiple of its own alignment (lo aligned by the
// widest then holds every one aligned); 1 when no other follows or the
// form accesses otherwise.
unsigned access_burst(const Body& r, unsigned i)
{
    const CgInsn& first = r.members[i];
    const bool loads = ram_load(first.op);
    auto plain = [&](const CgInsn& in) {
        // the guarded store PC of the low-RAM rules always takes the bus
        return in.rs == first.rs &&
               (loads ? ram_load(in.op)
                      : in.op == CgOp::Sw && (in.pc | r.p->form.run_or) != 0x00001CE4u &&
                            ((uint32_t(in.simm) - uint32_t(first.simm)) & 3u) == 0);
    };
    if (r.bios() || r.in_slot || !(loads || first.op == CgOp::Sw) || !plain(first))
        return 1;
    int32_t lo = first.simm, hi = first.simm;
    unsigned k = 1;
    for (; i + k < r.cur.n && i + k < r.members.size(); k++) {
        const CgInsn& in = r.members[i + k];
        const CgInsn& before = r.members[i + k - 1];
        if (!plain(in) || r.cur.fetch_at(i + k) || std::max(hi, in.simm) - std::min(lo, in.simm) >= 4096 ||
            (loads && before.rt == first.rs))
            break;
        const int32_t nlo = std::min(lo, in.simm);
        bool aligned = true;
        for (unsigned j = 0; loads && j <= k; j++) {
            const CgInsn& m = r.members[i + j];
            aligned = aligned && ((uint32_t(m.simm) - uint32_t(nlo)) & load_align(m)) == 0;
        }
        if (!aligned)
            break;
        lo = nlo, hi = std::max(hi, in.simm);
    }
    return k;
}

// A burst's other path: its k accesses each their own full way, in order,
// with the flag that says their plain path was tested already.
void each_by_bus(Body& r, unsigned k, bool Body::*by_bus, bool commit_between)
{
    const unsigned i0 = r.ri;
    r.line("    } else {");
    const std::string save = r.ind;
    r.ind += "        ";
    r.*by_bus = true;
    for (unsigned j = 0; j < k; j++) {
        r.ri = i0 + j;
        if (j && commit_between)
            r.commit();
        effect_in_run(r, r.members[i0 + j]);
    }
    r.*by_bus = false;
    r.ind = save;
    r.ri = i0;
}

// k loads of the run from its instruction being emitted on: one test for
// their plain path, which reads RAM straight; else each its full path.
void load_burst_plain(Body& r, unsigned k)
{
    const unsigned i0 = r.ri;
    int32_t lo = r.members[i0].simm, hi = lo;
    unsigned align = 0;
    bool byte = false;
    for (unsigned j = 0; j < k; j++) {
        const CgInsn& in = r.members[i0 + j];
        lo = std::min(lo, in.simm), hi = std::max(hi, in.simm);
        align |= load_align(in);
        byte = byte || load_align(in) == 0;
    }
    const CgInsn& first = r.members[i0];
    r.preload(reads_of(first));
    const std::string base = cg_gpr(first.rs);
    r.line("{");
    r.line("    const uint32_t lo = " + base + " + " + cg_k(uint32_t(lo)) + ", hi = " + base + " + " +
           cg_k(uint32_t(hi)) + ";");
    // a byte load reads RAM straight only as a single one does
    const std::string ok = byte ? "(pf & (PSX_BODY_MEM | PSX_BODY_BYTE)) == (PSX_BODY_MEM | PSX_BODY_BYTE)"
                                : "(pf & PSX_BODY_MEM)";
    r.line("    if (__builtin_expect(" + ok + " && psx_body_ram_span(lo, hi, " + std::to_string(align) + "u), 1)) {");
    r.line("        const uint8_t* const p = psx_ram_at(ram, lo);");
    const uint32_t written = r.written;
    for (unsigned j = 0; j < k; j++) {
        const CgInsn& in = r.members[i0 + j];
        if (in.rt == 0)
            continue;
        const std::string at = "p + " + std::to_string(in.simm - lo);
        const char* cast = in.op == CgOp::Lh ? "(uint32_t)(int16_t)" : in.op == CgOp::Lb ? "(uint32_t)(int8_t)"
                                                                                          : "";
        const std::string get = in.op == CgOp::Lw ? "psx_body_get32(" + at + ")"
                                : load_align(in) ? "psx_body_get16(" + at + ")"
                                                 : "*(" + at + ")";
        r.line("        " + cg_gpr(in.rt) + " = " + cast + get + ";");
    }
    const uint32_t fast_written = r.written;
    // the other path times and loads each in turn, from the state before
    r.written = written;
    each_by_bus(r, k, &Body::load_bus, true);
    r.written |= fast_written;
    r.line("    }");
    r.line("}");
}

// k word stores of the run from its instruction being emitted on: one test
// for their plain path (inline, as a single store's), which lands them
// straight; else each its own way.
void store_burst_plain(Body& r, unsigned k)
{
    const unsigned i0 = r.ri;
    uint32_t reads = 0;
    int32_t lo = r.members[i0].simm, hi = lo;
    for (unsigned j = 0; j < k; j++) {
        reads |= reads_of(r.members[i0 + j]);
        lo = std::min(lo, r.members[i0 + j].simm), hi = std::max(hi, r.members[i0 + j].simm);
    }
    r.preload(reads);
    const CgInsn& first = r.members[i0];
    const std::string base = cg_gpr(first.rs);
    r.line("{");
    // counted with the run's stores before it
    r.line("    uint8_t* const p = (pf & PSX_BODY_STORE) ? psx_store_span_at(ram, " + base + " + " +
           cg_k(uint32_t(lo)) + ", " + base + " + " + cg_k(uint32_t(hi)) + ", " + r.run(r.members[i0 + k - 1].pc) +
           ", " + std::to_string(k + r.st_n) + "u) : 0;");
    r.line("    if (__builtin_expect(p != 0, 1)) {");
    for (unsigned j = 0; j < k; j++) {
        const CgInsn& in = r.members[i0 + j];
        r.line("        psx_body_put32(p + " + std::to_string(in.simm - lo) + ", " + cg_gpr(in.rt) + ");");
    }
    // else each by the bus, exact as ever: the rare burst across a page
    // or with a watched page or a word that asks for the bus
    each_by_bus(r, k, &Body::store_bus, false);
    r.line("    }");
    r.line("}");
    r.st_n = 0;
    r.st_pc = r.members[i0 + k - 1].pc;
}

// An instruction off a run (ctx committed): its fetch, its exact step, its
// effect, the word read again after a call out.
void effect_off_run(Body& r, const CgInsn& in)
{
    if (member(r, in))
        throw std::logic_error("a run member emitted off a run at " + cg_hex8(in.pc));
    const std::string rt = cg_gpr(in.rt);
    auto step = [&](uint32_t mask) { r.line("pf = psx_body_step(ctx, &b, pf, " + cg_k(mask) + ");"); };
    switch (in.op) {
    case CgOp::Mfhi:
    case CgOp::Mflo:
        set_reg(r, in.rd, in.op == CgOp::Mfhi ? "ctx->hi" : "ctx->lo");
        r.line("pf = psx_body_mul_read(ctx, &b, pf, " + cg_k(in.mask) + ");");
        return;
    case CgOp::Lwl:
    case CgOp::Lwr: {
        const std::string c = std::string(in.op == CgOp::Lwl ? "psx_lwl" : "psx_lwr") + "(ctx, " + addr_expr(in) +
                              ", " + rt + ", " + std::to_string(in.rt) + ", " + cg_k(in.mask) + ")";
        r.line(in.rt != 0 ? rt + " = " + c + ";" : "(void)" + c + ";");
        r.line(k_refresh);
        return;
    }
    case CgOp::Swl:
    case CgOp::Swr:
        step(in.mask);
        r.line("g_debug_last_store_pc = " + cg_k(in.pc) + ";");
        r.line(std::string(in.op == CgOp::Swl ? "psx_swl" : "psx_swr") + "(ctx, " + addr_expr(in) + ", " + rt + ");");
        refresh_after_store(r, in.pc, "");
        return;
    default: {
        // handlers that run guest code get the tick counter first; after a
        // system call it comes back with the body's word
        const CgSystemHooks hooks{"epilogue_done", k_tick_out};
        cg_emit_system_effect(r, in, r.in_slot, step, hooks);
        if (in.op == CgOp::Syscall) {
            r.line("pf = psx_body_resume(ctx, &b, pf);");
            r.line("tk = b.tk;");
        }
        else if (in.op != CgOp::CopAbsent && in.op != CgOp::Break &&
                 in.op != CgOp::Invalid)
            r.line(k_refresh);
        return;
    }
    }
}

// ---- transfers ----

uint32_t slice_len(const Body& r, uint32_t t)
{
    const uint32_t n = !r.bios() && r.stays(t) ? r.block_length(t) : 0u;
    // a block without a fetch of its own: the full path takes it there
    return r.stays(t) && !r.start_fetch(t) ? n | PSX_BODY_XFER_FETCH : n;
}

// the full path's block length and fetch bit as its argument: alone, or one
// of two by the branch's condition c
std::string len_arg(uint32_t n, bool alone)
{
    if (n & PSX_BODY_XFER_FETCH)
        return cg_k(n);
    return alone ? std::to_string(n) : std::to_string(n) + "u";
}

// The transfer's check: the devices not due by the batch and the quiet
// interrupt check counted inline, else the full path. dl is capped below
// 2^32, so its low word compares alone (a shorter compare).
const char* const k_xfer_test = "if (__builtin_expect(g_psx_cyc_batch >= (uint32_t)b.dl || --tk == 0, 0)) {";

void check(Body& r, const std::string& target, const std::string& len, const std::string& taken = "")
{
    r.line(k_xfer_test);
    r.line("    b.tk = tk;");
    r.line("    pf = psx_body_xfer(ctx, &b, pf, " + target + ", " + len + ");");
    r.line("    tk = b.tk;");
    r.line("    if (pf & PSX_BODY_LEAVE)");
    r.line("        goto epilogue_done;");
    if (!taken.empty()) {
        r.line("    if (c)");
        r.line("        " + taken);
    }
    r.line("}");
}

void leave(Body& r, const std::string& pc_expr)
{
    r.line("ctx->pc = " + pc_expr + ";");
    r.line("goto leave_x;");
}

// The exit for a guest call: the callee may run from here, and come back
// to back, whose row's number goes with it.
void leave_call(Body& r, const std::string& pc_expr, uint32_t back)
{
    if (!r.direct)
        return leave(r, pc_expr);
    const auto row = r.back_rows.find(back);
    const std::string fn = cg_function_name(*r.p, r.f->entry);
    r.line("ctx->pc = " + pc_expr + ";");
    // the call made here, so that the way back lands at its own site and,
    // come back to the resume point it names, goes on there (not through
    // the switch at the body's start)
    const uint64_t at = row != r.back_rows.end()
                            ? (uint64_t)cg_resume_value(*r.p, back) << 32 | row->second
                            : 0xFFFFFFFFull;
    char k[24];
    std::snprintf(k, sizeof k, "0x%016llXull", (unsigned long long)at);
    r.line("pf = psx_body_call_at(ctx, &b, pf, (uintptr_t)&" + fn + ", tk, " + std::string(k) + ");");
    r.line("if (__builtin_expect((pf & PSX_BODY_AGAIN) != 0, 0))");
    r.line("    goto call_other;");
    r.line("tk = b.tk;");
    r.line("ml = 0;");
    r.line("goto " + (row != r.back_rows.end() ? cg_label(back) : std::string("call_back")) + ";");
}

void continue_at(Body& r, uint32_t t)
{
    if (r.stays(t))
        r.line("goto " + cg_label(t) + ";");
    else
        leave(r, r.run(t));
}

void emit_instruction(Body& r, uint32_t a, bool start);

// The delay slot and the run's end (or the run's end and then the slot:
// a run of its own, or off a run with its own fetch and step).
void delay_slot(Body& r, uint32_t ds)
{
    const bool in = r.in_run && r.ri < r.cur.n;
    r.in_slot = true;
    if (in)
        emit_instruction(r, ds, false);
    uint32_t cls = PSX_LD_CLEAN;
    if (r.in_run) {
        end_run(r);
        cls = r.cur.end_cls == 255 ? PSX_LD_CLEAN : r.cur.end_cls;
    }
    if (!in) {
        const CgInsn d = r.at(ds);
        if (!cg_is_transfer(d) && plan_run(r, ds, false, cls, 1)) {
            emit_instruction(r, ds, false);
            end_run(r);
        } else {
            if ((ds & 15) == 0)
                fetch_off_run(r, ds);
            if (cg_is_transfer(d))
                r.line("pf = psx_body_step(ctx, &b, pf, " + cg_k(d.mask) + ");");
            else
                effect_off_run(r, d);
        }
    }
    r.in_slot = false;
}

// A table jump by the index of the word its load read (jx, kept at the
// load): v checked against the case the word held when translated, then
// one indirect jump to the index's slot of a pad of jumps, one a case. A
// compare tree is a cold branch a level at every visit and many of them
// mispredict; here the check's load may miss but its branch goes on while
// it does. A word the guest changed leaves v to the dispatcher's lookup: a
// lookup here, even out of line, costs the hot code registers. Returns
// whether it emitted the pad, which then opens the other hosts' lookup.
bool table_pad(Body& r, uint32_t jr, const std::vector<uint32_t>& cases)
{
    const auto tl = r.f->table_loads.find(jr);
    if (r.bios() || tl == r.f->table_loads.end() || !r.jx_loads.count(tl->second.ld) || (tl->second.ea & 3u) != 0)
        return false;
    const CgFunction::TableLoad& t = tl->second;
    const std::set<uint32_t> in(cases.begin(), cases.end());
    std::vector<uint32_t> slot(t.bound, 0); // the case of each word, 0 for none
    for (unsigned k = 0; k < t.bound; k++) {
        const uint32_t wa = cg_kuseg(t.ea + 4 * k);
        if (!r.p->image.contains(wa))
            return false;
        const uint32_t c = cg_kuseg(r.p->image.word(wa));
        if (in.count(c))
            slot[k] = c;
    }
    // an asm takes at most 30 operands: the offset and the labels
    constexpr size_t kLabels = 28;
    const std::string miss = "JM_" + cg_hex8(jr);
    std::string words;
    for (unsigned k = 0; k < t.bound; k++)
        words += (k ? ", " : "") + (slot[k] ? cg_k(slot[k] | r.p->form.run_or) : std::string("0u"));
    // x86-64 code: another host keeps the lookup by v
    r.line("#if defined(__x86_64__) && defined(__GNUC__)");
    r.line("{");
    r.line("    static const uint32_t jw[] = {" + words + "};");
    r.line("    const uint32_t o = jx - " + cg_k(t.ea) + ";");
    r.line("    if (__builtin_expect(o >= " + std::to_string(4 * t.bound) +
           "u || v != *(const uint32_t*)((const char*)jw + o), 0))");
    r.line("        goto " + miss + ";");
    for (unsigned k0 = 0; k0 < t.bound;) {
        std::vector<uint32_t> labels;
        unsigned k1 = k0;
        for (; k1 < t.bound; k1++)
            if (slot[k1] && std::find(labels.begin(), labels.end(), slot[k1]) == labels.end()) {
                if (labels.size() == kLabels)
                    break;
                labels.push_back(slot[k1]);
            }
        std::string pad =
            "lea 1f(%%rip), %%r11\\n\\tlea (%%r11,%q0,2), %%r11\\n\\tjmp *%%r11\\n\\t.p2align 3\\n1:\\n\\t";
        for (unsigned k = k0; k < k1; k++)
            pad += "%{disp32%} jmp %l[" + (slot[k] ? cg_label(slot[k]) : miss) + "]\\n\\t.fill 3, 1, 0xcc\\n\\t";
        std::string goes = miss;
        for (uint32_t c : labels)
            goes += ", " + cg_label(c);
        const std::string off = k0 ? "(o - " + std::to_string(4 * k0) + "u)" : "o";
        r.line("    if (o < " + std::to_string(4 * k1) + "u) {");
        r.line("        asm goto(\"" + pad + "\" : : \"r\"((uintptr_t)" + off + ") : \"r11\" : " + goes + ");");
        r.line("        __builtin_unreachable();");
        r.line("    }");
        k0 = k1;
    }
    r.line("}");
    r.line(miss + ":;");
    r.line("#else");
    return true;
}

void emit_transfer(Body& r, const CgInsn& in)
{
    const uint32_t ds = in.pc + 4, next = in.pc + 8;
    r.line("{");
    const std::string save = r.ind;
    r.ind += "    ";
    switch (in.flow) {
    case CgFlow::Branch:
    case CgFlow::BranchLink: {
        const bool two = in.op == CgOp::Beq || in.op == CgOp::Bne;
        r.line("const uint32_t s = " + cg_gpr(in.rs) + ";");
        if (two)
            r.line("const uint32_t t = " + cg_gpr(in.rt) + ";");
        if (in.flow == CgFlow::BranchLink)
            r.line(cg_gpr(31) + " = " + r.run(next) + ";");
        delay_slot(r, ds);
        if (in.flow == CgFlow::BranchLink && r.bios())
            r.line(cg_gpr(31) + " = " + r.run(next) + ";");
        r.line("const bool c = " + cg_branch_condition(in) + ";");
        const bool call = in.flow == CgFlow::BranchLink;
        const uint32_t lt = call ? 0u : slice_len(r, in.target), ln = slice_len(r, next);
        // a block's branch back to its own start goes to its copy for the
        // later passes (again_block), after the transfer's full path (the
        // devices served) to the block itself
        const bool again = !call && in.pc == r.again_end && in.target == r.again_head;
        check(r, "c ? " + r.run(in.target) + " : " + r.run(next),
              lt == ln ? len_arg(lt, true) : "c ? " + len_arg(lt, false) + " : " + len_arg(ln, false),
              again ? "goto " + cg_label(in.target) + ";" : "");
        r.line("if (c) {");
        r.ind += "    ";
        if (call)
            leave_call(r, r.run(in.target), next);
        else if (again)
            r.line("goto N" + cg_label(in.target) + ";");
        else
            continue_at(r, in.target);
        r.ind.resize(r.ind.size() - 4);
        r.line("}");
        continue_at(r, next);
        break;
    }
    case CgFlow::Jump:
        delay_slot(r, ds);
        check(r, r.run(in.target), len_arg(slice_len(r, in.target), true));
        continue_at(r, in.target);
        break;
    case CgFlow::Call:
        r.line(cg_gpr(31) + " = " + r.run(next) + ";");
        delay_slot(r, ds);
        if (r.bios()) // the BIOS form writes the link again after the delay slot
            r.line(cg_gpr(31) + " = " + r.run(next) + ";");
        check(r, r.run(in.target), "0");
        leave_call(r, r.run(in.target), next);
        break;
    case CgFlow::JumpReg:
    case CgFlow::CallReg: {
        r.line("const uint32_t v = " + cg_gpr(in.rs) + ";");
        if (in.flow == CgFlow::CallReg && in.rd != 0)
            r.line(cg_gpr(in.rd) + " = " + r.run(next) + ";");
        delay_slot(r, ds);
        if (in.flow == CgFlow::CallReg && in.rd != 0 && r.bios())
            r.line(cg_gpr(in.rd) + " = " + r.run(next) + ";");
        const auto jt = in.flow == CgFlow::JumpReg ? r.f->jump_tables.find(in.pc) : r.f->jump_tables.end();
        std::vector<uint32_t> cases;
        if (jt != r.f->jump_tables.end())
            cases = cg_jump_cases(r, jt->second);
        if (cases.empty() || r.bios()) {
            check(r, "v", "0");
        } else {
            // a precise slice of the case's block needs its length
            r.line(k_xfer_test);
            r.line("    b.tk = tk;");
            r.line("    uint32_t n = 0;");
            r.line("    switch (v) {");
            for (uint32_t t : cases)
                r.line("    case " + r.run(t) + ": n = " + std::to_string(r.block_length(t)) + "u; break;");
            r.line("    default: break;");
            r.line("    }");
            r.line("    pf = psx_body_xfer(ctx, &b, pf, v, n);");
            r.line("    tk = b.tk;");
            r.line("    if (pf & PSX_BODY_LEAVE)");
            r.line("        goto epilogue_done;");
            r.line("}");
        }
        const bool pad = !cases.empty() && table_pad(r, in.pc, cases);
        if (!cases.empty()) {
            // by word index from the lowest case: dense enough for a table
            const uint32_t lo = *std::min_element(cases.begin(), cases.end()) | r.p->form.run_or;
            r.line("{");
            r.line("    const uint32_t j = v - " + cg_k(lo) + ";");
            r.line("    if ((j & 3u) == 0) {");
            r.line("        switch (j >> 2) {");
            for (uint32_t t : cases)
                r.line("        case " + std::to_string(((t | r.p->form.run_or) - lo) >> 2) + "u: goto " + cg_label(t) + ";");
            r.line("        default: break;");
            r.line("        }");
            r.line("    }");
            r.line("}");
        }
        if (pad)
            r.line("#endif");
        if (in.flow == CgFlow::CallReg && in.rd != 0)
            leave_call(r, "v", next);
        else
            leave(r, "v");
        break;
    }
    default: break;
    }
    r.ind = save;
    r.line("}");
}

void emit_fall_through(Body& r)
{
    const uint32_t next = r.f->end;
    if (!cg_falls_into_symbol(r) || r.bios() || r.p->form.overlay) {
        // the BIOS and overlay forms leave every fall-through to the dispatcher
        r.line("ctx->pc = " + r.run(next) + ";");
        r.line("goto epilogue;");
        return;
    }
    r.line(k_tick_out);
    r.line("if (psx_game_text_native_ok(" + cg_k(next) + "))");
    r.line("    " + cg_function_name(next) + "(ctx);");
    r.line("else");
    r.line("    ctx->pc = " + cg_k(next) + ";");
    r.line("goto epilogue_done;");
}

// One instruction at a (its fetch and effect; a transfer with its slot);
// start: a block starts at a (its fetch comes first whatever the line).
void emit_instruction(Body& r, uint32_t a, bool start)
{
    const CgInsn in = r.at(a);
    // a transfer in a delay slot (only seen in data decoded as code) is its step alone
    const bool transfer = cg_is_transfer(in) && !r.in_slot;
    if (r.in_run) {
        r.commit();
        fetch_in_run(r, a);
        if (r.burst_left) {
            // landed with the burst's first store
            r.burst_left--;
        } else {
            if (!cg_is_transfer(in) || transfer)
                r.preload(reads_of(in));
            if (!cg_is_transfer(in)) {
                const unsigned k = access_burst(r, r.ri);
                if (k > 1 && ram_load(in.op))
                    load_burst_plain(r, k), r.burst_left = k - 1;
                else if (k > 1)
                    store_burst_plain(r, k), r.burst_left = k - 1;
                else
                    effect_in_run(r, in);
            }
        }
        if (!cg_is_transfer(in) && !r.in_slot && r.ri + 1 < r.cur.n)
            r.retire(r.ri);
        r.ri++;
        if (transfer)
            emit_transfer(r, in);
        else if (r.ri == r.cur.n && !r.in_slot)
            end_run(r);
        return;
    }
    if (start ? r.start_fetch(a) : (a & 15) == 0)
        fetch_off_run(r, a);
    if (cg_is_transfer(in)) {
        r.line("pf = psx_body_step(ctx, &b, pf, " + cg_k(in.mask) + ");");
        return;
    }
    effect_off_run(r, in);
}

// The class the code from the block start s leaves where it leaves the
// block (its transfer, or where it runs into the next block), started in
// class c, as the emission works it out; the transfer's address in *xfer
// (0: it runs into the next block or ends in a trap).
uint32_t block_exit(const Body& r, uint32_t s, uint32_t c, uint32_t* xfer)
{
    uint32_t cls = c;
    *xfer = 0;
    bool sys = false; // as emit_blocks: the word after a system call fetched again
    for (uint32_t a = s; a < r.hi;) {
        if (a != s && r.starts.count(a))
            return cls;
        const bool first = a == s ? r.start_fetch(s) : (a & 15u) == 0 || sys;
        sys = false;
        const std::vector<CgInsn> m = run_members(r, a, cls, first);
        if (m.empty()) {
            const CgInsn in = r.at(a);
            cls = class_after(in, cls);
            if (in.flow == CgFlow::Trap)
                return cls;
            sys = in.op == CgOp::Syscall;
            a += 4;
            continue;
        }
        const CgRun run = cg_work_out_run(m, first, cls);
        cls = run.end_cls == 255 ? PSX_LD_CLEAN : run.end_cls;
        for (size_t i = 0; i < m.size(); i++)
            if (cg_is_transfer(m[i]) && !(i > 0 && cg_is_transfer(m[i - 1]))) {
                *xfer = m[i].pc;
                if (i + 1 == m.size()) {
                    // the slot after the run: a run of its own, or off a run
                    const uint32_t ds = m[i].pc + 4;
                    const CgInsn d = r.at(ds);
                    const std::vector<CgInsn> one =
                        cg_is_transfer(d) ? std::vector<CgInsn>{} : run_members(r, ds, cls, (ds & 15u) == 0, 1);
                    if (one.empty()) {
                        cls = class_after(d, cls);
                    } else {
                        const uint32_t e = cg_work_out_run(one, (ds & 15u) == 0, cls).end_cls;
                        cls = e == 255 ? PSX_LD_CLEAN : e;
                    }
                }
                return cls;
            }
        a = m.back().pc + 4;
    }
    return cls;
}

uint32_t return_class(const CgProgram& p, uint32_t callee);

// The class a way in from outside the body most likely leaves: after a
// call, the one the callee returns in; else clean.
uint32_t outside_class(const Body& r, uint32_t a, bool follow_calls)
{
    if (!follow_calls || a < r.f->entry + 8 || std::find(r.f->resumes.begin(), r.f->resumes.end(), a) == r.f->resumes.end())
        return PSX_LD_CLEAN;
    const CgInsn call = r.at(a - 8);
    if (call.flow == CgFlow::Call)
        return return_class(*r.p, call.target);
    if (call.flow == CgFlow::CallReg)
        return return_class(*r.p, 0);
    return PSX_LD_CLEAN;
}

// Each block's assumed start class: the one most of the ways into it leave
// (a way from outside the body as outside_class guesses), found again
// until it holds; into *loaded the blocks assumed clean that a way in
// leaves in a load's class (pending or shadow).
std::map<uint32_t, uint32_t> block_classes(const Body& r, bool follow_calls = true,
                                           std::set<uint32_t>* loaded = nullptr)
{
    std::map<uint32_t, uint32_t> cls;
    for (uint32_t a : r.starts)
        cls[a] = PSX_LD_CLEAN;
    std::map<uint32_t, bool> outside; // entered from outside the body
    for (uint32_t a : r.starts)
        outside[a] = a == r.lo;
    for (uint32_t a : r.f->resumes)
        outside[a] = true;
    if (r.alias)
        for (uint32_t a : r.f->aliases)
            outside[a] = true;
    for (int pass = 0; pass < 4; pass++) {
        std::map<uint32_t, std::map<uint32_t, unsigned>> votes;
        for (auto& [a, c] : cls) {
            if (outside[a])
                votes[a][outside_class(r, a, follow_calls)] += 1;
            uint32_t x = 0;
            const uint32_t e = block_exit(r, a, c, &x);
            std::vector<uint32_t> to;
            if (x == 0) {
                const auto next = r.starts.upper_bound(a);
                if (next != r.starts.end())
                    to.push_back(*next);
            } else {
                const CgInsn in = r.at(x);
                if (in.flow == CgFlow::Branch || in.flow == CgFlow::Jump)
                    to.push_back(in.target);
                if (in.flow == CgFlow::Branch || in.flow == CgFlow::BranchLink)
                    to.push_back(x + 8);
                if (in.flow == CgFlow::JumpReg)
                    if (const auto jt = r.f->jump_tables.find(x); jt != r.f->jump_tables.end())
                        for (uint32_t t : jt->second)
                            to.push_back(t);
            }
            for (uint32_t t : to)
                if (r.stays(t))
                    votes[t][e] += 1;
        }
        if (loaded)
            loaded->clear();
        bool changed = false;
        for (auto& [a, c] : cls) {
            uint32_t best = PSX_LD_CLEAN;
            unsigned n = 0;
            for (auto& [v, k] : votes[a])
                if (k > n || (k == n && v == PSX_LD_CLEAN))
                    best = v, n = k;
            changed |= best != c;
            c = best;
            if (loaded && c == PSX_LD_CLEAN)
                for (auto& [v, k] : votes[a])
                    if (v != PSX_LD_CLEAN && v != PSX_LD_UNKNOWN)
                        loaded->insert(a);
        }
        if (!changed)
            break;
    }
    return cls;
}

// The class f's returns (jr ra) leave most often.
uint32_t returns_of(const CgProgram& p, const CgFunction& f, std::map<uint32_t, unsigned>& all)
{
    const Body r(p, f, false);
    std::map<uint32_t, unsigned> votes;
    for (const auto& [a, c] : block_classes(r, false)) {
        uint32_t x = 0;
        const uint32_t e = block_exit(r, a, c, &x);
        if (x != 0 && r.at(x).op == CgOp::Jr && r.at(x).rs == 31)
            votes[e]++, all[e]++;
    }
    uint32_t best = PSX_LD_CLEAN;
    unsigned n = 0;
    for (auto& [v, k] : votes)
        if (k > n)
            best = v, n = k;
    return best;
}

uint32_t return_class(const CgProgram& p, uint32_t callee)
{
    if (!p.return_classes_known) {
        std::map<uint32_t, unsigned> all;
        for (const CgFunction& f : p.functions)
            p.return_classes[f.entry] = returns_of(p, f, all);
        uint32_t best = PSX_LD_CLEAN;
        unsigned n = 0;
        for (auto& [v, k] : all)
            if (k > n)
                best = v, n = k;
        p.return_classes[0] = best;
        unsigned ns = 0;
        for (auto& [v, k] : all)
            if (v >= PSX_LD_SHADOW(1, 1) && v != PSX_LD_UNKNOWN && k > ns)
                p.return_shadow = v, ns = k;
        p.return_classes_known = true;
    }
    const auto it = p.return_classes.find(callee);
    return it != p.return_classes.end() ? it->second : PSX_LD_CLEAN;
}

// ---- store-free loops ----

// A block of a tight loop: one run from its start through a conditional
// branch and its slot, of register-only instructions and loads.
struct LoopBlock {
    uint32_t a = 0;
    std::vector<CgInsn> m;
    CgRun run;
};

unsigned load_align(const CgInsn& in)
{
    switch (in.op) {
    case CgOp::Lw: return 3;
    case CgOp::Lh: case CgOp::Lhu: return 1;
    default: return 0;
    }
}

bool loop_load(const CgInsn& in)
{
    return in.op == CgOp::Lw || in.op == CgOp::Lh || in.op == CgOp::Lhu || in.op == CgOp::Lb || in.op == CgOp::Lbu;
}

// The block at a as a loop block, worked out from class cls (false when it
// is not one: another member kind, more than one run, a state change).
bool loop_block(const Body& r, uint32_t a, uint32_t cls, LoopBlock* out)
{
    const std::vector<CgInsn> m = run_members(r, a, cls, r.start_fetch(a));
    if (m.size() < 2 || m.size() > 8)
        return false;
    const CgInsn& x = m[m.size() - 2];
    if (x.flow != CgFlow::Branch || r.starts.count(x.pc + 4) || !r.stays(x.target) || !r.stays(x.pc + 8))
        return false;
    for (size_t i = 0; i < m.size(); i++) {
        std::string v;
        unsigned d = 0;
        if (i != m.size() - 2 && !loop_load(m[i]) && !cg_alu_value(m[i], r.bios(), &v, &d))
            return false;
    }
    const CgRun run = cg_work_out_run(m, r.start_fetch(a), cls);
    if (run.unit || run.end_cls != cls)
        return false;
    *out = {a, m, run};
    return true;
}

// The loop through the head h: blocks each entered from the one before by
// one side of its branch, the last back to h, all in class cls; loads off
// registers the loop never writes. Empty when there is none.
std::vector<LoopBlock> store_free_loop(const Body& r, uint32_t h, const std::map<uint32_t, uint32_t>& classes)
{
    const auto ch = classes.find(h);
    if (ch == classes.end())
        return {};
    const uint32_t cls = ch->second;
    std::vector<LoopBlock> chain;
    std::function<bool(uint32_t)> walk = [&](uint32_t a) {
        if (a == h && !chain.empty())
            return true;
        if (chain.size() == 3)
            return false;
        for (const LoopBlock& b : chain)
            if (b.a == a)
                return false;
        const auto c = classes.find(a);
        LoopBlock b;
        if (c == classes.end() || c->second != cls || !loop_block(r, a, cls, &b))
            return false;
        chain.push_back(b);
        const CgInsn& x = b.m[b.m.size() - 2];
        if (walk(x.target) || walk(x.pc + 8))
            return true;
        chain.pop_back();
        return false;
    };
    if (!walk(h))
        return {};
    uint64_t written = 0;
    for (const LoopBlock& b : chain)
        for (const CgInsn& in : b.m) {
            std::string v;
            unsigned d = 0;
            if (loop_load(in))
                written |= 1ull << in.rt;
            else if (cg_alu_value(in, r.bios(), &v, &d))
                written |= 1ull << d;
        }
    for (const LoopBlock& b : chain)
        for (const CgInsn& in : b.m)
            if (loop_load(in) && (written >> in.rs & 1u))
                return {};
    return chain;
}

// A store-free loop run whole passes at a time: with the body's state as
// the blocks expect it, every fetch a hit and every load plain RAM, none of
// which a pass without calls can change, a pass whose checks cannot reach
// the devices' deadline nor the tick runs the blocks' effects and charges
// alone. Else (and on leaving) the blocks' own code goes on, as exact.
void emit_loop_passes(Body& r, const std::vector<LoopBlock>& chain)
{
    const uint32_t h = chain[0].a;
    std::string guard = "pf == " + cg_k(PSX_BODY_EXPECT(chain[0].run.cls));
    uint32_t total = 0;
    for (const LoopBlock& b : chain) {
        total += b.run.end.charge;
        for (unsigned i = 0; i < b.m.size(); i++) {
            const CgInsn& in = b.m[i];
            if (b.run.fetch_at(i))
                guard += " && g_psx_icache_tv[" + std::to_string((in.pc >> 2) & 0x3FFu) + "] == " + r.run(in.pc);
            if (loop_load(in)) {
                const std::string a = "(" + addr_expr(in) + ")";
                guard += " && psx_body_ram_aligned(" + a + ", " + std::to_string(load_align(in)) + "u)";
            }
        }
    }
    auto fast = [&](uint32_t a) { return "F" + cg_label(a); };
    auto go = [&](uint32_t t) {
        for (const LoopBlock& b : chain)
            if (b.a == t)
                return "goto " + fast(t) + ";";
        return "goto " + cg_label(t) + ";";
    };
    r.line("if (__builtin_expect(" + guard + ", 1)) {");
    const std::string save = r.ind;
    r.ind += "    ";
    r.out += fast(h) + ":\n";
    r.line("if (__builtin_expect((uint64_t)g_psx_cyc_batch + " + std::to_string(total) + "u < b.dl && tk > " +
           std::to_string(chain.size()) + "u, 1)) {");
    r.ind += "    ";
    for (size_t k = 0; k < chain.size(); k++) {
        const LoopBlock& b = chain[k];
        if (k)
            r.out += fast(b.a) + ":\n";
        r.line("{");
        r.ind += "    ";
        auto effect = [&](const CgInsn& in) {
            std::string v;
            unsigned d = 0;
            if (loop_load(in)) {
                if (in.rt == 0)
                    return;
                const char* fn = in.op == CgOp::Lw ? "psx_ram_ld32" : load_align(in) ? "psx_ram_ld16" : "psx_ram_ld8";
                const char* cast = in.op == CgOp::Lw   ? ""
                                   : in.op == CgOp::Lh ? "(uint32_t)(int16_t)"
                                   : in.op == CgOp::Lhu ? "(uint32_t)(uint16_t)"
                                   : in.op == CgOp::Lb  ? "(uint32_t)(int8_t)"
                                                        : "(uint32_t)(uint8_t)";
                set_reg(r, in.rt, std::string(cast) + fn + "(ram, " + addr_expr(in) + ")");
            } else if (cg_alu_value(in, r.bios(), &v, &d)) {
                set_reg(r, d, v);
            }
        };
        const CgInsn& x = b.m[b.m.size() - 2];
        for (size_t i = 0; i + 2 < b.m.size(); i++)
            effect(b.m[i]);
        const bool two = x.op == CgOp::Beq || x.op == CgOp::Bne;
        r.line("const uint32_t s = " + cg_gpr(x.rs) + ";");
        if (two)
            r.line("const uint32_t t = " + cg_gpr(x.rt) + ";");
        effect(b.m.back());
        if (b.run.end.charge)
            r.line("g_psx_cyc_batch += " + std::to_string(b.run.end.charge) + "u;");
        for (const std::string& w : b.run.writes)
            r.line(w);
        r.line("--tk;");
        r.line("if (" + cg_branch_condition(x) + ")");
        r.line("    " + go(x.target));
        r.line(go(x.pc + 8));
        r.ind.resize(r.ind.size() - 4);
        r.line("}");
    }
    r.ind.resize(r.ind.size() - 4);
    r.line("}");
    r.ind = save;
    r.line("}");
}

// A block at a that loops on itself by a branch at its end (its pc in
// *branch), which nothing else enters past its start, with no call, trap
// or system call and nothing that moves the cache's isolation. A pass
// through it fetched every line of it, and none of them can leave the
// guest's cache before the next pass: the block is far smaller than the
// cache, so no two of its lines share a slot, and only a store while the
// cache is isolated writes the tags. Its later passes run a copy of it
// without fetch checks; with the cache isolated the body's word is not
// the one its runs expect, so each of them is walked (timed apart, its
// fetches with it) in the copy as in the block.
bool again_block(const Body& r, uint32_t a, uint32_t* branch)
{
    if (r.bios() || r.p->form.overlay || r.alias)
        return false;
    auto plain = [](const CgInsn& in) {
        return in.op != CgOp::Mtc0 && in.op != CgOp::Rfe && in.op != CgOp::Syscall && in.op != CgOp::Break &&
               in.op != CgOp::Invalid && in.op != CgOp::CopAbsent && in.flow != CgFlow::Trap;
    };
    for (uint32_t x = a; r.inside(x) && x - a < 4u * 64u; x += 4) {
        if (x != a && r.starts.count(x) != 0)
            return false;
        const CgInsn in = r.at(x);
        if (!plain(in))
            return false;
        if (!cg_is_transfer(in))
            continue;
        if (in.flow != CgFlow::Branch || in.target != a || !r.inside(x + 4) || r.starts.count(x + 4) != 0)
            return false;
        const CgInsn ds = r.at(x + 4);
        if (!plain(ds) || cg_is_transfer(ds))
            return false;
        *branch = x;
        return true;
    }
    return false;
}

// The copy of the block again_block found, after the block: its text
// from its label on, the fetch checks dropped and its own labels renamed
// (the block's own as N plus its label, which its branch back names).
void emit_again_copy(Body& r)
{
    r.skip_close();
    const std::string head = cg_label(r.again_head);
    // the label starts a line, or the body's code (the function's entry)
    const size_t at = r.out.rfind("\n" + head + ":\n");
    const size_t from = at != std::string::npos ? at + 1 : r.out.compare(0, head.size() + 2, head + ":\n") == 0 ? 0 : at;
    if (from == std::string::npos)
        throw std::logic_error("a looping block's label is missing at " + cg_hex8(r.again_head));
    std::vector<std::string> lines;
    for (size_t p = from; p < r.out.size();) {
        const size_t e = r.out.find('\n', p);
        lines.push_back(r.out.substr(p, e - p));
        p = e + 1;
    }
    const std::string suffix = "_n" + std::to_string(r.agains++);
    std::set<std::string> own;
    for (const std::string& l : lines)
        if (l.size() > 1 && l.back() == ':' && l.find_first_of(" \t") == std::string::npos && l != head + ":")
            own.insert(l.substr(0, l.size() - 1));
    std::string copy;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& l = lines[i];
        const size_t t = l.find_first_not_of(' ');
        if (l.find("g_psx_icache_tv[") != std::string::npos && t != std::string::npos &&
            l.compare(t, 20, "if (__builtin_expect") == 0) {
            i++; // the check's miss call
            continue;
        }
        if (l.find("g_psx_icache_tv[") != std::string::npos)
            throw std::logic_error("a fetch check of another shape in a looping block at " + cg_hex8(r.again_head));
        if (l == head + ":") {
            copy += "N" + l + "\n";
            continue;
        }
        if (!l.empty() && l.back() == ':' && own.count(l.substr(0, l.size() - 1))) {
            copy += l.substr(0, l.size() - 1) + suffix + ":\n";
            continue;
        }
        std::string m = l;
        const size_t g = m.find("goto ");
        if (g != std::string::npos) {
            const size_t e = m.find(';', g);
            const std::string to = m.substr(g + 5, e - g - 5);
            if (own.count(to))
                m = m.substr(0, g + 5) + to + suffix + m.substr(e);
        }
        copy += m + "\n";
    }
    r.out += copy;
    r.again_head = ~0u;
}

void emit_blocks(Body& r)
{
    bool open = false;    // the previous code can run into the next address
    bool sys = false;     // after a system call, whose handler ran guest code
    uint32_t cls = PSX_LD_CLEAN;
    const std::map<uint32_t, uint32_t> classes = block_classes(r, true, &r.loaded_in);
    std::set<uint32_t> in_loop; // blocks of a loop already run by passes
    for (uint32_t a = r.lo; a < r.hi;) {
        const bool start = r.starts.count(a) != 0;
        if (start) {
            const bool after_run = r.skippable_whole();
            if (open && !r.bios()) {
                // reached by falling through: a precise slice needs its
                // test (a whole word makes it a no-op)
                r.line("if (__builtin_expect(b.dl == 0, 0)) {");
                r.line("    b.tk = tk;");
                r.line("    pf = psx_body_block(ctx, &b, pf, " + cg_k(a) + ", " + std::to_string(r.block_length(a)) +
                       ");");
                r.line("    tk = b.tk;");
                r.line("    if (pf & PSX_BODY_LEAVE)");
                r.line("        goto epilogue_done;");
                r.line("}");
                if (after_run)
                    r.skip_extend(true);
            }
            r.out += cg_label(a) + ":\n";
            if (after_run)
                r.skip_extend(false);
            const auto c = classes.find(a);
            cls = c != classes.end() ? c->second : PSX_LD_CLEAN;
            open = true;
            if (!in_loop.count(a)) {
                const std::vector<LoopBlock> chain = store_free_loop(r, a, classes);
                // a block runs by passes in one loop only: its label is the loop's
                const bool taken = std::any_of(chain.begin(), chain.end(),
                                               [&](const LoopBlock& b) { return in_loop.count(b.a) != 0; });
                if (!chain.empty() && !taken) {
                    emit_loop_passes(r, chain);
                    for (const LoopBlock& b : chain)
                        in_loop.insert(b.a);
                }
            }
            uint32_t branch = 0;
            if (!in_loop.count(a) && again_block(r, a, &branch)) {
                r.again_head = a;
                r.again_end = branch;
            }
        } else if (!open) {
            // code no transfer reaches (data decoded as code, or dead code): its own block
            r.starts.insert(a);
            continue;
        }
        // the word after a system call is fetched again, whatever the line:
        // the handler's code may have taken it
        const bool fetch_first = start || sys;
        sys = false;
        if (!r.in_run && !plan_run(r, a, fetch_first, cls)) {
            // off a run
            const CgInsn in = r.at(a);
            emit_instruction(r, a, fetch_first);
            if (a == r.again_end && r.again_head != ~0u)
                emit_again_copy(r);
            sys = in.op == CgOp::Syscall;
            cls = class_after(in, cls);
            open = in.flow != CgFlow::Trap && !cg_is_transfer(in);
            a += 4;
            continue;
        }
        const CgInsn in = r.at(a);
        emit_instruction(r, a, start);
        if (a == r.again_end && r.again_head != ~0u)
            emit_again_copy(r);
        if (cg_is_transfer(in)) {
            open = false;
            a += r.inside(a + 4) && r.starts.count(a + 4) ? 4 : 8;
        } else {
            if (!r.in_run)
                cls = r.cur.end_cls == 255 ? PSX_LD_CLEAN : r.cur.end_cls;
            open = in.flow != CgFlow::Trap;
            a += 4;
        }
    }
    if (r.in_run)
        end_run(r);
    r.skip_close();
    if (open)
        emit_fall_through(r);
}

std::string entry_slice(const Body& r, uint32_t a, const std::string& ind)
{
    if (r.bios())
        return "";
    return ind + "if (__builtin_expect(b.dl == 0, 0)) {\n" + ind + "    b.tk = tk;\n" + ind +
           "    pf = psx_body_block(ctx, &b, pf, " + cg_k(a) + ", " + std::to_string(r.block_length(a)) + ");\n" + ind +
           "    tk = b.tk;\n" + ind + "    if (pf & PSX_BODY_LEAVE)\n" + ind + "        goto epilogue_done;\n" + ind +
           "}\n";
}

// the BIOS form's bodies are never sliced
std::string force(const CgProgram& p) { return p.form.bios ? "PSX_BODY_NOSLICE" : "0u"; }

std::vector<std::string> resume_targets(const Body& r, const std::vector<uint32_t>& points)
{
    std::vector<std::string> t;
    for (uint32_t a : points) {
        const std::string s = entry_slice(r, a, "                ");
        t.push_back(s.empty() ? "goto " + cg_label(a) + ";" : "\n" + s + "                goto " + cg_label(a) + ";");
    }
    return t;
}

std::string body_exit(const std::string& fn, bool direct = false)
{
    std::string s;
    if (direct) {
        // a call came back elsewhere, or to a slice: the resume switch
        s += "call_other:\n";
        s += "    if (pf == PSX_BODY_AGAIN)\n";
        s += "        goto body_done;\n";
        s += "    pf &= ~PSX_BODY_AGAIN;\n";
        s += "    tk = b.tk;\n";
        s += "    ml = 0;\n";
        s += "    goto call_back;\n";
    }
    // the transfer's check passed or took the full path: the devices are
    // not due by the batch
    s += "leave_x:\n";
    s += "    if (g_psx_cyc_batch) {\n";
    s += "        psx_cycle_count += g_psx_cyc_batch;\n";
    s += "        g_psx_cyc_batch = 0;\n";
    s += "        g_psx_cyc_batch_limit = 0;\n";
    s += "    }\n";
    s += "    " + std::string(k_tick_out) + "\n";
    // every exit puts the running body back as the body found it
    if (fn.empty()) {
        s += "    goto body_done;\n";
        s += "epilogue:\n    " + std::string(k_tick_out) + "\nepilogue_done:\nbody_done:\n    " + k_body_back +
             "\n}\n\n";
        return s;
    }
    // the carry out holds the interrupt state quiet too: every way here
    // passed a transfer's check, where the word's bit is exact
    s += "    if (__builtin_expect((pf & PSX_BODY_CLOCK) != 0, 1)) {\n";
    s += "        g_psx_body_carry = (pf & PSX_BODY_ALL) == PSX_BODY_ALL ? (uintptr_t)&" + fn + " : 0u;\n";
    s += "        psx_cyc_bb_defer_leave();\n";
    s += "        goto body_done;\n";
    s += "    }\n";
    s += "    goto epilogue_done;\n";
    s += "epilogue:\n    " + std::string(k_tick_out) + "\n";
    s += "epilogue_done:\n    psx_body_leave();\nbody_done:\n    " + std::string(k_body_back) + "\n}\n\n";
    return s;
}

// the declarations of the register locals the runs use
std::string locals(const Body& r)
{
    std::string s;
    for (uint32_t m = r.declared; m; m &= m - 1)
        s += (s.empty() ? "    uint32_t gr" : ", gr") + std::to_string(__builtin_ctz(m));
    if (r.hl_declared & 1u)
        s += s.empty() ? "    uint32_t ghi" : ", ghi";
    if (r.hl_declared & 2u)
        s += s.empty() ? "    uint32_t glo" : ", glo";
    if (!r.jx_loads.empty())
        s += s.empty() ? "    uint32_t jx = 0" : ", jx = 0";
    return s.empty() ? s : s + ";\n";
}

// a body's own locals; ram: the cells' address its inline RAM paths index
const std::string k_body_locals = "    PsxBody b;\n    uint32_t ml = 0, uw = 0, fx = 0;\n"
                                  "    (void)ml, (void)uw, (void)fx;\n"
                                  "    uint8_t* const ram = PSX_BODY_RAM_BASE;\n    (void)ram;\n";

} // namespace

std::string cg_emit_main_body(const CgProgram& p, const CgFunction& f)
{
    Body r(p, f, false);
    // a call comes back to a resume point of the function
    r.direct = !p.form.bios && !p.form.overlay && !f.resumes.empty();
    if (r.direct) {
        const std::vector<uint32_t> rows = cg_dispatch_row_numbers(p, f.resumes);
        for (size_t i = 0; i < rows.size(); i++)
            r.back_rows[f.resumes[i]] = rows[i];
    }
    emit_blocks(r);
    const std::string fn = cg_function_name(p, f.entry);
    std::string s = "extern \"C\" void " + fn + "(CPUState* ctx)\n{\n" + locals(r);
    const std::string& locals_b = k_body_locals;
    const std::string mark = "    g_psx_last_fn_entry = " + cg_k(cg_key(p.form, f.entry)) + ";\n";
    // the chain call it runs under, handed over by its starter alone, and
    // the depth are the start's own steps; the word is read after the depth
    // moved (its clock bit asks for it). The BIOS form keeps the chain call
    // word as it stands.
    const std::string start = locals_b + "    uint32_t pf = psx_body_start(ctx, &b, (uintptr_t)&" + fn + ", " +
                              force(p) + ");\n    uint32_t tk = b.tk;\n";
    if (p.form.bios) {
        // the BIOS form marks its key on every entry, resumes included
        s += "    g_psx_cyc_bb_defer += 1;\n" + mark + locals_b +
             "    uint32_t pf = psx_body_enter(ctx, &b, g_psx_body_entry == (uintptr_t)&" + fn + ", " + force(p) +
             ");\n    uint32_t tk = b.tk;\n    g_psx_body_entry = 0;\n";
        if (!f.resumes.empty())
            s += cg_resume_switch(r, f.resumes, resume_targets(r, f.resumes));
    } else if (f.resumes.empty()) {
        s += mark + start;
    } else {
        s += start;
        if (r.direct)
            s += "call_back:\n";
        s += cg_resume_switch(r, f.resumes, resume_targets(r, f.resumes));
        s += mark;
    }
    s += entry_slice(r, f.entry, "    ");
    s += r.out;
    s += body_exit(fn, r.direct);
    return cg_batch_local(s);
}

std::string cg_emit_alias_body(const CgProgram& p, const CgFunction& f)
{
    Body r(p, f, true);
    emit_blocks(r);
    std::vector<uint32_t> points;
    for (uint32_t a : f.resumes)
        if (a >= r.lo)
            points.push_back(a);
    std::string s = "extern \"C\" void " + cg_alias_body_name(p, f.entry) + "(CPUState* ctx, uint32_t entry)\n{\n" +
                    locals(r);
    s += k_body_locals;
    s += "    uint32_t pf = psx_body_enter(ctx, &b, 0, " + force(p) + ");\n    uint32_t tk = b.tk;\n";
    if (!points.empty())
        s += cg_resume_switch(r, points, resume_targets(r, points));
    s += "    switch (entry) {\n";
    for (uint32_t a : f.aliases)
        s += "    case " + cg_k(a) + ": goto " + cg_label(a) + ";\n";
    s += "    default: goto body_done;\n    }\n";
    s += r.out;
    // an alias body leaves the depth to an enclosing function
    s += body_exit("");
    return cg_batch_local(s) + cg_emit_alias_entries(p, f);
}
