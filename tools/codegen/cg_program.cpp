// Function discovery. Code is found by following control flow from the entry
// point; entries are the entry point, call targets, J targets that leave the
// function they start in, and addresses loaded as constants (lui/addiu) just
// after another function's return. A function runs to the next entry; the last
// one ends after its last reached word so that data behind the code stays out
// of its code range. A conditional branch that crosses an entry keeps both
// sides in one function, the later entries becoming alias entries.
#include "cg_program.h"

#include <algorithm>
#include <deque>
#include <iterator>

CgInsn cg_insn_at(const CgImage& image, uint32_t pc) { return cg_decode(pc, image.word(pc)); }

static void reach(const CgImage& img, std::set<uint32_t>& reached, std::set<uint32_t>& calls,
                  std::deque<uint32_t> work)
{
    auto push = [&](uint32_t a) {
        if (img.contains(a) && (a & 3) == 0 && !reached.count(a))
            work.push_back(a);
    };
    while (!work.empty()) {
        uint32_t a = work.front();
        work.pop_front();
        while (img.contains(a) && !reached.count(a)) {
            reached.insert(a);
            const CgInsn in = cg_insn_at(img, a);
            if (in.flow == CgFlow::None) {
                a += 4;
                continue;
            }
            if (in.flow == CgFlow::Trap)
                break;
            if (img.contains(a + 4))
                reached.insert(a + 4); // delay slot
            switch (in.flow) {
            case CgFlow::Branch: push(in.target); push(a + 8); break;
            case CgFlow::BranchLink:
            case CgFlow::Call:
                if (img.contains(in.target))
                    calls.insert(in.target);
                push(in.target);
                push(a + 8);
                break;
            case CgFlow::Jump: push(in.target); break;
            case CgFlow::CallReg: push(a + 8); break;
            default: break;
            }
            break;
        }
    }
}

// Does t look like a function start: just after a return or jump and its
// delay slot, allowing a few alignment nops in between?
static bool after_return(const CgImage& img, uint32_t t)
{
    auto ends = [&](uint32_t a) {
        const CgInsn in = cg_insn_at(img, a);
        return (in.op == CgOp::Jr && in.rs == 31) || in.op == CgOp::J;
    };
    uint32_t q = t - 4;
    for (int n = 0; n < 4 && q > img.base && img.word(q) == 0; n++)
        q -= 4;
    return q >= img.base && (ends(q) || (q >= img.base + 4 && ends(q - 4)));
}

// Text addresses built by lui/addiu or lui/ori in reached code that follow a
// return or jump (the shape of a function start): function pointers.
static std::vector<uint32_t> pointer_entries(const CgImage& img, const std::set<uint32_t>& reached)
{
    std::vector<uint32_t> out;
    for (uint32_t a : reached) {
        const CgInsn hi = cg_insn_at(img, a);
        if (hi.op != CgOp::Lui || hi.rt == 0)
            continue;
        for (uint32_t b = a + 4; b <= a + 16 && reached.count(b); b += 4) {
            const CgInsn lo = cg_insn_at(img, b);
            if ((lo.op == CgOp::Addiu || lo.op == CgOp::Ori) && lo.rs == hi.rt) {
                const uint32_t v = (hi.uimm << 16) + (lo.op == CgOp::Addiu ? uint32_t(lo.simm) : lo.uimm);
                const uint32_t t = cg_kuseg(v);
                if ((t & 3) == 0 && img.contains(t) && t >= img.base + 8 && after_return(img, t))
                    out.push_back(t);
                break;
            }
            if (lo.rt == hi.rt || lo.rd == hi.rt || cg_is_transfer(lo))
                break;
        }
    }
    return out;
}

