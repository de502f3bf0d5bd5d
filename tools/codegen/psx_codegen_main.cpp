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
//   psx_codegen --bios-module --dump IMAGE --toolchain DIR --stem STEM --out MODULE
//               [--flavor 0] [--arch-abi TAG] [--compiler gcc] [--gcc PROGRAM]
// builds a loadable BIOS module from the image with DIR/bios_profiles/STEM.toml.
//   psx_codegen --overlay --captures FILE --out-dir CACHE --game-toml FILE
//               --runtime-include DIR [--compiler gcc|tcc] [--cxx PROGRAM]
// translates every captured region into an overlay module of the title's
// cache folder, built by the host C++ compiler, and prints the compile
// protocol ("PSX_SHARD_PUBLISHED <module>" per module, then one
// "PSX_SHARD_RESULT ok=N failed=N skipped=N elapsed_ms=N").
//   psx_codegen generate --project-root DIR --config GAME_TOML --disc IMAGE ...
// translates the boot executable of the player's disc (cg_generate.h).
//   psx_codegen update-disc-set --game-toml FILE DISC DISC...
// records the player's discs of a multi-disc title (cg_disc_set.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cg_bios.h"
#include "cg_bios_module.h"
#include "cg_disc_set.h"
#include "cg_emit.h"
#include "cg_game_files.h"
#include "cg_generate.h"
#include "cg_overlay.h"
#include "config/bios_config.h"
#include "config/game_config.h"
#include "overlay/overlay_cache_paths.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"

#include <fstream>
#include <iterator>
#include <map>

