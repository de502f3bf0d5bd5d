// C++ emission of translated game functions: the function files and the
// dispatch file with the game tables.
#pragma once
#include <string>
#include <vector>

#include "cg_program.h"

std::string cg_function_name(uint32_t entry);   // func_XXXXXXXX
std::string cg_alias_body_name(uint32_t entry); // psx_alias_body_XXXXXXXX

// The text every function file starts with: includes, runtime declarations
// and the file's own unaligned-access and divide routines; body: the file
// holds body-form code (the body form's header too).
std::string cg_emit_file_prelude(bool body);
// One guest function: its main function, alias body and alias entries.
std::string cg_emit_function(const CgProgram& p, const CgFunction& f);
// The alias body and alias entries of f alone (empty without aliases).
std::string cg_emit_function_alias(const CgProgram& p, const CgFunction& f);
std::string cg_emit_stub(uint32_t address);

// The same in the program's own form (BIOS names and addresses), given
// image addresses (the name carries the table key).
std::string cg_function_name(const CgProgram& p, uint32_t address);
std::string cg_alias_body_name(const CgProgram& p, uint32_t address);
// <prefix>func_<owner>_cont_<resume value>
std::string cg_continuation_name(const CgProgram& p, uint32_t owner_key, uint32_t resume_key);
std::string cg_emit_stub(const CgProgram& p, uint32_t address);
// What the split and the analysis came to, for the generator's report.
struct CgEmitStats {
    size_t function_bytes = 0;      // emitted text of all function files
    size_t alias_bytes = 0;         // of it, alias bodies and alias entries
    std::vector<size_t> file_bytes; // per file
    std::vector<size_t> file_insns; // guest instructions translated per file
};
// Splits the functions into `file_count` files of about equal emitted size,
// each a contiguous run in address order (some may be empty when there are
// fewer functions than files).
std::vector<std::string> cg_emit_function_files(const CgProgram& p, unsigned file_count,
                                                CgEmitStats* stats = nullptr);
// Register jumps (JR other than jr ra) in translated bodies, and how many of
// them became a switch over a jump table.
struct CgJumpStats {
    size_t register_jumps = 0, switches = 0, alias_entries = 0, alias_bodies = 0;
};
CgJumpStats cg_jump_stats(const CgProgram& p);
// The tables, their registration with the runtime and the start-up marker.
std::string cg_emit_dispatch_file(const CgProgram& p);
// Per pc of pcs, the number its row has in the dispatch file's table (the
// rows below it), as a hint the runtime checks.
std::vector<uint32_t> cg_dispatch_row_numbers(const CgProgram& p, std::vector<uint32_t> pcs);
