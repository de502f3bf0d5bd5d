// Emission of a guest function in the plain forms: the per-instruction form
// (one timing step and cache fetch per guest instruction, the reference the
// body form is checked against) and the uncached code of the BIOS ROM (a
// fetch before every instruction). Every transfer flushes the cycle batch
// and checks interrupts.
#include "cg_emit_forms.h"

#include "cg_region.h"
#include "cg_text.h"

namespace {

using R = CgRegion;

// The region being emitted plus one piece of emitter state. Helpers append generated text to the
// region's output through r.line, so the order of calls here is the order of statements in the
// generated function.
struct Plain : CgRegion {
    // Set only around the slot's emit_effect in emit_delay_slot. Address errors and system effects
    // take it as an argument, and stores use it to skip the check of the line they run in.
    bool in_slot = false; // emitting a branch delay slot
    Plain(const CgProgram& p, const CgFunction& f, bool alias) : CgRegion(p, f, alias) {}
};

// Emitted ahead of an instruction's effect. Loads, LWL and LWR have no separate step: they pass
// in.mask to their helper instead.
void step(Plain& r, uint32_t mask) { r.line("psx_cyc_step(ctx, " + cg_k(mask) + ");"); }

// Register 0 stays zero, so a write to it emits nothing at all. The expression is dropped with it
// and must therefore matter only for its value.
void set_reg(Plain& r, unsigned rd, const std::string& expr)
{
    if (rd != 0)
        r.line(cg_gpr(rd) + " = " + expr + ";");
}

// The offset is added as an unsigned 32-bit value, so negative offsets work by wrapping: -4
// becomes 0xFFFFFFFC, and a base of 0x80010010 gives 0x8001000C.
std::string addr_expr(const CgInsn& in) { return cg_gpr(in.rs) + " + " + cg_k(uint32_t(in.simm)); }

// Step and effect of one instruction that is not a transfer.
void emit_effect(Plain& r, const CgInsn& in)
{
    const std::string rs = cg_gpr(in.rs), rt = cg_gpr(in.rt);
    const std::string si = cg_k(uint32_t(in.simm)), ui = cg_k(in.uimm);
    auto alu = [&](const std::string& e) { step(r, in.mask); set_reg(r, in.rd, e); };
    auto alui = [&](const std::string& e) { step(r, in.mask); set_reg(r, in.rt, e); };
    auto muldiv = [&](const std::string& fn) { return fn + "(ctx, " + rs + ", " + rt + ");"; };
    // trapping add/sub of the BIOS form: a signed overflow stores nothing
    auto overflow = [&](const std::string& a, const std::string& b, const char* op, unsigned dest) {
        step(r, in.mask);
        r.line("{");
        r.line("    const uint32_t x = " + a + ", y = " + b + ", v = x " + op + " y;");
        // An addition overflows when both operands share a sign and the result does not:
        // 0x7FFFFFFF + 1 gives 0x80000000 and traps. A subtraction overflows when the operands
        // differ in sign and the result differs from x: 0x80000000 - 1 gives 0x7FFFFFFF and traps.
        if (op[0] == '+')
            r.line("    if (~(x ^ y) & (x ^ v) & 0x80000000u) {");
        else
            r.line("    if ((x ^ y) & (x ^ v) & 0x80000000u) {");
        // psx_arith_overflow is handed only ctx, so the address of the instruction has to be in
        // ctx->pc before the call.
        r.line("        ctx->pc = " + r.run(in.pc) + ";");
        r.line("        psx_arith_overflow(ctx);");
        r.line("        goto epilogue;");
        r.line("    }");
        // Only the write depends on the destination. An add into register 0 still runs the test
        // above and can trap.
        if (dest != 0)
            r.line("    " + cg_gpr(dest) + " = v;");
        r.line("}");
    };
    // align is the mask of address bits that must be zero: 1 for halfwords, 3 for words, 0 for
    // bytes, which need no test. The test comes before the helper that takes the timing mask, so a
    // misaligned load leaves without reaching it.
    auto load = [&](const std::string& call, const std::string& cast, unsigned align) {
        if (r.bios() && align) {
            // the BIOS form traps a misaligned access before the load is taken
            r.line("if ((" + addr_expr(in) + ") & " + std::to_string(align) + "u) {");
            r.line("    psx_unaligned_access(ctx, " + addr_expr(in) + ", " + r.run(in.pc) + ");");
            r.line("    goto epilogue;");
            r.line("}");
        } else if (align) {
            // elsewhere it is the guest's address error, the load not taken
            r.line("if (__builtin_expect((" + addr_expr(in) + ") & " + std::to_string(align) + "u, 0)) {");
            r.line("    " + cg_address_error(r, in, r.in_slot, addr_expr(in), false));
            r.line("    goto epilogue;");
            r.line("}");
        }
        const std::string c = call + "(ctx, " + addr_expr(in) + ", " + std::to_string(in.rt) + ", " + cg_k(in.mask) + ")";
        // A load into register 0 loses only its value. The call stays, because the access and its
        // timing happen inside it.
        if (in.rt != 0)
            r.line(rt + " = " + cast + c + ";");
        else
            r.line("(void)" + c + ";");
    };
    // a store with the cache isolated can write the tags of the line it
    // runs in: its next words, which no fetch here checks, are then
    // fetched by the interpreter
    auto line_gone = [&]() {
        // The check is needed only when the next word shares this 16-byte line. A store at
        // 0x80010008 checks 0x8001000C; one at 0x8001000C does not, since 0x80010010 starts a new
        // line and gets its own fetch. In a delay slot the code after the store is a transfer, not
        // the next word.
        const std::string next = !r.in_slot && ((in.pc + 4u) & 15u) != 0 ? r.run(in.pc + 4u) : "";
        if (r.bios() || next.empty() || r.p->form.uncached)
            return;
        r.line("if (__builtin_expect(psx_icache_line_gone(" + next + "), 0)) {");
        r.line("    ctx->pc = " + next + ";");
        r.line("    goto epilogue;");
        r.line("}");
    };
    // acc is an accessor member (ctx->acc) or, for the narrow stores that
    // hand the whole register to the bus, a function taking ctx first
    auto store = [&](const std::string& acc, const std::string& val, unsigned align) {
        // The name's prefix picks the call's shape: psx_cpu_store_byte becomes
        // psx_cpu_store_byte(ctx, a, v), while write_word becomes ctx->write_word(a, v).
        const bool fn = acc.rfind("psx_", 0) == 0;
        auto call = [&](const std::string& a) { return fn ? acc + "(ctx, " + a + ", " + val + ");" : "ctx->" + acc + "(" + a + ", " + val + ");"; };
        // Unlike a load, a store is timed before its alignment test, so a misaligned store has
        // taken its step when it leaves.
        step(r, in.mask);
        if (align) {
            r.line("{");
            r.line("    const uint32_t a = " + addr_expr(in) + ";");
            r.line(r.bios() ? "    if (a & " + std::to_string(align) + "u) {"
                            : "    if (__builtin_expect(a & " + std::to_string(align) + "u, 0)) {");
            // the BIOS form traps; elsewhere it is the guest's address error
            r.line(r.bios() ? "        psx_unaligned_access(ctx, a, " + r.run(in.pc) + ");"
                            : "        " + cg_address_error(r, in, r.in_slot, "a", true));
            r.line("        goto epilogue;");
            r.line("    }");
            // Recorded before the store itself, so that code run by the store already sees this
            // address; a misaligned store leaves above and does not change it.
            r.line("    g_debug_last_store_pc = " + r.run(in.pc) + ";");
            r.line("    " + call("a"));
            r.line("}");
            line_gone();
            return;
        }
        r.line("g_debug_last_store_pc = " + r.run(in.pc) + ";");
        r.line(call(addr_expr(in)));
        line_gone();
    };
    std::string value;
    unsigned dest = 0;
    if (cg_alu_value(in, r.bios(), &value, &dest)) {
        // The two lambdas differ only in the register they write. If rd and rt happen to be the
        // same number, either choice writes the right one.
        if (dest == in.rd)
            alu(value);
        else
            alui(value);
        return;
    }
    switch (in.op) {
    case CgOp::Add: case CgOp::Sub: case CgOp::Addi:
        // only the BIOS form comes here: it traps a signed overflow
        if (in.op == CgOp::Addi)
            overflow(rs, si, "+", in.rt);
        else
            overflow(rs, rt, in.op == CgOp::Add ? "+" : "-", in.rd);
        break;
    case CgOp::Mfhi:
    case CgOp::Mflo:
        step(r, in.mask);
        set_reg(r, in.rd, in.op == CgOp::Mfhi ? "ctx->hi" : "ctx->lo");
        r.line("psx_muldiv_stall_fast(ctx);");
        break;
    case CgOp::Mthi: step(r, in.mask); r.line("ctx->hi = " + rs + ";"); break;
    case CgOp::Mtlo: step(r, in.mask); r.line("ctx->lo = " + rs + ";"); break;
    case CgOp::Mult: step(r, in.mask); r.line(muldiv("psx_gen_mult")); break;
    case CgOp::Multu: step(r, in.mask); r.line(muldiv("psx_gen_multu")); break;
    case CgOp::Div: step(r, in.mask); r.line(muldiv("psx_gen_div")); break;
    case CgOp::Divu: step(r, in.mask); r.line(muldiv("psx_gen_divu")); break;
    // The cast decides the extension of the narrow value: a byte 0x80 becomes 0xFFFFFF80 for LB
    // and 0x00000080 for LBU.
    case CgOp::Lb: load("psx_cyc_load_byte", "(uint32_t)(int8_t)", 0); break;
    case CgOp::Lbu: load("psx_cyc_load_byte", "(uint32_t)(uint8_t)", 0); break;
    case CgOp::Lh: load("psx_cyc_load_half", "(uint32_t)(int16_t)", 1); break;
    case CgOp::Lhu: load("psx_cyc_load_half", "(uint32_t)(uint16_t)", 1); break;
    case CgOp::Lw: load("psx_cyc_load_word", "", 3); break;
    case CgOp::Lwl:
    case CgOp::Lwr: {
        // These merge part of a word into the register, so the current rt goes in as an argument.
        // They accept any address, hence no alignment test here or for SWL and SWR.
        const std::string c = std::string(in.op == CgOp::Lwl ? "psx_lwl" : "psx_lwr") + "(ctx, " +
                              addr_expr(in) + ", " + rt + ", " + std::to_string(in.rt) + ", " + cg_k(in.mask) + ")";
        r.line(in.rt != 0 ? rt + " = " + c + ";" : "(void)" + c + ";");
        break;
    }
    case CgOp::Sb: store("psx_cpu_store_byte", rt, 0); break;
    case CgOp::Sh: store("psx_cpu_store_half", rt, 1); break;
    case CgOp::Sw: store("write_word", rt, 3); break;
    case CgOp::Swl:
    case CgOp::Swr:
        step(r, in.mask);
        r.line("g_debug_last_store_pc = " + cg_k(in.pc) + ";");
        r.line(std::string(in.op == CgOp::Swl ? "psx_swl" : "psx_swr") + "(ctx, " + addr_expr(in) + ", " + rt + ");");
        line_gone();
        break;
    // The step is passed as a callback because the shared emitter decides where it falls among the
    // lines it writes.
    default: cg_emit_system_effect(r, in, r.in_slot, [&](uint32_t mask) { step(r, mask); }); break;
    }
}

void emit_fetch(Plain& r, uint32_t a)
{
    // The per-instruction form always calls the fetch. Otherwise the hit test is written inline
    // and the call is made only on a miss.
    if (r.p->form.per_insn)
        r.line("psx_icache_fetch(ctx, " + r.run(a) + ");");
    else
        r.line("if (!psx_icache_hit(" + r.run(a) + ")) psx_icache_fetch(ctx, " + r.run(a) + ");");
}

void emit_delay_slot(Plain& r, uint32_t a)
{
    // The slot usually shares the branch's 16-byte line, which is already fetched. A branch at
    // 0x8001001C has its slot at 0x80010020, a new line, so that one needs a fetch; uncached code
    // fetches every time.
    if ((a & 15) == 0 || r.p->form.uncached)
        emit_fetch(r, a);
    r.in_slot = true;
    emit_effect(r, r.at(a));
    r.in_slot = false;
}

std::string irq_check(const Plain& r, const std::string& pc)
{
    // pc is the address execution would continue at, not that of the transfer, since the transfer
    // and its slot are done by then.
    const std::string call = "psx_check_interrupts_at(ctx, " + pc + ");";
    return r.p->form.per_insn ? call : "if (!psx_irq_quiet(ctx)) " + call;
}

const char* const k_flush = "psx_cyc_batch_flush();";

// Exits go through the label and not a plain return, because the main function ends its cycle
// deferral there. The next guest address must be in ctx->pc first.
void leave(Plain& r, const std::string& pc_expr)
{
    r.line("ctx->pc = " + pc_expr + ";");
    r.line("goto epilogue;");
}

// Continue at a constant guest address: a goto inside the region, else an exit.
void continue_at(Plain& r, uint32_t t)
{
    if (r.stays(t))
        r.line("goto " + cg_label(t) + ";");
    else
        leave(r, r.run(t));
}

// Emits a transfer together with its delay slot, in this order: step, operands, link, slot, flush,
// interrupt check, exit. The braces keep the locals s, t and v private to it, so several transfers
// can share a function.
void emit_transfer(Plain& r, const CgInsn& in)
{
    const uint32_t ds = in.pc + 4, next = in.pc + 8;
    step(r, in.mask);
    r.line("{");
    std::string save = r.ind;
    r.ind += "    ";
    switch (in.flow) {
    case CgFlow::Branch:
    case CgFlow::BranchLink: {
        const bool two = in.op == CgOp::Beq || in.op == CgOp::Bne;
        // The operands are copied before the slot because the slot may overwrite them, and the
        // branch must be decided on the old values. The copy also precedes the link, so a branch
        // that tests register 31 sees its value from before the call.
        r.line("const uint32_t s = " + cg_gpr(in.rs) + ";");
        if (two)
            r.line("const uint32_t t = " + cg_gpr(in.rt) + ";");
        // The link is written whether or not the branch is taken, and before the slot, so the slot
        // reads the new register 31.
        if (in.flow == CgFlow::BranchLink)
            r.line(cg_gpr(31) + " = " + r.run(next) + ";");
        emit_delay_slot(r, ds);
        // The second write discards whatever the slot put in register 31; in the other forms the
        // slot's value stands.
        if (in.flow == CgFlow::BranchLink && r.bios())
            r.line(cg_gpr(31) + " = " + r.run(next) + ";");
        r.line(k_flush);
        r.line("if (" + cg_branch_condition(in) + ") {");
        r.ind += "    ";
        r.line(irq_check(r, r.run(in.target)));
        // A taken linking branch exits even if its target lies inside the region, as Call does.
        // Every taken path ends in a goto, so the lines after the closing brace serve only the
        // untaken case.
        if (in.flow == CgFlow::BranchLink)
            leave(r, r.run(in.target));
        else
            continue_at(r, in.target);
        r.ind.resize(r.ind.size() - 4);
        r.line("}");
        r.line(irq_check(r, r.run(next)));
        continue_at(r, next);
        break;
    }
    case CgFlow::Jump:
        emit_delay_slot(r, ds);
        r.line(k_flush);
        r.line(irq_check(r, r.run(in.target)));
        continue_at(r, in.target);
        break;
    case CgFlow::Call:
        r.line(cg_gpr(31) + " = " + r.run(next) + ";");
        emit_delay_slot(r, ds);
        if (r.bios()) // the BIOS form writes the link again after the delay slot
            r.line(cg_gpr(31) + " = " + r.run(next) + ";");
        r.line(k_flush);
        r.line(irq_check(r, r.run(in.target)));
        leave(r, r.run(in.target));
        break;
    case CgFlow::JumpReg:
    case CgFlow::CallReg: {
        // Read before the link is written and the slot runs, since either can change rs.
        r.line("const uint32_t v = " + cg_gpr(in.rs) + ";");
        if (in.flow == CgFlow::CallReg && in.rd != 0)
            r.line(cg_gpr(in.rd) + " = " + r.run(next) + ";");
        emit_delay_slot(r, ds);
        if (in.flow == CgFlow::CallReg && in.rd != 0 && r.bios())
            r.line(cg_gpr(in.rd) + " = " + r.run(next) + ";");
        // Only a plain register jump can have a table; a register call gets the end iterator and
        // so no switch.
        const auto jt = in.flow == CgFlow::JumpReg ? r.f->jump_tables.find(in.pc) : r.f->jump_tables.end();
        if (jt != r.f->jump_tables.end()) {
            r.line("switch (v) {");
            // Each case flushes and checks for itself, then jumps within the function. A value
            // without a case falls out of the switch to the general exit below, which hands v to
            // the dispatcher.
            for (uint32_t t : cg_jump_cases(r, jt->second)) {
                r.line("case " + r.run(t) + ":");
                r.line(std::string("    ") + k_flush);
                r.line("    " + irq_check(r, r.run(t)));
                r.line("    goto " + cg_label(t) + ";");
            }
            r.line("default: break;");
            r.line("}");
        }
        r.line(k_flush);
        r.line(irq_check(r, "v"));
        leave(r, "v");
        break;
    }
    default: break;
    }
    r.ind = save;
    r.line("}");
}

void emit_fall_through(Plain& r)
{
    const uint32_t next = r.f->end;
    if (!cg_falls_into_symbol(r) || r.bios() || r.p->form.overlay) {
        // the BIOS and overlay forms leave every fall-through to the dispatcher
        leave(r, r.run(next));
        return;
    }
    // The direct call is made only if the test at run time allows it; otherwise the address goes
    // to the dispatcher. Both paths then reach the epilogue of this function.
    r.line("if (psx_game_text_native_ok(" + cg_k(next) + "))");
    r.line("    " + cg_function_name(next) + "(ctx);");
    r.line("else");
    r.line("    ctx->pc = " + cg_k(next) + ";");
    r.line("goto epilogue;");
}

// Walks the region once in address order, giving each block start a label, an optional slice check
// and a fetch. Inside a block, a fetch is added only where a new 16-byte line begins, or before
// every instruction when uncached.
void emit_blocks(Plain& r)
{
    bool open = false; // the previous code can run into the next address
    for (uint32_t a = r.lo; a < r.hi;) {
        const bool start = r.starts.count(a) != 0;
        if (start) {
            r.out += cg_label(a) + ":\n";
            if (!r.bios()) {
                // This stands before the block's fetch, so leaving here happens before anything of
                // the block has run.
                r.line("if (g_psx_precise_slice && psx_slice_block_impl(ctx, " + cg_k(a) + ", " +
                       std::to_string(r.block_length(a)) + ", 0))");
                r.line("    goto epilogue;");
            }
            emit_fetch(r, a);
            open = true;
        } else if (!open) {
            // code no transfer reaches (data decoded as code, or dead code): its own block
            r.starts.insert(a);
            // The address does not advance: the next pass finds it in starts and emits it with a
            // label and a fetch.
            continue;
        } else if ((a & 15) == 0 || r.p->form.uncached) {
            emit_fetch(r, a);
        }
        const CgInsn in = r.at(a);
        if (cg_is_transfer(in)) {
            emit_transfer(r, in);
            open = false;
            // The slot has already been emitted with its transfer. For a branch at 0x80010000 the
            // walk goes on at 0x80010008, unless 0x80010004 is itself a block start; then the slot
            // is emitted a second time under its own label for the code that jumps to it.
            a += r.inside(a + 4) && r.starts.count(a + 4) ? 4 : 8;
        } else {
            emit_effect(r, in);
            // A trap leaves the function, so what follows it is not reached from here and must
            // begin a block of its own.
            open = in.flow != CgFlow::Trap;
            a += 4;
        }
    }
    if (open)
        emit_fall_through(r);
}

// Returns one goto per point in the same order, as cg_resume_switch is given the two lists side by
// side.
std::vector<std::string> gotos(const std::vector<uint32_t>& points)
{
    std::vector<std::string> t;
    for (uint32_t a : points)
        t.push_back("goto " + cg_label(a) + ";");
    return t;
}

} // namespace

