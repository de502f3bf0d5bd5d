// Jump tables of register jumps, as compilers emit them for a switch:
//   [sltiu t, i, N; beqz t, default]  sll x, i, 2;  addu y, base, x;
//   lw r, off(y);  jr r
// where base holds a constant built by lui/addiu (or lui alone, the low half
// then sitting in the load's offset). The compiler schedules unrelated
// instructions between these, puts the lui in the bound check's delay slot,
// or keeps the base in a register across a loop and its calls, so the
// constant is found by propagating register constants through the code of
// the region rather than by matching neighbouring words.
#include <algorithm>
#include <array>
#include <deque>
#include <map>

#include "cg_program.h"

namespace {

struct Val {
    uint8_t kind = 0; // 0 not reached, 1 constant, 2 anything
    uint32_t v = 0;
};
using Regs = std::array<Val, 32>;

constexpr Val kAny{2, 0};
Val constant(uint32_t v) { return Val{1, v}; }

bool meet(Val& a, const Val& b)
{
    if (b.kind == 0 || a.kind == 2)
        return false;
    if (a.kind == 0) {
        a = b;
        return true;
    }
    if (b.kind == 1 && b.v == a.v)
        return false;
    a = kAny;
    return true;
}

Regs all_any()
{
    Regs r;
    r.fill(kAny);
    r[0] = constant(0);
    return r;
}

// Registers a call surely changes: its results and the link. The compiler
// knows which other registers a callee of the same file leaves alone and
// keeps values in temporaries across such calls (a table base across a
// loop whose cases call), so temporaries are not taken to be lost.
bool call_result(unsigned r) { return r == 2 || r == 3 || r == 31; }

void apply(const CgInsn& in, Regs& s)
{
    const unsigned d = cg_dest(in);
    if (d == 0)
        return;
    Val v = kAny;
    const Val a = s[in.rs], b = s[in.rt];
    switch (in.op) {
    case CgOp::Lui: v = constant(in.uimm << 16); break;
    case CgOp::Addiu:
    case CgOp::Addi:
        if (a.kind == 1)
            v = constant(a.v + uint32_t(in.simm));
        break;
    case CgOp::Ori:
        if (a.kind == 1)
            v = constant(a.v | in.uimm);
        break;
    case CgOp::Addu:
    case CgOp::Or:
        if (a.kind == 1 && b.kind == 1)
            v = constant(in.op == CgOp::Addu ? a.v + b.v : a.v | b.v);
        else if (in.rt == 0)
            v = a;
        else if (in.rs == 0)
            v = b;
        break;
    default: break;
    }
    s[d] = v.kind == 0 ? kAny : v;
}

struct Flow {
    const CgImage& img;
    uint32_t lo, hi;
    std::vector<Regs> in;
    std::vector<uint8_t> seen;
    std::deque<size_t> work;

