// What the generator decides about an executable before emitting code:
// function entries and bodies, alias entries, return points and the
// unknown-entry stubs that fall-through calls need as symbols.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "cg_image.h"
#include "cg_insn.h"

struct CgFunction {
    uint32_t entry = 0;
    uint32_t end = 0;                // body is [entry, end)
    std::vector<uint32_t> aliases;   // further entry addresses inside the body, ascending
    std::vector<uint32_t> resumes;   // return points inside the body, ascending
    std::map<uint32_t, std::vector<uint32_t>> jump_tables; // JR address -> its case addresses
};

struct CgProgram {
    CgImage image;
    std::vector<CgFunction> functions; // ascending by entry, bodies do not overlap
    std::vector<uint32_t> stubs;       // unknown-entry stub addresses, ascending
    std::set<uint32_t> reached;        // words found as code by following control flow
};

CgProgram cg_analyse(const CgImage& image);
CgInsn cg_insn_at(const CgImage& image, uint32_t pc);
// Index of the function whose body holds pc, or -1.
int cg_function_index(const CgProgram& p, uint32_t pc);
// Case addresses in [lo, hi) of a JR through a jump table, or none.
std::vector<uint32_t> cg_jump_table_targets(const CgImage& img, uint32_t jr_pc, uint32_t lo, uint32_t hi);
