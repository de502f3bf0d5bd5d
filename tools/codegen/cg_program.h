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
    // JR address -> the load of its target from the table: the load's
    // address, the address of word 0 as the guest forms it, the words
    struct TableLoad {
        uint32_t ld = 0, ea = 0;
        unsigned bound = 0;
    };
    std::map<uint32_t, TableLoad> table_loads;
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
    // The overlay form (code the game loaded into RAM): the game form run at
    // run_or, resume values at the run-time addresses, and every
    // fall-through left to the dispatcher.
    bool overlay = false;
    bool per_insn = false;   // one timing step per instruction, no runs timed at once
};

struct CgProgram;
inline uint32_t cg_key(const CgForm& f, uint32_t a) { return a + f.key_add; }

struct CgProgram {
    CgImage image;
    CgForm form;
    std::vector<CgFunction> functions; // ascending by entry, bodies do not overlap
    std::vector<uint32_t> stubs;       // unknown-entry stub addresses, ascending
    std::set<uint32_t> reached;        // words found as code by following control flow
    // the body form's guess of the load-delay class each function returns
    // in (entry -> class, 0 the most common of all), worked out once
    mutable std::map<uint32_t, uint32_t> return_classes;
    mutable bool return_classes_known = false;
    // ... and the shadow that returns leave most often (PSX_LD_UNKNOWN:
    // none), the likeliest way a call through a register comes back when
    // not clean
    mutable uint32_t return_shadow = 255;
};

CgProgram cg_analyse(const CgImage& image);
// The same with further known entries (BIOS seeds, call-table entries);
// seeds outside the image are ignored.
CgProgram cg_analyse(const CgImage& image, const std::vector<uint32_t>& seeds);
CgInsn cg_insn_at(const CgImage& image, uint32_t pc);
// The general register an instruction writes (0 for none).
unsigned cg_dest(const CgInsn& in);

// A register jump through a table of code addresses (a compiled switch).
struct CgJumpTable {
    uint32_t jr = 0;
    uint32_t base = 0;  // KUSEG address of the first table word
    unsigned bound = 0; // table words the bound check allows (or that were read)
    std::vector<uint32_t> targets;
    uint32_t ld = 0; // the load of the target from the table
    uint32_t ea = 0; // word 0's address as the guest forms it (base + offset)
};
// The jump tables of the register jumps in [lo, hi), the code entered at lo
// and at `starts`; case targets must lie in [lo, hi). The constants that
// locate a table are followed from lo; `starts` (further entries, or words
// only taken for entries) make their code reachable without adding values
// of their own, so an entry that is really a case label of a loop's switch
// cannot hide the table address the loop keeps. A table guessed wrongly
// costs nothing but block starts: the switch only jumps where the value
// equals a case address.
std::map<uint32_t, CgJumpTable> cg_find_jump_tables(const CgImage& img, uint32_t lo, uint32_t hi,
                                                    const std::vector<uint32_t>& starts);
// Index of the function whose body holds pc, or -1.
int cg_function_index(const CgProgram& p, uint32_t pc);
// Case addresses in [lo, hi) of a JR through a jump table, or none.
std::vector<uint32_t> cg_jump_table_targets(const CgImage& img, uint32_t jr_pc, uint32_t lo, uint32_t hi);