    Flow(const CgImage& i, uint32_t l, uint32_t h) : img(i), lo(l), hi(h), in((h - l) / 4), seen((h - l) / 4, 0) {}
    bool inside(uint32_t a) const { return a >= lo && a < hi && (a & 3) == 0; }
    size_t ix(uint32_t a) const { return (a - lo) / 4; }
    void flow_to(uint32_t a, const Regs& s)
    {
        if (!inside(a))
            return;
        const size_t k = ix(a);
        bool changed = !seen[k];
        if (!seen[k]) {
            in[k] = s;
            seen[k] = 1;
        } else {
            for (int r = 0; r < 32; r++)
                changed |= meet(in[k][r], s[r]);
        }
        if (changed)
            work.push_back(k);
    }
    // lo is entered with any register values; `starts` are only made
    // reachable, adding no values of their own (see cg_find_jump_tables)
    void run(const std::vector<uint32_t>& starts, const std::map<uint32_t, CgJumpTable>& known)
    {
        flow_to(lo, all_any());
        Regs none{};
        none[0] = constant(0);
        for (uint32_t a : starts)
            flow_to(a, none);
        while (!work.empty()) {
            const size_t k = work.front();
            work.pop_front();
            const uint32_t a = lo + uint32_t(k) * 4;
            Regs s = in[k];
            const CgInsn in_ = cg_insn_at(img, a);
            const CgInsn prev = a >= lo + 4 ? cg_insn_at(img, a - 4) : CgInsn{};
            const bool delay = a >= lo + 4 && cg_is_transfer(prev);
            apply(in_, s);
            if (!delay) {
                if (in_.flow != CgFlow::Trap)
                    flow_to(a + 4, s);
                continue;
            }
            // the delay slot done: where the transfer before it goes
            Regs after_call = s;
            for (unsigned r = 0; r < 32; r++)
                if (call_result(r))
                    after_call[r] = kAny;
            switch (prev.flow) {
            case CgFlow::Branch: {
                // b (beq zero, zero) is always taken, bne on one register never:
                // the impossible edge would carry values that never get there
                const bool same = prev.rs == prev.rt && (prev.op == CgOp::Beq || prev.op == CgOp::Bne);
                const bool always = (same && prev.op == CgOp::Beq) || (prev.op == CgOp::Bgez && prev.rs == 0);
                const bool never = same && prev.op == CgOp::Bne;
                if (!never)
                    flow_to(prev.target, s);
                if (!always)
                    flow_to(a + 4, s);
                break;
            }
            case CgFlow::Jump: flow_to(prev.target, s); break;
            case CgFlow::BranchLink:
            case CgFlow::Call:
            case CgFlow::CallReg: flow_to(a + 4, after_call); break;
            case CgFlow::JumpReg:
                if (auto t = known.find(prev.pc); t != known.end())
                    for (uint32_t c : t->second.targets)
                        flow_to(c, s);
                break;
            default: break;
            }
        }
    }
    const Regs* at(uint32_t a) const { return inside(a) && seen[ix(a)] ? &in[ix(a)] : nullptr; }
};

// The nearest earlier instruction on the straight path to `from` that
// writes r, at most `limit` words back; 0 when there is none, or when the
// path is cut: by a jump (its delay slot does not run into what follows),
// a trap, or a call that changes r.
uint32_t writer(const CgImage& img, uint32_t from, unsigned r, uint32_t floor, unsigned limit)
{
    auto call = [](const CgInsn& i) {
        return i.flow == CgFlow::Call || i.flow == CgFlow::CallReg || i.flow == CgFlow::BranchLink;
    };
    for (uint32_t a = from; a > floor && limit--;) {
        a -= 4;
        const CgInsn in = cg_insn_at(img, a);
        if (a >= floor + 4) {
            const CgInsn prev = cg_insn_at(img, a - 4);
            if (prev.flow == CgFlow::Jump || prev.flow == CgFlow::JumpReg || (call_result(r) && call(prev)))
                return 0;
        }
        if (in.flow == CgFlow::Trap || (call_result(r) && call(in)))
            return 0;
        if (cg_dest(in) == r)
            return a;
    }
    return 0;
}

// A plain register copy (or rd, rs, zero / addu rd, rs, zero): its source.
int copy_source(const CgInsn& in)
{
    if ((in.op == CgOp::Or || in.op == CgOp::Addu) && (in.rs == 0 || in.rt == 0))
        return in.rs == 0 ? in.rt : in.rs;
    return -1;
}

// The table of the JR at jr_pc, given the constants before each instruction.
bool recognise(const CgImage& img, const Flow& fl, uint32_t jr_pc, CgJumpTable& out)
{
    const CgInsn jr = cg_insn_at(img, jr_pc);
    const uint32_t floor = fl.lo;
    const uint32_t la = writer(img, jr_pc, jr.rs, floor, 24);
    if (!la)
        return false;
    const CgInsn ld = cg_insn_at(img, la);
    if (ld.op != CgOp::Lw)
        return false;
    uint32_t off = uint32_t(ld.simm);
    unsigned rb = ld.rs;
    uint32_t at = la;
    int index = -1;
    uint32_t base = 0;
    for (int hop = 0; hop < 4 && index < 0; hop++) {
        const uint32_t wa = writer(img, at, rb, floor, 24);
        if (!wa)
            return false;
        const CgInsn w = cg_insn_at(img, wa);
        const Regs* s = fl.at(wa);
        if (!s)
            return false;
        if (w.op == CgOp::Addu) {
            if ((*s)[w.rs].kind == 1 && w.rs != 0) {
                base = (*s)[w.rs].v;
                index = w.rt;
            } else if ((*s)[w.rt].kind == 1 && w.rt != 0) {
                base = (*s)[w.rt].v;
                index = w.rs;
            } else {
                return false;
            }
            at = wa;
        } else if (w.op == CgOp::Addiu) {
            off += uint32_t(w.simm);
            rb = w.rs;
            at = wa;
        } else {
            return false;
        }
    }
    if (index < 0)
        return false;
    out.jr = jr_pc;
    out.ld = la;
    out.ea = base + off;
    out.base = cg_kuseg(base + off);
    // the index before scaling, and registers it was copied from or into
    std::vector<unsigned> idx{unsigned(index)};
    if (const uint32_t sa = writer(img, at, unsigned(index), floor, 24)) {
        const CgInsn s = cg_insn_at(img, sa);
        if (s.op == CgOp::Sll && s.sa == 2) {
            idx.push_back(s.rt);
            if (const uint32_t ca = writer(img, sa, s.rt, floor, 24)) {
                const int src = copy_source(cg_insn_at(img, ca));
                if (src > 0)
                    idx.push_back(unsigned(src));
            }
        }
    }
    // the bound: sltiu t, i, N on the index, tested by a branch before the jump
    out.bound = 0;
    for (uint32_t a = jr_pc; a > floor && a + 4 * 32 > jr_pc && !out.bound;) {
        a -= 4;
        const CgInsn in = cg_insn_at(img, a);
        if (in.op != CgOp::Sltiu || in.uimm == 0 || in.uimm > 4096)
            continue;
        if (std::find(idx.begin(), idx.end(), unsigned(in.rs)) == idx.end())
            continue;
        for (uint32_t b = a + 4; b < jr_pc; b += 4) {
            const CgInsn t = cg_insn_at(img, b);
            if ((t.op == CgOp::Beq || t.op == CgOp::Bne) && (t.rs == in.rt || t.rt == in.rt)) {
                out.bound = in.uimm;
                break;
            }
        }
    }
    // Read the table: with a bound, exactly that many words, each a code
    // address of the image (the cases outside this stretch of code are left
    // out, but the words still belong to the table); without one, while the
    // words are code addresses of this stretch.
    out.targets.clear();
    const unsigned limit = out.bound ? out.bound : 1024;
    for (unsigned n = 0; n < limit; n++) {
        const uint32_t wa = out.base + 4 * n;
        if (!img.contains(wa))
            return false;
        const uint32_t t = cg_kuseg(img.word(wa));
        if (fl.inside(t)) {
            out.targets.push_back(t);
            continue;
        }
        if (!out.bound)
            break;
        if ((t & 3) || !img.contains(t))
            return false;
    }
    if (!out.bound)
        out.bound = unsigned(out.targets.size());
    return out.bound != 0;
}

} // namespace

