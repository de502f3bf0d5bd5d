// psx_codegen: translates a PS-X EXE (game form) or a BIOS image described
// by its BIOS profile (BIOS form) into C++.
//   psx_codegen --exe game.exe --out-dir dir --prefix NAME [--files N] [--stats FILE]
//               [--timing runs|per-instruction]
// writes NAME_full_00.cpp .. NAME_full_<N-1>.cpp and NAME_dispatch.cpp, and
// with --stats one figure per line (name, value, unit) about the analysis
// and the split; --timing per-instruction emits one timing step per guest
// instruction instead of timing runs of register-only instructions at once;
//   psx_codegen --bios profile.toml [--out-dir dir]
// writes STEM_full.cpp and STEM_dispatch.cpp (STEM: the profile's out_stem,
// dir: its out_dir unless given).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cg_bios.h"
#include "cg_emit.h"
#include "config/bios_config.h"
#include "platform/psx_files.h"

static void write_file(const std::filesystem::path& path, const std::string& text)
{
    if (!psx::atomic_write_file(path, text.data(), text.size())) {
        std::fprintf(stderr, "psx_codegen: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

static int translate_bios(const std::string& profile, std::string out_dir)
{
    KelvaniteV4::BiosConfig cfg;
    try {
        cfg = KelvaniteV4::load_bios_config(profile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "psx_codegen: %s\n", e.what());
        return 1;
    }
    CgBios bios;
    std::string error;
    if (!cg_bios_load(cfg, bios, error)) {
        std::fprintf(stderr, "psx_codegen: %s: %s\n", profile.c_str(), error.c_str());
        return 1;
    }
    if (out_dir.empty())
        out_dir = cfg.out_dir.string();
    std::string code, dispatch;
    try {
        code = cg_emit_bios_code_file(bios);
        dispatch = cg_emit_bios_dispatch_file(bios);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "psx_codegen: %s: %s\n", profile.c_str(), e.what());
        return 1;
    }
    std::filesystem::create_directories(out_dir);
    write_file(std::filesystem::path(out_dir) / (bios.layout.stem + "_full.cpp"), code);
    write_file(std::filesystem::path(out_dir) / (bios.layout.stem + "_dispatch.cpp"), dispatch);
    return 0;
}

static std::string stats_text(const CgProgram& prog, const CgEmitStats& es)
{
    const CgJumpStats js = cg_jump_stats(prog);
    size_t insns = 0, max_insns = 0, max_bytes = 0;
    for (size_t i = 0; i < es.file_insns.size(); i++) {
        insns += es.file_insns[i];
        max_insns = std::max(max_insns, es.file_insns[i]);
        max_bytes = std::max(max_bytes, es.file_bytes[i]);
    }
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

static int usage()
{
    std::fprintf(stderr, "usage: psx_codegen --exe FILE --out-dir DIR --prefix NAME [--files N] [--stats FILE]\n"
                         "                   [--timing runs|per-instruction]\n"
                         "       psx_codegen --bios PROFILE [--out-dir DIR]\n");
    return 2;
}

int main(int argc, char** argv)
{
    std::string exe, out_dir, prefix, bios, stats_path;
    unsigned files = 1;
    bool per_insn = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--exe"))
            exe = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out-dir"))
            out_dir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--prefix"))
            prefix = argv[i + 1];
        else if (!std::strcmp(argv[i], "--stats"))
            stats_path = argv[i + 1];
        else if (!std::strcmp(argv[i], "--bios"))
            bios = argv[i + 1];
        else if (!std::strcmp(argv[i], "--timing") && !std::strcmp(argv[i + 1], "runs"))
            per_insn = false;
        else if (!std::strcmp(argv[i], "--timing") && !std::strcmp(argv[i + 1], "per-instruction"))
            per_insn = true;
        else if (!std::strcmp(argv[i], "--files"))
            files = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
        else
            return usage();
    }
    if (!bios.empty())
        return exe.empty() && prefix.empty() ? translate_bios(bios, out_dir) : usage();
    if (exe.empty() || out_dir.empty() || prefix.empty() || files == 0 || files > 1000)
        return usage();

    CgImage image;
    std::string error;
    if (!cg_image_load_exe(exe, image, error)) {
        std::fprintf(stderr, "psx_codegen: %s\n", error.c_str());
        return 1;
    }
    CgProgram prog = cg_analyse(image);
    prog.form.per_insn = per_insn;
    std::filesystem::create_directories(out_dir);
    auto write = [&](const std::string& name, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(out_dir) / name;
        if (!psx::atomic_write_file(path, text.data(), text.size())) {
            std::fprintf(stderr, "psx_codegen: cannot write %s\n", path.c_str());
            std::exit(1);
        }
    };
    CgEmitStats es;
    const std::vector<std::string> texts = cg_emit_function_files(prog, files, &es);
    for (size_t i = 0; i < texts.size(); i++) {
        const std::string num = (i < 10 ? "0" : "") + std::to_string(i);
        write(prefix + "_full_" + num + ".cpp", texts[i]);
    }
    write(prefix + "_dispatch.cpp", cg_emit_dispatch_file(prog));
    if (!stats_path.empty())
        write_file(stats_path, stats_text(prog, es));
    return 0;
}
