// C++ emission of translated game functions: the function files and the
// dispatch file with the game tables.
#pragma once
#include <string>
#include <vector>

#include "cg_program.h"

std::string cg_function_name(uint32_t entry);   // func_XXXXXXXX
std::string cg_alias_body_name(uint32_t entry); // psx_alias_body_XXXXXXXX

// The text every function file starts with: includes, runtime declarations
// and the file's own unaligned-access and divide routines.
std::string cg_emit_file_prelude();
// One guest function: its main function, alias body and alias entries.
std::string cg_emit_function(const CgProgram& p, const CgFunction& f);
std::string cg_emit_stub(uint32_t address);

// The same in the program's own form (BIOS names and addresses), given
// image addresses (the name carries the table key).
std::string cg_function_name(const CgProgram& p, uint32_t address);
std::string cg_alias_body_name(const CgProgram& p, uint32_t address);
// <prefix>func_<owner>_cont_<resume value>
std::string cg_continuation_name(const CgProgram& p, uint32_t owner_key, uint32_t resume_key);
std::string cg_emit_stub(const CgProgram& p, uint32_t address);
// Splits the functions into `file_count` files (some may be empty).
std::vector<std::string> cg_emit_function_files(const CgProgram& p, unsigned file_count);
// The tables, their registration with the runtime and the start-up marker.
std::string cg_emit_dispatch_file(const CgProgram& p);