unsigned cg_dest(const CgInsn& in)
{
    switch (in.op) {
    case CgOp::Sll: case CgOp::Srl: case CgOp::Sra: case CgOp::Sllv: case CgOp::Srlv: case CgOp::Srav:
    case CgOp::Mfhi: case CgOp::Mflo:
    case CgOp::Add: case CgOp::Addu: case CgOp::Sub: case CgOp::Subu: case CgOp::And: case CgOp::Or:
    case CgOp::Xor: case CgOp::Nor: case CgOp::Slt: case CgOp::Sltu:
    case CgOp::Jalr:
        return in.rd;
    case CgOp::Addi: case CgOp::Addiu: case CgOp::Slti: case CgOp::Sltiu: case CgOp::Andi: case CgOp::Ori:
    case CgOp::Xori: case CgOp::Lui:
    case CgOp::Lb: case CgOp::Lh: case CgOp::Lwl: case CgOp::Lw: case CgOp::Lbu: case CgOp::Lhu: case CgOp::Lwr:
    case CgOp::Mfc0: case CgOp::Mfc2: case CgOp::Cfc2:
        return in.rt;
    case CgOp::Jal: case CgOp::Bltzal: case CgOp::Bgezal:
        return 31;
    default:
        return 0;
    }
}

std::map<uint32_t, CgJumpTable> cg_find_jump_tables(const CgImage& img, uint32_t lo, uint32_t hi,
                                                    const std::vector<uint32_t>& starts)
{
    std::map<uint32_t, CgJumpTable> tables;
    if (hi <= lo)
        return tables;
    std::vector<uint32_t> jrs;
    for (uint32_t a = lo; a < hi; a += 4) {
        const CgInsn in = cg_insn_at(img, a);
        if (in.op == CgOp::Jr && in.rs != 31)
            jrs.push_back(a);
    }
    // each table found opens its cases to the propagation, which may show
    // the next one (a switch inside a case)
    for (int round = 0; round < 8 && !jrs.empty(); round++) {
        Flow fl(img, lo, hi);
        fl.run(starts, tables);
        bool more = false;
        for (uint32_t a : jrs) {
            CgJumpTable t;
            if (tables.count(a) || !recognise(img, fl, a, t))
                continue;
            tables[a] = t;
            more = true;
        }
        if (!more)
            break;
    }
    return tables;
}

std::vector<uint32_t> cg_jump_table_targets(const CgImage& img, uint32_t jr_pc, uint32_t lo, uint32_t hi)
{
    const auto tables = cg_find_jump_tables(img, lo, hi, {});
    auto it = tables.find(jr_pc);
    return it == tables.end() ? std::vector<uint32_t>{} : it->second.targets;
}
