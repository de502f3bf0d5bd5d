// Coprocessor, system and trap instructions, branch conditions and jump
// table cases: the parts both emitters spell the same way.
#include <set>
#include <stdexcept>

#include "cg_emit_forms.h"
#include "cg_text.h"

// Builds the C test for a conditional branch from the operand names s and t, which the emitted
// code must already have in scope. Comparisons with zero cast to int32_t because guest registers
// are unsigned: 0x80000000 has to count as negative for BLTZ. The linking forms test the same
// thing as the plain ones. The default serves BGEZ and BGEZAL, and any other operation would get
// that text too, so pass conditional branches only.
std::string cg_branch_condition(const CgInsn& in)
{
    switch (in.op) {
    case CgOp::Beq: return "s == t";
    case CgOp::Bne: return "s != t";
    case CgOp::Blez: return "(int32_t)s <= 0";
    case CgOp::Bgtz: return "(int32_t)s > 0";
    case CgOp::Bltz:
    case CgOp::Bltzal: return "(int32_t)s < 0";
    default: return "(int32_t)s >= 0";
    }
}

// In a delay slot at a: where the branch before it goes on (the
// transfer's operands and jump register are in scope there).
static std::string slot_next(const CgRegion& r, uint32_t a)
{
    // The transfer sits one word before its slot, so a must be a slot address whose preceding word
    // the region can decode.
    const CgInsn b = r.at(a - 4);
    switch (b.flow) {
    case CgFlow::Branch:
    case CgFlow::BranchLink:
        // The choice is left to the emitted code, as only it knows the operands. A branch at
        // 0x10000 has its slot at 0x10004 and, when not taken, goes on at 0x10008.
        return "(" + cg_branch_condition(b) + ") ? " + r.run(b.target) + " : " + r.run(b.pc + 8);
    case CgFlow::JumpReg:
    // The target of a register jump is known only at run time; the emitted code holds it in v.
    case CgFlow::CallReg: return "v";
    // J and JAL land here: one fixed target and no condition.
    default: return r.run(b.target);
    }
}

// The slot arguments of an exception entry (cpu_exceptions.h).
static std::string exception_slot_args(const CgRegion& r, const CgInsn& in, bool in_slot)
{
    // Two arguments in one string: the slot flag, then the address where the transfer goes on.
    // Outside a slot both are zero.
    return in_slot ? "1u, " + slot_next(r, in.pc) : "0u, 0u";
}

// Returns statements for a misaligned access, with the store or load code chosen by `store`. The
// text contains no jump out of the function, so the caller has to emit that after it.
std::string cg_address_error(const CgRegion& r, const CgInsn& in, bool in_slot, const std::string& addr, bool store,
                             bool body)
{
    const std::string code = store ? "PSX_EXC_ADES" : "PSX_EXC_ADEL";
    const std::string args = r.run(in.pc) + ", " + exception_slot_args(r, in, in_slot);
    // the body form's cold paths keep it to one call
    if (body)
        return "psx_body_address_error(ctx, " + addr + ", " + code + ", " + args + ");";
    // Bad address first, then the entry call, whose result becomes the new pc.
    return "ctx->cop0[PSX_COP0_BADVADDR] = " + addr + "; ctx->pc = psx_exception_enter(ctx, " + code + ", " + args +
           ", 0u);";
}

namespace {

// Gives the right-hand side for a one-result ALU instruction and the register it goes to. An empty
// string means the operation is not of this kind, and *dest then has no meaning. The text has no
// outer brackets, so it must stand as a whole expression: "a + b" placed inside a product would
// bind wrongly.
std::string alu_value(const CgInsn& in, unsigned* dest)
{
    const std::string rs = cg_gpr(in.rs), rt = cg_gpr(in.rt), sa = std::to_string(in.sa);
    const std::string si = cg_k(uint32_t(in.simm)), ui = cg_k(in.uimm);
    *dest = in.rd;
    // Register forms come first, with rd as destination. Anything not matched falls out to the
    // second switch, which changes the destination to rt.
    switch (in.op) {
    case CgOp::Sll: return rt + " << " + sa;
    case CgOp::Srl: return rt + " >> " + sa;
    // The signed cast makes the shift copy the sign bit: 0x80000000 >> 4 gives 0xF8000000, where
    // SRL gives 0x08000000.
    case CgOp::Sra: return "(uint32_t)((int32_t)" + rt + " >> " + sa + ")";
    // The processor uses just the low five bits of the count, so 33 shifts by 1. Without the mask
    // a count of 32 or more would be undefined in C++.
    case CgOp::Sllv: return rt + " << (" + rs + " & 31u)";
    case CgOp::Srlv: return rt + " >> (" + rs + " & 31u)";
    case CgOp::Srav: return "(uint32_t)((int32_t)" + rt + " >> (" + rs + " & 31u))";
    // Unsigned addition wraps, which is what ADDU needs. The overflow trap of ADD is not expressed
    // in this text; cg_alu_value turns such operations away for the BIOS.
    case CgOp::Add: case CgOp::Addu: return rs + " + " + rt;
    case CgOp::Sub: case CgOp::Subu: return rs + " - " + rt;
    case CgOp::And: return rs + " & " + rt;
    case CgOp::Or: return rs + " | " + rt;
    case CgOp::Xor: return rs + " ^ " + rt;
    case CgOp::Nor: return "~(" + rs + " | " + rt + ")";
    case CgOp::Slt: return "(uint32_t)((int32_t)" + rs + " < (int32_t)" + rt + ")";
    case CgOp::Sltu: return "(uint32_t)(" + rs + " < " + rt + ")";
    default: break;
    }
    *dest = in.rt;
    switch (in.op) {
    case CgOp::Addi: case CgOp::Addiu: return rs + " + " + si;
    case CgOp::Slti: return "(uint32_t)((int32_t)" + rs + " < (int32_t)" + si + ")";
    // The immediate is sign-extended and then compared unsigned, as the instruction set defines
    // it: 0xFFFF becomes 0xFFFFFFFF, so every smaller rs yields 1.
    case CgOp::Sltiu: return "(uint32_t)(" + rs + " < " + si + ")";
    // The logical forms take the zero-extended immediate, so ANDI with 0xFFFF keeps the low half
    // and clears the high one.
    case CgOp::Andi: return rs + " & " + ui;
    case CgOp::Ori: return rs + " | " + ui;
    case CgOp::Xori: return rs + " ^ " + ui;
    // Folded into a constant while generating: 0x8001 becomes 0x80010000.
    case CgOp::Lui: return cg_k(in.uimm << 16);
    default: return {};
    }
}

} // namespace

