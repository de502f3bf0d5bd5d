// Writing a game's translation under one prefix: NAME_full_NN.cpp, the
// dispatch file and, when asked, the generator's figures.
#include "cg_game_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cg_emit.h"
#include "cg_program.h"
#include "platform/psx_files.h"

namespace {

// Formats one figure per line as name, value and unit. The per-file vectors run in parallel: index
// i is the same file in both.
std::string stats_text(const CgProgram& prog, const CgEmitStats& es)
{
    const CgJumpStats js = cg_jump_stats(prog);
    size_t insns = 0, max_insns = 0, max_bytes = 0;
    for (size_t i = 0; i < es.file_insns.size(); i++) {
        insns += es.file_insns[i];
        max_insns = std::max(max_insns, es.file_insns[i]);
        max_bytes = std::max(max_bytes, es.file_bytes[i]);
    }
    // At least 1, so an empty result does not scale by zero. Maximum over mean is computed as
    // maximum times files over total: files of 300 and 100 words give 300 * 2 / 400 = 1.50.
    const double files = double(std::max<size_t>(es.file_bytes.size(), 1));
    char b[1024];
    std::snprintf(b, sizeof b,
                  "codegen_functions %zu count\n"
                  "codegen_guest_words %zu count\n"
                  "codegen_register_jumps %zu count\n"
                  "codegen_switch_jumps %zu count\n"
                  "codegen_switch_share %.1f %%\n"
                  "codegen_alias_bodies %zu count\n"
                  "codegen_alias_entries %zu count\n"
                  "codegen_alias_share %.2f %%\n"
                  "codegen_files %zu count\n"
                  "codegen_file_max_over_mean_bytes %.2f x\n"
                  "codegen_file_max_over_mean_words %.2f x\n",
                  prog.functions.size(), insns, js.register_jumps, js.switches,
                  js.register_jumps ? 100.0 * double(js.switches) / double(js.register_jumps) : 100.0,
                  js.alias_bodies, js.alias_entries,
                  es.function_bytes ? 100.0 * double(es.alias_bytes) / double(es.function_bytes) : 0.0,
                  es.file_bytes.size(), es.function_bytes ? double(max_bytes) * files / double(es.function_bytes) : 0.0,
                  insns ? double(max_insns) * files / double(insns) : 0.0);
    return b;
}

} // namespace

// Analyses the image, then writes the function files, the dispatch file and the figures in that
// order. The first failed write ends the run, and files written before it stay in place.
bool cg_write_game_files(const CgImage& image, const CgGameOutput& out, std::string& error)
{
    CgProgram prog = cg_analyse(image);
    // Has to be set before any text is emitted from the program.
    prog.form.per_insn = out.per_insn;
    const std::filesystem::path dir(out.out_dir);
    std::error_code ec;
    // The error code is not examined; a directory that could not be made shows up as the first
    // failed write.
    std::filesystem::create_directories(dir, ec);
    auto write = [&](const std::filesystem::path& path, const std::string& text) {
        if (psx::atomic_write_file(path, text.data(), text.size()))
            return true;
        error = "cannot write " + std::string(reinterpret_cast<const char*>(path.u8string().c_str()));
        return false;
    };
    CgEmitStats es;
    // Also fills es, which stats_text needs later.
    const std::vector<std::string> texts = cg_emit_function_files(prog, out.files, &es);
    for (size_t i = 0; i < texts.size(); i++) {
        // Two digits at least: 7 becomes 07. files_in_place in the generate command probes for the
        // same names, so change both together.
        const std::string num = (i < 10 ? "0" : "") + std::to_string(i);
        if (!write(dir / (out.prefix + "_full_" + num + ".cpp"), texts[i]))
            return false;
    }
    if (!write(dir / (out.prefix + "_dispatch.cpp"), cg_emit_dispatch_file(prog)))
        return false;
    // With no stats path this succeeds without writing.
    return out.stats_path.empty() || write(out.stats_path, stats_text(prog, es));
}
