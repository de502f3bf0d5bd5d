// The code one emitted C++ function holds (a guest function's body, or its
// alias body from the first alias entry on): its block starts and the
// reading of its guest instructions, shared by the emitters of both timing
// forms.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cg_program.h"

struct CgRegion {
    const CgProgram* p = nullptr;
    const CgFunction* f = nullptr;
    uint32_t lo = 0, hi = 0; // emitted code [lo, hi)
    bool alias = false;      // the alias body: entered at the alias entries
    std::set<uint32_t> starts;
    std::string out;
    std::string ind = "    ";

    CgRegion(const CgProgram& prog, const CgFunction& fn, bool alias_body);
    void line(const std::string& s) { out += ind + s + "\n"; }
    bool inside(uint32_t a) const { return a >= lo && a < hi; }
    CgInsn at(uint32_t a) const { return cg_insn_at(p->image, a); }
    bool bios() const { return p->form.bios; }
    // an image address as the running code sees it
    std::string run(uint32_t a) const;
    // whether a transfer to t stays inside the region (a goto)
    bool stays(uint32_t t) const { return inside(t) && starts.count(t) != 0; }
    // instructions of the block at s: up to a transfer and its delay slot,
    // a trap, the next block start or the region end
    unsigned block_length(uint32_t s) const;
};

// The value ctx->pc holds on entry at a return point a.
uint32_t cg_resume_value(const CgProgram& p, uint32_t a);
// The resume switch at the top of a function: a goto per return point.
std::string cg_resume_switch(const CgRegion& r, const std::vector<uint32_t>& points,
                             const std::vector<std::string>& targets);
// Whether the region ends in code that runs into the next function, and
// that function (or stub) has a symbol of its own.
bool cg_falls_into_symbol(const CgRegion& r);