std::string cg_emit_main_plain(const CgProgram& p, const CgFunction& f)
{
    // The body is generated into r.out first and appended after the prologue text, which jumps to
    // labels in it.
    Plain r(p, f, false);
    emit_blocks(r);
    const std::string fn = cg_function_name(p, f.entry);
    std::string s = "extern \"C\" void " + fn + "(CPUState* ctx)\n{\n";
    if (p.form.bios) {
        // the BIOS form marks its key on every entry, resumes included
        s += "    g_psx_cyc_bb_defer += 1;\n";
        s += "    g_psx_last_fn_entry = " + cg_k(cg_key(p.form, f.entry)) + ";\n";
        if (!f.resumes.empty())
            s += cg_resume_switch(r, f.resumes, gotos(f.resumes));
    } else if (f.resumes.empty()) {
        s += "    g_psx_last_fn_entry = " + cg_k(cg_key(p.form, f.entry)) + ";\n";
        s += "    g_psx_cyc_bb_defer += 1;\n";
    } else {
        // The deferral is counted before the resume switch because every path, resumed or not,
        // ends it at the epilogue. The entry mark follows the switch, so a resume jumps past it
        // and only a fresh entry sets it.
        s += "    g_psx_cyc_bb_defer += 1;\n";
        s += cg_resume_switch(r, f.resumes, gotos(f.resumes));
        s += "    g_psx_last_fn_entry = " + cg_k(cg_key(p.form, f.entry)) + ";\n";
    }
    s += r.out;
    s += "epilogue:\n    psx_cyc_bb_defer_end();\n}\n\n";
    return s;
}

std::string cg_emit_alias_plain(const CgProgram& p, const CgFunction& f)
{
    Plain r(p, f, true);
    emit_blocks(r);
    // This function has labels only from r.lo on, so a goto to an earlier resume point would not
    // compile; those points are left out.
    std::vector<uint32_t> points;
    for (uint32_t a : f.resumes)
        if (a >= r.lo)
            points.push_back(a);
    std::string s = "extern \"C\" void " + cg_alias_body_name(p, f.entry) + "(CPUState* ctx, uint32_t entry)\n{\n";
    // Resume points are tried first; only a call that is not a resume goes on to be selected by
    // entry. An entry that is not an alias returns without running guest code.
    if (!points.empty())
        s += cg_resume_switch(r, points, gotos(points));
    s += "    switch (entry) {\n";
    for (uint32_t a : f.aliases)
        s += "    case " + cg_k(a) + ": goto " + cg_label(a) + ";\n";
    s += "    default: return;\n    }\n";
    s += r.out;
    // an alias body leaves the depth and the batch to an enclosing function
    s += "leave_flushed:\nepilogue:\n    return;\n}\n\n";
    return s + cg_emit_alias_entries(p, f);
}
