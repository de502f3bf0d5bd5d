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
#include <map>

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

// Does t look like a function start: just after a return or jump (J, or
// the always-taken branch compilers write as b) and its delay slot,
// allowing a few alignment nops in between?
static bool after_return(const CgImage& img, uint32_t t)
{
    auto ends = [&](uint32_t a) {
        const CgInsn in = cg_insn_at(img, a);
        return (in.op == CgOp::Jr && in.rs == 31) || in.op == CgOp::J ||
               (in.op == CgOp::Beq && in.rs == 0 && in.rt == 0);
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

int cg_function_index(const CgProgram& p, uint32_t pc)
{
    auto it = std::upper_bound(p.functions.begin(), p.functions.end(), pc,
                               [](uint32_t v, const CgFunction& f) { return v < f.entry; });
    if (it == p.functions.begin())
        return -1;
    --it;
    return pc < it->end ? int(it - p.functions.begin()) : -1;
}

// The entry starting the stretch of code that holds a (-1: below every entry).
static int64_t segment_of(const std::set<uint32_t>& entries, uint32_t a)
{
    auto it = entries.upper_bound(a);
    if (it == entries.begin())
        return -1;
    return *std::prev(it);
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
    if (image.contains(image.entry))
        entries.insert(image.entry);
    const std::set<uint32_t> hard = entries;
    // Entries found by scanning data words are held apart: a word that turns
    // out to sit in a jump table (one found later, in code the word itself
    // led to) is a case label, not a function pointer, and a word that turns
    // out to be code is no pointer at all; such entries go again.
    std::map<uint32_t, std::set<uint32_t>> soft; // target -> data words naming it
    std::set<uint32_t> code_ptrs, case_targets, table_words;
    auto current_entries = [&](bool with_soft) {
        std::set<uint32_t> e = hard;
        e.insert(calls.begin(), calls.end());
        for (uint32_t t : code_ptrs)
            if (!case_targets.count(t) && !table_words.count(t))
                e.insert(t);
        for (const auto& [t, words] : soft)
            if (with_soft && !case_targets.count(t) &&
                std::any_of(words.begin(), words.end(),
                            [&](uint32_t w) { return !table_words.count(w) && !p.reached.count(w); }))
                e.insert(t);
        // tail jumps: a J whose target lies in another function makes the target an entry
        for (bool changed = true; changed;) {
            changed = false;
            for (uint32_t a : p.reached) {
                const CgInsn in = cg_insn_at(image, a);
                if (in.flow == CgFlow::Jump && image.contains(in.target) &&
                    segment_of(e, a) != segment_of(e, in.target))
                    changed |= e.insert(in.target).second;
            }
        }
        return e;
    };
    for (int round = 0; round < 64; round++) {
        entries = current_entries(true);
        std::deque<uint32_t> more;
        // The cases of a jump table are code of the function holding the
        // jump. A data word naming a case label makes an entry that would
        // cut the function, perhaps between the code that builds the table
        // address and the jump, so tables are looked for in stretches cut
        // only at the other entries, the data-word entries inside only
        // making their code reachable.
        const std::set<uint32_t> firm = current_entries(false);
        auto search = [&](const std::set<uint32_t>& cuts, bool seed) {
            std::set<uint32_t> regions;
            for (uint32_t a : p.reached) {
                const CgInsn in = cg_insn_at(image, a);
                if (in.op != CgOp::Jr || in.rs == 31)
                    continue;
                // a JR below every entry (reached by a backward branch) is in
                // no function, so no function owns its cases
                auto next = cuts.upper_bound(a);
                if (next != cuts.begin())
                    regions.insert(*std::prev(next));
            }
            for (uint32_t lo : regions) {
                auto next = cuts.upper_bound(lo);
                const uint32_t hi = next == cuts.end() ? image.end() : *next;
                std::vector<uint32_t> starts;
                if (seed)
                    for (auto e = entries.upper_bound(lo); e != entries.end() && *e < hi; ++e)
                        starts.push_back(*e);
                for (const auto& [jr, t] : cg_find_jump_tables(image, lo, hi, starts)) {
                    if (!p.reached.count(jr))
                        continue;
                    for (unsigned n = 0; n < t.bound; n++)
                        table_words.insert(t.base + 4 * n);
                    for (uint32_t c : t.targets) {
                        case_targets.insert(c);
                        if (!p.reached.count(c))
                            more.push_back(c);
                    }
                }
            }
        };
        search(firm, true);
        // function pointers: constants built in code, and data words, that
        // point just after another function's return or jump
        for (uint32_t t : pointer_entries(image, p.reached))
            if (!case_targets.count(t) && !table_words.count(t) && code_ptrs.insert(t).second && !p.reached.count(t))
                more.push_back(t);
        for (uint32_t a = image.base; a + 4 <= image.end(); a += 4) {
            if (p.reached.count(a) || table_words.count(a))
                continue;
            const uint32_t t = cg_kuseg(image.word(a));
            if ((t & 3) == 0 && image.contains(t) && t >= image.base + 8 && !case_targets.count(t) &&
                after_return(image, t) && soft[t].insert(a).second && !p.reached.count(t))
                more.push_back(t);
        }
        if (more.empty() && current_entries(true) == entries)
            break;
        reach(image, p.reached, calls, more);
    }
    entries = current_entries(true);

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
        for (auto& [jr, t] : cg_find_jump_tables(image, f.entry, f.end, f.aliases))
            if (!t.targets.empty()) {
                f.jump_tables[jr] = t.targets;
                f.table_loads[jr] = {t.ld, t.ea, t.bound};
            }

    // a body that runs off its end falls into the next address; give it a symbol
    std::set<uint32_t> stubs;
    for (const CgFunction& f : p.functions)
        if (image.contains(f.end) && cg_function_index(p, f.end) < 0)
            stubs.insert(f.end);
    p.stubs.assign(stubs.begin(), stubs.end());
    return p;
}
