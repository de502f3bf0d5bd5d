// The static timing model of the body form's runs: the per-instruction
// step, the RAM load's bookkeeping and the cache miss, on a load-delay
// state whose start is an assumed class.
#include "cg_run.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "psx_body.h"

CgLdState CgLdState::from_class(uint32_t c)
{
    CgLdState s;
    s.st[32] = CgLdState::kDelta;
    if (c == PSX_LD_CLEAN)
        return s; // entries 0 ... 31 empty, the none entry holds the delay
    if (c >= 1 && c < 32) {
        s.st[32] = kUnknown;
        s.slot = 0;
        s.last = kUnknown;
        s.pending = int(c);
        s.delay = 5;
        return s;
    }
    if (c >= 32 && c < 32 + 31 * 5) {
        const int d = int((c - 32) / 5 + 1), f = int((c - 32) % 5 + 1);
        s.st[32] = kUnknown;
        s.st[d] = f;
        s.slot = d;
        s.last = kUnknown;
        s.pending = 32;
        s.delay = 5;
        return s;
    }
    throw std::logic_error("no state for load-delay class " + std::to_string(c));
}

// The slot's entry: 0 while the slot is still the start's (entries 0 ... 31
// are empty until the first load, which names the slot).
static int consumed(const CgLdState& s) { return s.slot == CgLdState::kStartSlot ? 0 : s.st[s.slot]; }

static void consume(CgLdState& s)
{
    const int v = consumed(s);
    if (v > 0)
        s.st[s.slot] = v - 1;
    else
        s.charge++;
}

void CgLdState::step(uint32_t mask)
{
    consume(*this);
    for (uint32_t m = mask & ~1u; m; m &= m - 1)
        st[__builtin_ctz(m)] = 0;
    st[pending] = delay;
    if (pending & 31) {
        if (slot == kStartSlot)
            throw std::logic_error("a load committed into the start's slot");
        slot |= pending & 31;
    }
    last = pending;
    pending = 32;
}

void CgLdState::load(uint32_t dest, uint32_t mask, bool byte)
{
    consume(*this);
    if (byte)
        mask &= ~1u;
    if (mask == 0) {
        if (!byte)
            st[32] = 0;
    } else {
        for (uint32_t m = mask; m; m &= m - 1)
            st[__builtin_ctz(m)] = 0;
    }
    const int p = pending;
    const bool same = uint32_t(p) == dest;
    st[same ? 0 : p] = delay;
    last = same ? 0 : p;
    if (slot == kStartSlot) {
        // nothing pending before the first load: the start's slot entry,
        // empty, is emptied again
        if (p != 32)
            throw std::logic_error("a load pending with the start's slot");
    } else {
        st[same ? slot : (slot | (p & 31))] = 0;
    }
    slot = 0;
    delay = 5;
    charge += p == 32 ? 7 : 5;
    pending = int(dest);
}

void CgLdState::miss()
{
    if (slot != kStartSlot)
        st[slot] = 0;
    slot = 0;
}

bool CgLdState::miss_is_noop() const { return slot == 0 && st[0] == 0; }

bool CgLdState::quiet() const { return pending == 32 && consumed(*this) == 0; }

uint32_t CgLdState::cls() const
{
    int nonzero = -1, count = 0;
    for (int i = 0; i < 32; i++)
        if (st[i] != 0) {
            nonzero = i;
            count++;
        }
    if (pending == 32) {
        if (count == 0)
            return last == 32 && st[32] == delay ? PSX_LD_CLEAN : PSX_LD_UNKNOWN;
        if (count == 1 && nonzero == slot && slot >= 1 && st[slot] >= 1 && st[slot] <= 5 && delay == 5)
            return PSX_LD_SHADOW(slot, st[slot]);
        return PSX_LD_UNKNOWN;
    }
    if (pending >= 1 && pending < 32 && count == 0 && slot == 0 && delay == 5)
        return PSX_LD_PENDING(pending);
    return PSX_LD_UNKNOWN;
}

