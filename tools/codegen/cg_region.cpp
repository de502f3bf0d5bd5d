// Block starts and reading of one emitted function's guest code.
#include "cg_region.h"

#include <algorithm>

#include "cg_text.h"

// Splits one function's guest code into blocks and builds the text that re-enters it at a return
// point. The constructor gathers each possible block start into one set, which block_length then
// uses to cut blocks, so it must be complete before any length is asked for. An alias body begins
// at the first alias, so that form needs a non-empty alias list.
CgRegion::CgRegion(const CgProgram& prog, const CgFunction& fn, bool alias_body)
    : p(&prog), f(&fn), lo(alias_body ? fn.aliases.front() : fn.entry), hi(fn.end), alias(alias_body)
{
    starts.insert(lo);
    // An alias body starts later than the entry, so return points before lo are dropped.
    for (uint32_t a : f->resumes)
        if (inside(a))
            starts.insert(a);
    if (alias)
        for (uint32_t a : f->aliases)
            starts.insert(a);
    for (const auto& [jr, targets] : f->jump_tables)
        if (inside(jr))
            for (uint32_t t : targets)
                if (inside(t))
                    starts.insert(t);
    for (uint32_t a = lo; a < hi; a += 4) {
        const CgInsn in = at(a);
        switch (in.flow) {
        case CgFlow::Branch:
            if (inside(in.target))
                starts.insert(in.target);
            [[fallthrough]];
        case CgFlow::BranchLink:
            // The delay slot belongs to the branch: one at 0x1000 has its slot at 0x1004 and the
            // next block at 0x1008.
            if (inside(a + 8))
                starts.insert(a + 8);
            break;
        case CgFlow::Jump:
            if (inside(in.target))
                starts.insert(in.target);
            [[fallthrough]];
        case CgFlow::Call:
        case CgFlow::JumpReg:
        case CgFlow::CallReg:
            if (inside(a + 8))
                starts.insert(a + 8);
            break;
        case CgFlow::Trap:
            // A trap has no delay slot, so the next word starts a block.
            if (inside(a + 4))
                starts.insert(a + 4);
            break;
        case CgFlow::None: break;
        }
    }
}

std::string CgRegion::run(uint32_t a) const { return cg_k(a | p->form.run_or); }

unsigned CgRegion::block_length(uint32_t s) const
{
    unsigned n = 0;
    for (uint32_t a = s; a < hi; a += 4) {
        if (a != s && starts.count(a))
            break;
        const CgInsn in = at(a);
        n++;
        // The extra one is the delay slot, counted even if it is itself a block start: two plain
        // instructions and a branch give 4.
        if (cg_is_transfer(in))
            return n + 1;
        if (in.flow == CgFlow::Trap)
            break;
    }
    return n;
}

uint32_t cg_resume_value(const CgProgram& p, uint32_t a)
{
    return p.form.bios ? a + p.form.resume_add : p.form.overlay ? a | p.form.run_or : a;
}

std::string cg_resume_switch(const CgRegion& r, const std::vector<uint32_t>& points,
                             const std::vector<std::string>& targets)
{
    std::string s;
    s += "    {\n";
    s += "        const uint32_t p = ctx->pc;\n";
    s += "        if (__builtin_expect(p != 0, 0)) {\n";
    // Cleared before the jump so that a later entry does not resume again; an unmatched value runs
    // on from the top.
    s += "            ctx->pc = 0;\n";
    s += "            switch (p) {\n";
    // Points and targets run in parallel, one statement per point.
    for (size_t i = 0; i < points.size(); i++)
        s += "            case " + cg_k(cg_resume_value(*r.p, points[i])) + ": " + targets[i] + "\n";
    s += "            default: break;\n";
    s += "            }\n";
    s += "        }\n";
    s += "    }\n";
    return s;
}

bool cg_falls_into_symbol(const CgRegion& r)
{
    const uint32_t next = r.f->end;
    const CgProgram& p = *r.p;
    return std::binary_search(p.stubs.begin(), p.stubs.end(), next) ||
           std::any_of(p.functions.begin(), p.functions.end(), [&](const CgFunction& o) { return o.entry == next; });
}