// A JR through a table of code addresses, in the shape compilers emit for a
// switch: lw rX, off(rY) with rY = (lui hi [+ addiu/ori lo]) + index, then
// jr rX. The table is read from the image while its words are code
// addresses in [lo, hi), at most as many as a preceding sltiu bound allows.
std::vector<uint32_t> cg_jump_table_targets(const CgImage& img, uint32_t jr_pc, uint32_t lo, uint32_t hi)
{
    const CgInsn jr = cg_insn_at(img, jr_pc);
    std::vector<uint32_t> out;
    if (jr.op != CgOp::Jr || jr.rs == 31)
        return out;
    const uint32_t floor = std::max(lo, jr_pc >= 64 ? jr_pc - 64 : 0);
    uint32_t a = jr_pc;
    int load_at = -1;
    CgInsn ld;
    while (a > floor) {
        a -= 4;
        const CgInsn in = cg_insn_at(img, a);
        if (cg_is_transfer(in))
            return out;
        if (in.op == CgOp::Lw && in.rt == jr.rs) {
            ld = in;
            load_at = int(a);
            break;
        }
    }
    if (load_at < 0)
        return out;
    // find the table base held by one addu operand of the load's base register
    uint32_t base = 0;
    bool have = false;
    unsigned bound = 1024;
    for (uint32_t b = uint32_t(load_at); b > floor && !have;) {
        b -= 4;
        const CgInsn in = cg_insn_at(img, b);
        if (in.op != CgOp::Addu || in.rd != ld.rs)
            continue;
        for (unsigned r : {unsigned(in.rs), unsigned(in.rt)}) {
            uint32_t lo16 = 0;
            for (uint32_t c = b; c > floor;) {
                c -= 4;
                const CgInsn d = cg_insn_at(img, c);
                if ((d.op == CgOp::Addiu || d.op == CgOp::Ori) && d.rt == r && d.rs == r) {
                    lo16 = d.op == CgOp::Addiu ? uint32_t(d.simm) : d.uimm;
                    continue;
                }
                if (d.op == CgOp::Lui && d.rt == r) {
                    base = (d.uimm << 16) + lo16 + uint32_t(ld.simm);
                    have = true;
                }
                break;
            }
            if (have)
                break;
        }
    }
    if (!have)
        return out;
    for (uint32_t b = uint32_t(load_at); b > floor;) {
        b -= 4;
        const CgInsn in = cg_insn_at(img, b);
        if (in.op == CgOp::Sltiu && in.uimm > 0 && in.uimm <= 1024) {
            bound = in.uimm;
            break;
        }
    }
    base = cg_kuseg(base);
    for (unsigned n = 0; n < bound && img.contains(base + 4 * n); n++) {
        const uint32_t t = cg_kuseg(img.word(base + 4 * n));
        if ((t & 3) || t < lo || t >= hi)
            break;
        out.push_back(t);
    }
    return out;
}

int cg_function_index(const CgProgram& p, uint32_t pc)
{
    auto it = std::upper_bound(p.functions.begin(), p.functions.end(), pc,
                               [](uint32_t v, const CgFunction& f) { return v < f.entry; });
    if (it == p.functions.begin())
        return -1;
    --it;
    return pc < it->end ? int(it - p.functions.begin()) : -1;
}

static int segment_of(const std::set<uint32_t>& entries, uint32_t a)
{
    auto it = entries.upper_bound(a);
    if (it == entries.begin())
        return -1;
    return int(std::distance(entries.begin(), it)) - 1;
}

CgProgram cg_analyse(const CgImage& image) { return cg_analyse(image, {}); }