static void write_file(const std::filesystem::path& path, const std::string& text)
{
    if (!psx::atomic_write_file(path, text.data(), text.size())) {
        std::fprintf(stderr, "psx_codegen: cannot write %s\n", reinterpret_cast<const char*>(path.u8string().c_str()));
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

namespace fs = std::filesystem;

struct OverlayRun {
    unsigned ok = 0, failed = 0, skipped = 0;
};

static int overlay_result(const OverlayRun& r, std::chrono::steady_clock::time_point started)
{
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::printf("PSX_SHARD_RESULT ok=%u failed=%u skipped=%u elapsed_ms=%lld\n", r.ok, r.failed, r.skipped, ms);
    std::fflush(stdout);
    return r.failed ? 1 : 0;
}

// Builds one module: its source beside the cache's temporaries, the
// manifest first, then the module under a temporary name moved into place,
// so the loader never maps a half-written file.
static bool build_overlay(const CgCaptureRegion& region, const fs::path& build_dir, const fs::path& tmp_dir,
                          const std::string& cxx, const std::string& include, OverlayRun& run)
{
    const CgProgram p = cg_overlay_analyse(region);
    const std::string stem = cg_overlay_module_stem(region);
    const fs::path module = build_dir / (stem + OVERLAY_MODULE_SUFFIX);
    std::error_code ec;
    if (p.functions.empty() || fs::exists(module, ec)) {
        ++run.skipped;
        return true;
    }
    const std::string pid = std::to_string(psx_process_id());
    const fs::path source = tmp_dir / (stem + "." + pid + ".cpp");
    const fs::path built = build_dir / (stem + "." + pid + ".so.tmp");
    const std::string text = cg_emit_overlay_module(p), manifest = cg_overlay_manifest(p);
    if (!psx::atomic_write_file(source, text) || !psx::atomic_write_file(build_dir / (stem + ".ranges"), manifest)) {
        std::fprintf(stderr, "psx_codegen: cannot write the sources of %s\n", stem.c_str());
        ++run.failed;
        return false;
    }
    const std::vector<std::string> args = {"-std=c++20", "-O1", "-fPIC", "-shared", "-fvisibility=hidden", "-w",
                                           "-I", include, "-I", include + "/include", "-o", built.string(),
                                           source.string()};
    long child = 0;
    int code = -1;
    std::string why;
    const std::string program = cxx.find('/') == std::string::npos ? psx_find_program(cxx) : cxx;
    const bool compiled = !program.empty() && psx_process_spawn(program, args, &child, &why) &&
                          psx_process_wait(child, &code) && code == 0;
    fs::remove(source, ec);
    if (!compiled || !psx::move_durable(built, module)) {
        std::fprintf(stderr, "psx_codegen: compiling %s failed%s%s\n", stem.c_str(), why.empty() ? "" : ": ",
                     why.c_str());
        fs::remove(built, ec);
        ++run.failed;
        return false;
    }
    ++run.ok;
    std::printf("PSX_SHARD_PUBLISHED %s\n", fs::absolute(module).string().c_str());
    std::fflush(stdout);
    return true;
}

static int translate_overlays(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, std::string> opt = {{"--compiler", "gcc"}, {"--cxx", "c++"}};
    OverlayRun run;
    for (int i = 2; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--cps")) {
            --i; // a flag without a value: the translation is the same
            continue;
        }
        if (i + 1 < argc)
            opt[argv[i]] = argv[i + 1];
    }
    if (opt.count("--gcc"))
        opt["--cxx"] = opt["--gcc"];
    for (const char* need : {"--captures", "--out-dir", "--game-toml", "--runtime-include"}) {
        if (opt[need].empty()) {
            std::fprintf(stderr, "psx_codegen: --overlay needs %s\n", need);
            ++run.failed;
            return overlay_result(run, started);
        }
    }
    std::ifstream in(opt["--captures"], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<CgCaptureRegion> regions;
    std::string error;
    if (!in || !cg_captures_parse(text, regions, error)) {
        std::fprintf(stderr, "psx_codegen: %s: %s\n", opt["--captures"].c_str(),
                     in ? error.c_str() : "cannot be read");
        ++run.failed;
        return overlay_result(run, started);
    }
    uint32_t config_hash = 0;
    std::string game;
    try {
        const KelvaniteV4::GameConfig cfg = KelvaniteV4::load_game_config(opt["--game-toml"]);
        config_hash = KelvaniteV4::overlay_codegen_config_hash(cfg);
        game = cfg.id;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "psx_codegen: %s\n", e.what());
        ++run.failed;
        return overlay_result(run, started);
    }
    char tier_dir[1024], build_name[40];
    const std::string tier = opt["--compiler"] == "tcc" ? "tcc" : "gcc";
    overlay_cache_build_name(config_hash, build_name);
    if (!overlay_cache_tier_dir(opt["--out-dir"].c_str(), game.c_str(), tier.c_str(), tier_dir, sizeof tier_dir)) {
        std::fprintf(stderr, "psx_codegen: the cache path is too long\n");
        ++run.failed;
        return overlay_result(run, started);
    }
    const fs::path build_dir = fs::path(tier_dir) / build_name, tmp_dir = fs::path(opt["--out-dir"]) / "tmp";
    std::error_code ec;
    fs::create_directories(build_dir, ec);
    fs::create_directories(tmp_dir, ec);
    for (const CgCaptureRegion& region : regions)
        build_overlay(region, build_dir, tmp_dir, opt["--cxx"], opt["--runtime-include"], run);
    return overlay_result(run, started);
}

static int usage()
{
    std::fprintf(stderr, "usage: psx_codegen --exe FILE --out-dir DIR --prefix NAME [--files N] [--stats FILE]\n"
                         "                   [--timing runs|per-instruction]\n"
                         "       psx_codegen --bios PROFILE [--out-dir DIR]\n"
                         "       psx_codegen --bios-module --dump IMAGE --toolchain DIR --stem STEM --out MODULE\n"
                         "       psx_codegen --overlay --captures FILE --out-dir CACHE --game-toml FILE\n"
                         "                   --runtime-include DIR [--compiler gcc|tcc] [--cxx PROGRAM]\n"
                         "       psx_codegen generate --project-root DIR --config GAME_TOML --disc IMAGE\n"
                         "                   [--bios FILE] [--gen-marker NAME] [--json-progress]\n"
                         "       psx_codegen update-disc-set --game-toml FILE DISC DISC...\n");
    return 2;
}

int main(int argc, char** argv)
{
    if (argc > 1 && !std::strcmp(argv[1], "--overlay"))
        return translate_overlays(argc, argv);
    if (argc > 1 && !std::strcmp(argv[1], "--bios-module"))
        return cg_bios_module_build(argc, argv);
    if (argc > 1 && !std::strcmp(argv[1], "generate"))
        return cg_generate_main(argc, argv);
    if (argc > 1 && !std::strcmp(argv[1], "update-disc-set"))
        return cg_disc_set_main(argc, argv);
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
    CgGameOutput out;
    out.out_dir = out_dir, out.prefix = prefix, out.stats_path = stats_path;
    out.files = files, out.per_insn = per_insn;
    if (!cg_write_game_files(image, out, error)) {
        std::fprintf(stderr, "psx_codegen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