// Tells the caller whether a plain assignment can express the instruction. On false nothing in
// *value or *dest may be used: the BIOS refusal leaves both untouched, the other one leaves an
// empty string.
bool cg_alu_value(const CgInsn& in, bool bios, std::string* value, unsigned* dest)
{
    // These three trap on signed overflow, for example 0x7FFFFFFF + 1, and an expression has no
    // way to raise that.
    if (bios && (in.op == CgOp::Add || in.op == CgOp::Sub || in.op == CgOp::Addi))
        return false;
    *value = alu_value(in, dest);
    return !value->empty();
}

// Reduces a jump table to the targets that can become case labels here. Order of first appearance
// is kept, so the output is stable: A, B, A gives A, B. Targets outside the region are dropped.
std::vector<uint32_t> cg_jump_cases(const CgRegion& r, const std::vector<uint32_t>& targets)
{
    // The set only answers whether a target was met before; a repeated case label would not
    // compile.
    std::set<uint32_t> seen;
    std::vector<uint32_t> v;
    for (uint32_t t : targets)
        if (r.inside(t) && seen.insert(t).second)
            v.push_back(t);
    return v;
}

// Emits one instruction's timing step and effect as lines of the region. `step` receives the
// register mask, which is 0 for the operations named here. Where the guest's handler may take
// over, the hook's line goes out first, and paths that leave the function do so through the
// epilogue label.
void cg_emit_system_effect(CgRegion& r, const CgInsn& in, bool in_slot, const std::function<void(uint32_t)>& step,
                           const CgSystemHooks& hooks)
{
    const std::string leave = std::string("goto ") + hooks.epilogue + ";";
    // Emits the optional hook line at the given indentation. It must come before the call that may
    // enter a handler, never after it.
    auto handler = [&](const std::string& ind) {
        if (hooks.before_handler)
            r.line(ind + hooks.before_handler);
    };
    const std::string rt = cg_gpr(in.rt);
    const std::string addr = cg_gpr(in.rs) + " + " + cg_k(uint32_t(in.simm));
    switch (in.op) {
    case CgOp::Mfc0:
        step(0);
        r.line("{");
        // The value is held in v so the pending-load fields can be set around the register write.
        // With rt 0 the read stays but its result is dropped, because r0 cannot change.
        r.line("    const uint32_t v = ctx->cop0[" + std::to_string(in.rd) + "];");
        r.line("    ctx->pending_load_delay = 0;");
        if (in.rt != 0)
            r.line("    " + rt + " = v;");
        else
            r.line("    (void)v;");
        r.line("    ctx->pending_load_reg = " + std::to_string(in.rt) + ";");
        r.line("}");
        break;
    case CgOp::Mtc0: step(0); r.line("ctx->cop0[" + std::to_string(in.rd) + "] = " + rt + ";"); break;
    case CgOp::Rfe:
        step(0);
        // Pops the status register's mode stack: bits 2 to 5 move down to bits 0 to 3, while bits
        // 4 and 5 stay. A low part of 0x14 becomes 0x15.
        r.line("ctx->cop0[12] = (ctx->cop0[12] & ~0xFu) | ((ctx->cop0[12] >> 2) & 0xFu);");
        r.line("psx_rfe_mark_escape();");
        break;
    // The low 25 bits are the coprocessor command; the bits above them only select the
    // instruction.
    case CgOp::Gte: step(0); r.line("gte_execute(ctx, " + cg_k(in.word & 0x1FFFFFFu) + ");"); break;
    case CgOp::Mtc2:
        step(0);
        r.line("psx_gte_stall(ctx);");
        r.line("gte_write_data(ctx, " + std::to_string(in.rd) + ", " + rt + ");");
        break;
    case CgOp::Ctc2:
        step(0);
        r.line("psx_gte_stall(ctx);");
        r.line("gte_write_ctrl(ctx, " + std::to_string(in.rd) + ", " + rt + ");");
        break;
    case CgOp::Mfc2:
    case CgOp::Cfc2: {
        step(0);
        r.line("psx_gte_read(ctx, " + std::to_string(in.rt) + ");");
        const std::string c = std::string(in.op == CgOp::Mfc2 ? "gte_read_data" : "gte_read_ctrl") + "(ctx, " +
                              std::to_string(in.rd) + ")";
        // A read into r0 is still emitted as a call, with the result cast away.
        r.line(in.rt != 0 ? rt + " = " + c + ";" : "(void)" + c + ";");
        break;
    }
    case CgOp::Lwc2:
        // Only the BIOS form gets this check. In LWC2 and SWC2, rt names a coprocessor register,
        // while rs is a general one.
        if (r.bios()) { // a misaligned word: trapped before any step, as for LW
            r.line("if ((" + addr + ") & 3u) {");
            handler("    ");
            r.line("    psx_unaligned_access(ctx, " + addr + ", " + r.run(in.pc) + ");");
            r.line("    " + leave);
            r.line("}");
        }
        step(0);
        r.line("psx_gte_stall(ctx);");
        r.line("gte_write_data(ctx, " + std::to_string(in.rt) + ", psx_cyc_lwc2_read(ctx, " + addr + "));");
        break;
    case CgOp::Swc2:
        step(0);
        r.line("psx_gte_stall(ctx);");
        r.line("{");
        // Here the check follows the step and the stall, unlike LWC2. The address is computed once
        // and shared by the check, the write and the precision record.
        r.line("    const uint32_t a = " + addr + ";");
        if (r.bios()) {
            r.line("    if (a & 3u) {");
            handler("        ");
            r.line("        psx_unaligned_access(ctx, a, " + r.run(in.pc) + ");");
            r.line("        " + leave);
            r.line("    }");
        }
        r.line("    const uint32_t v = gte_read_data(ctx, " + std::to_string(in.rt) + ");");
        // Set ahead of the write, so it already names this store while write_word runs.
        r.line("    g_debug_last_store_pc = " + r.run(in.pc) + ";");
        r.line("    ctx->write_word(a, v);");
        r.line("    gte_precision_store_word(a, " + std::to_string(in.rt) + ");");
        r.line("}");
        break;
    case CgOp::Syscall:
        step(0);
        if (r.bios()) {
            // the handler may leave for the dispatcher with pc where it resumes
            r.line("ctx->pc = " + r.run(in.pc) + ";");
            handler("");
            // The BIOS form passes register 2 and leaves only when the call returns nonzero; the
            // game forms below pass the instruction's 20-bit code and emit no jump out.
            r.line("if (psx_syscall(ctx, " + cg_gpr(2) + "))");
            r.line("    " + leave);
        } else if (in_slot) {
            // EPC names the branch and Cause.BD, BT and TAR tell of it, as
            // the processor does
            r.line("ctx->pc = " + r.run(in.pc - 4) + ";");
            handler("");
            r.line("psx_syscall_in_slot(ctx, " + cg_k(in.code) + ", " + slot_next(r, in.pc) + ");");
        } else {
            r.line("ctx->pc = " + r.run(in.pc) + ";");
            handler("");
            r.line("psx_syscall(ctx, " + cg_k(in.code) + ");");
        }
        break;
    case CgOp::Break:
        step(0);
        handler("");
        // The way out is unconditional, in line with the Trap flow cg_decode gives BREAK.
        r.line("psx_break(ctx, " + cg_k(in.code) + ", " + r.run(in.pc) + ");");
        r.line(leave);
        break;
    case CgOp::Invalid:
        // not an R3000A instruction: the guest's handler takes it
        step(0);
        handler("");
        r.line("ctx->pc = psx_reserved_instruction(ctx, " + r.run(in.pc) + ", " +
               exception_slot_args(r, in, in_slot) + ");");
        r.line(leave);
        break;
    case CgOp::CopAbsent:
        // no coprocessor there: nothing happens unless it is unusable
        step(0);
        // Bits 26 and 27 of the word are the coprocessor number: opcode 0x11 gives 1 and 0x33
        // gives 3. A zero vector means execution simply goes on after this instruction.
        r.line("if (const uint32_t vector = psx_coprocessor_absent(ctx, " + r.run(in.pc) + ", " +
               std::to_string((in.word >> 26) & 3u) + "u, " + exception_slot_args(r, in, in_slot) + ")) {");
        handler("    ");
        r.line("    ctx->pc = vector;");
        r.line("    " + leave);
        r.line("}");
        break;
    default:
        // a transfer in a delay slot (only seen in data decoded as code): its step only
        step(in.mask);
        break;
    }
}