CgProgram cg_analyse(const CgImage& image, const std::vector<uint32_t>& seeds)
{
    CgProgram p;
    p.image = image;
    std::set<uint32_t> calls;
    std::deque<uint32_t> start{image.entry};
    std::set<uint32_t> entries;
    for (uint32_t s : seeds)
        if (image.contains(s) && (s & 3) == 0) {
            start.push_back(s);
            entries.insert(s);
        }
    reach(image, p.reached, calls, start);
    entries.insert(calls.begin(), calls.end());
    if (image.contains(image.entry))
        entries.insert(image.entry);
    std::set<uint32_t> case_targets;
    for (;;) {
        // tail jumps: a J whose target lies in another function makes the target an entry
        for (bool changed = true; changed;) {
            changed = false;
            for (uint32_t a : p.reached) {
                const CgInsn in = cg_insn_at(image, a);
                if (in.flow == CgFlow::Jump && image.contains(in.target) &&
                    segment_of(entries, a) != segment_of(entries, in.target))
                    changed |= entries.insert(in.target).second;
            }
        }
        // the cases of a jump table are code of the function holding the jump
        std::deque<uint32_t> more;
        for (uint32_t a : p.reached) {
            if (cg_insn_at(image, a).op != CgOp::Jr)
                continue;
            // a JR below every entry (reached by a backward branch) is in no
            // function, so no function owns its cases
            auto next = entries.upper_bound(a);
            if (next == entries.begin())
                continue;
            const uint32_t lo = *std::prev(next), hi = next == entries.end() ? image.end() : *next;
            for (uint32_t t : cg_jump_table_targets(image, a, lo, hi)) {
                case_targets.insert(t);
                if (!p.reached.count(t))
                    more.push_back(t);
            }
        }
        // function pointers: constants built in code, and data words, that
        // point just after another function's return or jump
        std::vector<uint32_t> ptrs = pointer_entries(image, p.reached);
        for (uint32_t a = image.base; a + 4 <= image.end(); a += 4) {
            if (p.reached.count(a))
                continue;
            const uint32_t t = cg_kuseg(image.word(a));
            if ((t & 3) == 0 && image.contains(t) && t >= image.base + 8 && !case_targets.count(t) &&
                after_return(image, t))
                ptrs.push_back(t);
        }
        for (uint32_t t : ptrs)
            if (!case_targets.count(t) && entries.insert(t).second)
                more.push_back(t);
        if (more.empty())
            break;
        reach(image, p.reached, calls, more);
        entries.insert(calls.begin(), calls.end());
    }

    // bodies: next entry, or after the last reached word for the last function
    std::vector<uint32_t> ev(entries.begin(), entries.end());
    std::vector<CgFunction> fns;
    for (size_t k = 0; k < ev.size(); k++) {
        CgFunction f;
        f.entry = ev[k];
        if (k + 1 < ev.size()) {
            f.end = ev[k + 1];
        } else {
            auto last = p.reached.lower_bound(f.entry);
            uint32_t end = f.entry + 4;
            for (; last != p.reached.end(); ++last)
                end = std::max(end, *last + 4);
            f.end = std::min(end, image.end());
        }
        fns.push_back(f);
    }

    // a conditional branch that crosses an entry joins the functions it spans
    std::vector<int> join(fns.size(), 0); // join[k] = 1: function k continues function k-1
    auto seg = [&](uint32_t a) {
        auto it = std::upper_bound(ev.begin(), ev.end(), a);
        return int(it - ev.begin()) - 1;
    };
    for (uint32_t a : p.reached) {
        const CgInsn in = cg_insn_at(image, a);
        if (in.flow != CgFlow::Branch || !image.contains(in.target))
            continue;
        int s0 = seg(a), s1 = seg(in.target);
        if (s0 < 0 || s1 < 0 || s0 == s1 || in.target >= fns.back().end)
            continue;
        for (int k = std::min(s0, s1) + 1; k <= std::max(s0, s1); k++)
            join[k] = 1;
    }
    for (size_t k = 0; k < fns.size(); k++) {
        if (join[k] && !p.functions.empty()) {
            p.functions.back().aliases.push_back(fns[k].entry);
            p.functions.back().end = fns[k].end;
        } else {
            p.functions.push_back(fns[k]);
        }
    }

    // return points: the address after each call's delay slot, inside the body
    for (CgFunction& f : p.functions) {
        for (uint32_t a = f.entry; a < f.end; a += 4) {
            const CgInsn in = cg_insn_at(image, a);
            if (in.flow != CgFlow::Call && in.flow != CgFlow::CallReg && in.flow != CgFlow::BranchLink)
                continue;
            const uint32_t r = a + 8;
            if (r < f.end && !std::binary_search(f.aliases.begin(), f.aliases.end(), r))
                f.resumes.push_back(r);
        }
        std::sort(f.resumes.begin(), f.resumes.end());
        f.resumes.erase(std::unique(f.resumes.begin(), f.resumes.end()), f.resumes.end());
    }

    for (CgFunction& f : p.functions)
        for (uint32_t a = f.entry; a < f.end; a += 4)
            if (cg_insn_at(image, a).op == CgOp::Jr) {
                std::vector<uint32_t> t = cg_jump_table_targets(image, a, f.entry, f.end);
                if (!t.empty())
                    f.jump_tables[a] = t;
            }

    // a body that runs off its end falls into the next address; give it a symbol
    std::set<uint32_t> stubs;
    for (const CgFunction& f : p.functions)
        if (image.contains(f.end) && cg_function_index(p, f.end) < 0)
            stubs.insert(f.end);
    p.stubs.assign(stubs.begin(), stubs.end());
    return p;
}
