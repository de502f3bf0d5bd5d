// psx_codegen: translates a PS-X EXE (game form) or a BIOS image described
// by its BIOS profile (BIOS form) into C++.
//   psx_codegen --exe game.exe --out-dir dir --prefix NAME [--files N]
// writes NAME_full_00.cpp .. NAME_full_<N-1>.cpp and NAME_dispatch.cpp;
//   psx_codegen --bios profile.toml [--out-dir dir]
// writes STEM_full.cpp and STEM_dispatch.cpp (STEM: the profile's out_stem,
// dir: its out_dir unless given).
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

static int usage()
{
    std::fprintf(stderr, "usage: psx_codegen --exe FILE --out-dir DIR --prefix NAME [--files N]\n"
                         "       psx_codegen --bios PROFILE [--out-dir DIR]\n");
    return 2;
}

int main(int argc, char** argv)
{
    std::string exe, out_dir, prefix, bios;
    unsigned files = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--exe"))
            exe = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out-dir"))
            out_dir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--prefix"))
            prefix = argv[i + 1];
        else if (!std::strcmp(argv[i], "--bios"))
            bios = argv[i + 1];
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
    const CgProgram prog = cg_analyse(image);
    std::filesystem::create_directories(out_dir);
    auto write = [&](const std::string& name, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(out_dir) / name;
        if (!psx::atomic_write_file(path, text.data(), text.size())) {
            std::fprintf(stderr, "psx_codegen: cannot write %s\n", path.c_str());
            std::exit(1);
        }
    };
    const std::vector<std::string> texts = cg_emit_function_files(prog, files);
    for (size_t i = 0; i < texts.size(); i++) {
        const std::string num = (i < 10 ? "0" : "") + std::to_string(i);
        write(prefix + "_full_" + num + ".cpp", texts[i]);
    }
    write(prefix + "_dispatch.cpp", cg_emit_dispatch_file(prog));
    return 0;
}