CgRunEvent cg_run_event(const CgInsn& in)
{
    CgRunEvent e;
    e.mask = in.mask;
    switch (in.op) {
    case CgOp::Lb: case CgOp::Lbu: e.kind = 3; e.dest = in.rt; break;
    case CgOp::Lh: case CgOp::Lhu: case CgOp::Lw: e.kind = 2; e.dest = in.rt; break;
    default: break;
    }
    return e;
}

namespace {

void apply(CgLdState& s, const CgRunEvent& e)
{
    if (e.kind == 0)
        s.step(e.mask);
    else
        s.load(e.dest, e.mask, e.kind == 3);
}

std::string byte_field(int i)
{
    if (i < 33)
        return "ctx->load_stall[" + std::to_string(i) + "]";
    static const char* const names[] = {"ctx->load_stall_slot", "ctx->last_load_reg", "ctx->pending_load_reg"};
    return names[i - 33];
}

} // namespace

namespace {

// The stores that take a state from start to end: every field whose end
// value is not its start value, in the fewest bytes of code. A store may
// take in neighbours that keep their value where the end state knows it
// (written with the value they hold), so that one wide store does the work
// of several narrow ones.
std::vector<std::string> writes_of(const CgLdState& start, const CgLdState& s)
{
    auto value = [&](const CgLdState& x, int i) {
        return i < 33 ? x.st[i] : i == 33 ? x.slot : i == 34 ? x.last : x.pending;
    };
    static_assert(offsetof(CPUState, load_stall_slot) == offsetof(CPUState, load_stall) + 33 &&
                      offsetof(CPUState, last_load_reg) == offsetof(CPUState, load_stall) + 34 &&
                      offsetof(CPUState, pending_load_reg) == offsetof(CPUState, load_stall) + 35,
                  "the load-delay fields are bytes one after another");
    static_assert(offsetof(CPUState, pending_load_delay) == offsetof(CPUState, load_stall) + 36,
                  "the pending delay follows the load-delay bytes");
    // bytes 0 ... 35 the fields, 36 ... 39 the delay, which a store takes
    // whole or not at all; -1 where the end value is not known
    constexpr int kBytes = 40;
    int val[kBytes];
    bool changed[kBytes];
    for (int i = 0; i < 36; i++) {
        val[i] = value(s, i) >= 0 ? value(s, i) : -1;
        changed[i] = value(start, i) != value(s, i);
        if (changed[i] && val[i] < 0)
            throw std::logic_error("a run leaves an unknown value in field " + std::to_string(i));
    }
    if (s.delay != start.delay && s.delay < 0)
        throw std::logic_error("a run leaves an unknown pending delay");
    for (int i = 36; i < kBytes; i++) {
        val[i] = s.delay >= 0 ? int((uint32_t(s.delay) >> (8 * (i - 36))) & 0xFFu) : -1;
        changed[i] = s.delay != start.delay;
    }
    // the store of w bytes at i, if it can be made: v its value
    auto store = [&](int i, int w, uint64_t& v) {
        if (i + w > kBytes || (i < 36 && i + w > 36 && i + w != kBytes) || (i > 36 && i < kBytes))
            return false;
        v = 0;
        for (int j = i + w; j-- > i;) {
            if (val[j] < 0)
                return false;
            v = v << 8 | uint64_t(val[j]);
        }
        return true;
    };
    // its bytes of code, every field being past disp8 of ctx: a byte, word
    // or long immediate store; eight bytes from a sign-extended long, the
    // table of usual tails or a 64-bit immediate
    auto cost = [](int i, int w, uint64_t v) {
        if (w < 8)
            return w == 1 ? 7 : w == 2 ? 9 : 10;
        if (v < 0x80000000u)
            return 11;
        return i == 32 && (v & ~uint64_t(0x1F00)) == PSX_BODY_LD_TAIL(0) ? 14 : 17;
    };
    constexpr int kNone = 1 << 20;
    int best[kBytes + 1], width[kBytes + 1];
    best[0] = 0;
    for (int i = 1; i <= kBytes; i++)
        best[i] = kNone, width[i] = 0;
    for (int i = 0; i < kBytes; i++) {
        if (best[i] == kNone)
            continue;
        // a field that keeps its value needs no store (the delay as one)
        const int skip = i == 36 ? 4 : 1;
        if (!changed[i] && best[i] < best[i + skip])
            best[i + skip] = best[i], width[i + skip] = -skip;
        for (const int w : {1, 2, 4, 8}) {
            uint64_t v;
            if (store(i, w, v) && best[i] + cost(i, w, v) < best[i + w])
                best[i + w] = best[i] + cost(i, w, v), width[i + w] = w;
        }
    }
    std::vector<std::string> out;
    for (int e = kBytes; e > 0;) {
        const int w = width[e], i = e - (w < 0 ? -w : w);
        if (w > 0) {
            uint64_t v = 0;
            store(i, w, v);
            if (w == 1)
                out.push_back(byte_field(i) + " = " + std::to_string(v) + ";");
            else if (i == 36)
                out.push_back("ctx->pending_load_delay = " + std::to_string(v) + ";");
            else if (w == 8 && i == 32 && (v & ~uint64_t(0x1F00)) == PSX_BODY_LD_TAIL(0))
                out.push_back("psx_body_ld_tail(ctx, " + std::to_string(v >> 8 & 31u) + "u);");
            else
                out.push_back("psx_body_ld_put" + std::to_string(8 * w) + "(ctx, " + std::to_string(i) + ", " +
                              std::to_string(v) + (w == 8 ? "ull);" : "u);"));
        }
        e = i;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// The outcome of a run that ends in state m from start.
CgRunOutcome outcome_of(const CgLdState& start, const CgLdState& m)
{
    CgRunOutcome o;
    o.charge = m.charge;
    o.end = m;
    o.end_cls = m.cls();
    o.writes = writes_of(start, m);
    return o;
}

} // namespace

// A read d cycles after a set of operation op.
static CgRun::UnitPair unit_pair(uint32_t d, CgOp op)
{
    CgRun::UnitPair up;
    up.d = d;
    up.latency = op == CgOp::Div || op == CgOp::Divu ? 37u : 0u;
    // a multiply's latency is 14 at most
    up.reach = std::max(up.latency ? up.latency : 14u, up.d);
    return up;
}

// An access of the multiply/divide unit: a set or a read of hi/lo.
static bool unit_access(CgOp op)
{
    return op == CgOp::Mult || op == CgOp::Multu || op == CgOp::Div || op == CgOp::Divu || op == CgOp::Mfhi ||
           op == CgOp::Mflo;
}

// Whether a miss at i, in state s, moves the charge through every access
// of the multiply/divide unit after it by one amount (kt0: the charges
// without it): the unit's inline timing then holds after that miss with
// its charges moved so (the set's ready cycle and the read's wait alike).
// A nonzero move is the run's unit_fix.
static bool unit_shift(const CgLdState& s, const std::vector<CgRunEvent>& ev, const std::vector<CgInsn>& insns,
                       const std::vector<uint32_t>& kt0, const std::vector<bool>& unit_after, unsigned i, CgRun& r)
{
    CgLdState m = s;
    m.miss();
    bool any = false;
    int32_t move = 0;
    for (unsigned j = i; j < ev.size() && unit_after[j]; j++) {
        apply(m, ev[j]);
        if (!unit_access(insns[j].op))
            continue;
        const int32_t d = int32_t(m.charge) - int32_t(kt0[j]);
        if (any && d != move)
            return false;
        any = true, move = d;
    }
    if (move != 0)
        r.unit_fix_at = int(i), r.unit_fix = move;
    return true;
}

CgRun cg_work_out_run(const std::vector<CgInsn>& insns, bool first_fetch, uint32_t cls)
{
    CgRun r;
    r.a0 = insns.front().pc;
    r.n = unsigned(insns.size());
    r.first_fetch = first_fetch;
    r.cls = cls;
    const CgLdState start = CgLdState::from_class(cls);
    std::vector<CgRunEvent> ev;
    for (const CgInsn& in : insns)
        ev.push_back(cg_run_event(in));
    // inline unit timing counts on the charges as worked out without a miss
    std::vector<bool> unit_after(r.n + 1, false);
    for (unsigned i = r.n; i-- > 0;)
        unit_after[i] = unit_after[i + 1] || unit_access(insns[i].op);
    // the charges through each instruction as worked out without a miss,
    // which the inline unit timing counts on
    std::vector<uint32_t> kt0(r.n);
    {
        CgLdState h = start;
        for (unsigned i = 0; i < r.n; i++)
            apply(h, ev[i]), kt0[i] = h.charge;
    }
    CgLdState s = start;
    bool loaded = false;
    int set = -1; // the last unit set since the last fetch
    int pend = -1; // the last unit set in the run not yet read
    std::vector<bool> after(r.n, false), changed(r.n, false);
    r.k_bound.assign(r.n, 0);
    for (unsigned i = 0; i < r.n; i++) {
        const CgInsn& in = insns[i];
        const bool f = i == 0 ? first_fetch : (in.pc & 15u) == 0;
        if (f)
            set = -1;
        r.fetch.push_back(f);
        r.k.push_back(s.charge);
        // a miss taken where the steps take it with the rest of the run as
        // worked out: before any load from a clean start (ctx then holds the
        // state there; the miss empties its slot), or where it changes
        // nothing of the state; else, inside a load's window, to the
        // outcome of the run with that miss
        unsigned kind = 0;
        if (f && cls == PSX_LD_CLEAN && !loaded) {
            kind = 1;
        } else if (f && s.miss_is_noop()) {
            kind = 2;
        } else if (f && (!unit_after[i] || (r.unit_fix_at < 0 && unit_shift(s, ev, insns, kt0, unit_after, i, r)))) {
            // a line start after miss point i in a run that took that miss
            // (state p there)
            auto note_later = [&](unsigned j, const CgLdState& p) {
                if (j > i && (insns[j].pc & 15u) == 0) {
                    after[j] = true;
                    changed[j] = changed[j] || !p.miss_is_noop();
                    r.k_bound[j] = std::max(r.k_bound[j], p.charge);
                }
            };
            CgLdState m = s;
            m.miss();
            for (unsigned j = i; j < r.n; j++) {
                note_later(j, m);
                apply(m, ev[j]);
            }
            const CgRunOutcome o = outcome_of(start, m);
            // a second miss here after an earlier one of kind 3 that leaves
            // the slot holding free cycles: the runs with both
            if (after[i] && changed[i] && !unit_after[i]) {
                for (const auto& first : r.miss_outcomes) {
                    CgLdState p = start;
                    for (unsigned j = 0; j < r.n; j++) {
                        if (j == first.first || j == i)
                            p.miss();
                        else
                            note_later(j, p);
                        apply(p, ev[j]);
                    }
                    CgRun::PairOutcome po;
                    po.first = first.first;
                    po.second = i;
                    po.o = outcome_of(start, p);
                    r.pair_outcomes.push_back(po);
                }
            }
            r.miss_outcomes.push_back({i, o});
            kind = 3;
        }
        r.kind.push_back(kind);
        loaded |= ev[i].kind != 0;
        apply(s, ev[i]);
        r.kt.push_back(s.charge);
        CgRun::UnitPair up;
        const CgOp op = in.op;
        if (op == CgOp::Mfhi || op == CgOp::Mflo) {
            if (pend >= 0) {
                up = unit_pair(r.kt[i] - r.kt[unsigned(pend)], insns[unsigned(pend)].op);
                up.paired = set >= 0;
                up.fetched = set < 0;
            }
            set = pend = -1;
        } else if (op == CgOp::Mult || op == CgOp::Multu || op == CgOp::Div || op == CgOp::Divu) {
            set = pend = int(i);
        }
        r.pair.push_back(up);
        if (unit_access(in.op))
            r.unit = true;
    }
    r.end = s;
    r.end_cls = s.cls();
    r.writes = writes_of(start, s);
    for (unsigned j = 0; j < r.n; j++) {
        r.noop_after_miss.push_back(after[j] && !changed[j]);
        r.k_bound[j] = std::max(r.k_bound[j], r.k[j]);
    }
    return r;
}

bool cg_unit_waits_over(const CgRun::UnitPair& up) { return up.latency == 0 && up.d + 2u <= 7u; }

CgRun::UnitPair cg_unit_pair_across(const CgRun& before, unsigned set, CgOp op, const CgRun& after)
{
    CgRun::UnitPair up = unit_pair(before.end.charge - before.kt[set] + after.kt[0], op);
    up.fetched = true;
    return up;
}
