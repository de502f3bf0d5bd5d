// The BIOS module build: a player's BIOS image translated in the BIOS form
// on the profile the toolchain carries for it, compiled with the host C++
// compiler into a shared module with the module exports, checked for them
// in the file, and moved to the path asked for. Its output lines are the steps the
// program shows as progress ("dump:", "emit:", "compile:", "self-check:",
// then the published line); exit code 0 means the module is at --out.
#include "cg_bios_module.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cg_bios.h"
#include "cg_emit.h"
#include "config/bios_config.h"
#include "platform/psx_files.h"
#include "platform/psx_process.h"

namespace fs = std::filesystem;

namespace {

int fail(const char* what, const std::string& detail)
{
    std::printf("error: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
    return 1;
}

void step(const char* marker, const std::string& text)
{
    std::printf("%s %s\n", marker, text.c_str());
    std::fflush(stdout);
}

// The four exports every BIOS module carries; the backend record is the
// translation's own.
std::string exports_source(const std::string& stem)
{
    return "#include <stdint.h>\n"
           "#include \"psx_dispatch.h\"\n"
           "#include \"psx_bios_module_abi.h\"\n"
           "#include \"overlay_codegen_hash.h\"\n"
           "extern \"C\" const PsxBiosBackend " + stem + "_psx_bios_backend;\n"
           "#define PSX_BM_EXPORT extern \"C\" __attribute__((visibility(\"default\")))\n"
           "PSX_BM_EXPORT uint32_t psx_bios_module_abi(void) { return PSX_BIOS_MODULE_ABI; }\n"
           "PSX_BM_EXPORT uint32_t psx_bios_module_codegen_hash(void) { return PSX_OVERLAY_CODEGEN_HASH; }\n"
           "PSX_BM_EXPORT int psx_bios_module_init(const void* overlay_table, const PsxBiosModuleCallbacks* host)\n"
           "{\n"
           "    return overlay_table && host && host->size == sizeof(PsxBiosModuleCallbacks) &&\n"
           "           host->abi == PSX_BIOS_MODULE_ABI;\n"
           "}\n"
           "PSX_BM_EXPORT const PsxBiosBackend* psx_bios_module_backend(void) { return &" + stem +
           "_psx_bios_backend; }\n";
}

} // namespace

int cg_bios_module_build(int argc, char** argv)
{
    std::map<std::string, std::string> opt = {{"--compiler", "gcc"}};
    for (int i = 2; i + 1 < argc; i += 2)
        opt[argv[i]] = argv[i + 1];
    for (const char* need : {"--dump", "--toolchain", "--stem", "--out"})
        if (opt[need].empty())
            return fail("missing argument", need);
    if (opt["--compiler"] != "gcc")
        return fail("unsupported compiler", opt["--compiler"] + " (only a C++ compiler builds the BIOS form)");
    const std::string stem = opt["--stem"];
    for (char c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return fail("bad stem", stem);
    const fs::path toolchain = opt["--toolchain"], out = opt["--out"];
    const fs::path profile = toolchain / "bios_profiles" / (stem + ".toml");

    step("dump:", "reading " + opt["--dump"] + " with the profile " + profile.string());
    KelvaniteV4::BiosConfig cfg;
    try {
        cfg = KelvaniteV4::load_bios_config(profile);
    } catch (const std::exception& e) {
        return fail("no profile for this image", e.what());
    }
    cfg.rom = opt["--dump"];
    cfg.out_stem = stem;
    CgBios bios;
    std::string error;
    if (!cg_bios_load(cfg, bios, error))
        return fail("the image does not match its profile", error);
    bios.layout.bundled = false; // the player's own image, never compiled in

    step("emit:", "translating " + stem);
    std::string code, dispatch;
    try {
        code = cg_emit_bios_code_file(bios);
        dispatch = cg_emit_bios_dispatch_file(bios);
    } catch (const std::exception& e) {
        return fail("translation failed", e.what());
    }
    const fs::path out_dir = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    fs::path work;
    if (!psx::create_private_dir(out_dir, ".build-", work, &error))
        return fail("cannot create a build folder", error);
    struct Cleanup {
        fs::path p;
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{work};
    const fs::path full = work / (stem + "_full.cpp"), disp = work / (stem + "_dispatch.cpp"),
                   exp = work / (stem + "_module.cpp"), built = work / (stem + ".so");
    if (!psx::atomic_write_file(full, code) || !psx::atomic_write_file(disp, dispatch) ||
        !psx::atomic_write_file(exp, exports_source(stem)))
        return fail("cannot write the sources", work.string());

    step("compile:", "building the module with the host C++ compiler");
    const std::string include = (toolchain / "include").string();
    std::string cxx = opt.count("--gcc") ? opt["--gcc"] : std::string("c++");
    if (cxx.find('/') == std::string::npos)
        cxx = psx_find_program(cxx);
    if (cxx.empty())
        return fail("no C++ compiler", "");
    const std::vector<std::string> args = {"-std=c++20", "-O1", "-fPIC", "-shared", "-fvisibility=hidden", "-w",
                                           "-Wl,-z,now", "-I", include, "-I", include + "/include", "-o",
                                           built.string(), full.string(), disp.string(), exp.string()};
    long child = 0;
    int exit_code = -1;
    std::string why;
    if (!psx_process_spawn(cxx, args, &child, &why) || !psx_process_wait(child, &exit_code) || exit_code != 0)
        return fail("the compiler failed", why.empty() ? "exit " + std::to_string(exit_code) : why);

    // the module binds to the program's own functions, so only the program
    // can map it: here its file must name the four exports
    step("self-check:", "looking for the module's exports");
    std::ifstream in(built, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), {});
#ifdef _WIN32
    const char* magic = "MZ";
#else
    const char* magic = "\x7f" "ELF";
#endif
    if (image.compare(0, std::strlen(magic), magic) != 0)
        return fail("the compiler wrote no shared object", built.string());
    for (const char* name : {"psx_bios_module_abi", "psx_bios_module_codegen_hash", "psx_bios_module_init",
                             "psx_bios_module_backend"})
        if (image.find(std::string(name) + '\0') == std::string::npos)
            return fail("the module lacks an export", name);
    if (!psx::move_durable(built, out))
        return fail("cannot move the module into place", out.string());
    step("PSX_BIOS_MODULE_PUBLISHED", out.string());
    return 0;
}
