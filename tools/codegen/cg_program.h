// What the generator decides about an executable before emitting code:
// function entries and bodies, alias entries, return points and the
// unknown-entry stubs that fall-through calls need as symbols.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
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

// How the emitted code addresses and names things. The game form: KUSEG
// everywhere, names func_XXXXXXXX. The BIOS form (one per code region of the
// BIOS): names <prefix>func_<key>, run-time addresses as the region runs
// (ROM code KSEG1, kernel code its RAM address), resume values in the ROM
// KSEG1 form of the resume instruction, plus the BIOS-only checks.
struct CgForm {
    bool bios = false;
    std::string fn_prefix = "func_";
    std::string alias_prefix = "psx_alias_body_";
    uint32_t key_add = 0;    // table key = image address + key_add (a shell keyed by its ROM copy)
    uint32_t run_or = 0;     // run-time address = image address | run_or
    uint32_t resume_add = 0; // resume value = image address + resume_add (BIOS)
    bool uncached = false;   // code runs uncached: a fetch before every instruction
};

struct CgProgram;
inline uint32_t cg_key(const CgForm& f, uint32_t a) { return a + f.key_add; }

struct CgProgram {
    CgImage image;
    CgForm form;
    std::vector<CgFunction> functions; // ascending by entry, bodies do not overlap
    std::vector<uint32_t> stubs;       // unknown-entry stub addresses, ascending
    std::set<uint32_t> reached;        // words found as code by following control flow
};

CgProgram cg_analyse(const CgImage& image);
// The same with further known entries (BIOS seeds, call-table entries);
// seeds outside the image are ignored.
CgProgram cg_analyse(const CgImage& image, const std::vector<uint32_t>& seeds);
CgInsn cg_insn_at(const CgImage& image, uint32_t pc);
// Index of the function whose body holds pc, or -1.
int cg_function_index(const CgProgram& p, uint32_t pc);
// Case addresses in [lo, hi) of a JR through a jump table, or none.
std::vector<uint32_t> cg_jump_table_targets(const CgImage& img, uint32_t jr_pc, uint32_t lo, uint32_t hi);
