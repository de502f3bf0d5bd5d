// Emission of one translated guest function: its name, its main function
// and alias body in the timing form the program asks for, its BIOS
// continuation stubs, and the stubs of unknown entries.
#include "cg_emit_forms.h"
#include "cg_text.h"

namespace {

// the body form, unless every instruction is timed on its own (the
// per-instruction form, uncached BIOS code)
bool body_form(const CgProgram& p) { return !p.form.per_insn && !p.form.uncached; }

// BIOS continuation stubs: the dispatched return point becomes the resume
// value of the function (or alias entry) that owns it.
std::string emit_continuations(const CgProgram& p, const CgFunction& f)
{
    std::string s;
    for (uint32_t r : f.resumes) {
        const bool in_alias = !f.aliases.empty() && r >= f.aliases.front();
        const uint32_t owner = in_alias ? f.aliases.front() : f.entry;
        s += "extern \"C\" void " + cg_continuation_name(p, f.entry, r) + "(CPUState* ctx)\n{\n";
        s += "    ctx->pc = " + cg_k(cg_resume_value(p, r)) + ";\n";
        s += "    " + cg_function_name(p, owner) + "(ctx);\n}\n\n";
    }
    return s;
}

} // namespace

std::string cg_function_name(uint32_t entry) { return "func_" + cg_hex8(entry); }
std::string cg_alias_body_name(uint32_t entry) { return "psx_alias_body_" + cg_hex8(entry); }
std::string cg_function_name(const CgProgram& p, uint32_t a) { return p.form.fn_prefix + cg_hex8(cg_key(p.form, a)); }
std::string cg_alias_body_name(const CgProgram& p, uint32_t a)
{
    return p.form.alias_prefix + cg_hex8(cg_key(p.form, a));
}
std::string cg_continuation_name(const CgProgram& p, uint32_t owner_key, uint32_t resume_key)
{
    return cg_function_name(p, owner_key) + "_cont_" + cg_hex8(resume_key + p.form.resume_add);
}

std::string cg_emit_stub(uint32_t a)
{
    return "extern \"C\" void " + cg_function_name(a) + "(CPUState* ctx)\n{\n    g_psx_call_gen = 0;\n"
           "    psx_unknown_dispatch(ctx, " + cg_k(a) + ", " + cg_k(a) + ");\n}\n\n";
}

std::string cg_emit_stub(const CgProgram& p, uint32_t a)
{
    if (!p.form.bios)
        return cg_emit_stub(a);
    // BIOS stubs report the ROM form of the address with the table key
    return "extern \"C\" void " + cg_function_name(p, a) + "(CPUState* ctx)\n{\n    psx_unknown_dispatch(ctx, " +
           cg_k(cg_resume_value(p, a)) + ", " + cg_k(cg_key(p.form, a)) + ");\n}\n\n";
}

std::string cg_emit_function_alias(const CgProgram& p, const CgFunction& f)
{
    if (f.aliases.empty())
        return std::string();
    return body_form(p) ? cg_emit_alias_body(p, f) : cg_emit_alias_plain(p, f);
}

std::string cg_emit_function(const CgProgram& p, const CgFunction& f)
{
    std::string s = (body_form(p) ? cg_emit_main_body(p, f) : cg_emit_main_plain(p, f)) + cg_emit_function_alias(p, f);
    if (p.form.bios)
        s += emit_continuations(p, f);
    return s;
}

// alias entries: a call of the alias body at their address
std::string cg_emit_alias_entries(const CgProgram& p, const CgFunction& f)
{
    std::string s;
    for (uint32_t a : f.aliases) {
        s += "extern \"C\" void " + cg_function_name(p, a) + "(CPUState* ctx)\n{\n";
        s += "    g_psx_last_fn_entry = " + cg_k(cg_key(p.form, a)) + ";\n";
        if (!p.form.bios) // the chain's hand-over is for main bodies alone
            s += "    g_psx_call_gen = 0;\n";
        s += "    " + cg_alias_body_name(p, f.entry) + "(ctx, " + cg_k(a) + ");\n}\n\n";
    }
    return s;
}
