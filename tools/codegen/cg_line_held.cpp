// Which block starts of a body find their cache line held on every way in
// (cg_line_held.h).
#include "cg_line_held.h"

namespace {

// An instruction that runs between a fetch and the next word's without
// touching the instruction cache's tags or running other guest code.
bool quiet(const CgInsn& in)
{
    if (in.flow != CgFlow::None)
        return false;
    if (cg_is_register_only(in.op))
        return true;
    switch (in.op) {
    case CgOp::Lb: case CgOp::Lbu: case CgOp::Lh: case CgOp::Lhu: case CgOp::Lw:
    case CgOp::Mult: case CgOp::Multu: case CgOp::Div: case CgOp::Divu: case CgOp::Mfhi: case CgOp::Mflo:
        return true;
    default: return false;
    }
}

} // namespace

std::set<uint32_t> cg_line_held_starts(const CgRegion& r)
{
    std::set<uint32_t> outside{r.lo, r.f->entry};
    outside.insert(r.f->resumes.begin(), r.f->resumes.end());
    outside.insert(r.f->aliases.begin(), r.f->aliases.end());
    for (const auto& [jr, cases] : r.f->jump_tables)
        outside.insert(cases.begin(), cases.end());
    // where a call comes back to
    for (uint32_t x = r.lo; x < r.hi; x += 4) {
        const CgFlow fl = r.at(x).flow;
        if (fl == CgFlow::Call || fl == CgFlow::CallReg || fl == CgFlow::BranchLink)
            outside.insert(x + 8);
    }
    std::set<uint32_t> held;
    for (uint32_t a : r.starts)
        // the word before: the fall-through where the code runs into a (a
        // delay slot ahead of a is held by the same test)
        if ((a & 15u) != 0 && !outside.count(a) && r.inside(a - 4) && quiet(r.at(a - 4)))
            held.insert(a);
    // every transfer to a start: its slot in the start's line before it
    for (uint32_t x = r.lo; x < r.hi && !held.empty(); x += 4) {
        const CgInsn in = r.at(x);
        auto way = [&](uint32_t t) {
            if (held.count(t) && !((x + 4) >> 4 == t >> 4 && x + 4 < t && quiet(r.at(x + 4))))
                held.erase(t);
        };
        if (in.flow == CgFlow::Branch || in.flow == CgFlow::Jump)
            way(in.target);
        if (in.flow == CgFlow::Branch)
            way(x + 8);
    }
    return held;
}
