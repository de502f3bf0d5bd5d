// The two emitters of guest functions and what they share: the plain forms
// (per-instruction timing, uncached BIOS code) and the body form (runs
// timed at once where they end).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_region.h"

std::string cg_emit_main_plain(const CgProgram& p, const CgFunction& f);
std::string cg_emit_alias_plain(const CgProgram& p, const CgFunction& f);
std::string cg_emit_main_body(const CgProgram& p, const CgFunction& f);
std::string cg_emit_alias_body(const CgProgram& p, const CgFunction& f);
// The alias entries of f: each a call of its alias body.
std::string cg_emit_alias_entries(const CgProgram& p, const CgFunction& f);

// A conditional branch's condition over the locals s and t (rs, rt as read
// before the delay slot).
std::string cg_branch_condition(const CgInsn& in);
// For an ALU instruction (register or immediate form, shift, LUI) that
// only writes its result: the value over the guest registers as read in
// *value, the register it writes in *dest (rd or rt), and true. False for
// every other instruction, and for the BIOS form's add/sub/addi, which
// test overflow first.
bool cg_alu_value(const CgInsn& in, bool bios, std::string* value, unsigned* dest);
// The case addresses of a jump table the emitted switch goes to: inside the
// region, each once.
std::vector<uint32_t> cg_jump_cases(const CgRegion& r, const std::vector<uint32_t>& targets);
// A misaligned data access at addr entering the address error (AdES for a
// store, AdEL for a load) as the interpreter does: BadVaddr, then ctx->pc
// the vector (in the body form, through psx_body_address_error); the caller
// leaves the function.
std::string cg_address_error(const CgRegion& r, const CgInsn& in, bool in_slot, const std::string& addr, bool store,
                             bool body = false);
// Effects of the coprocessor, system and trap instructions, alike in both
// forms but for their step (step(mask) emits it) and how a trap leaves:
// through the label epilogue, after the line before_handler.
struct CgSystemHooks {
    const char* epilogue = "epilogue";
    const char* before_handler = nullptr;
};
void cg_emit_system_effect(CgRegion& r, const CgInsn& in, bool in_slot, const std::function<void(uint32_t)>& step,
                           const CgSystemHooks& hooks = {});
