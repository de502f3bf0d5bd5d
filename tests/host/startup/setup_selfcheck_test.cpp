// "--setup-selfcheck" of the program itself, in a scratch project around a
// copy of it: the report on standard output, exit 2 while the generated
// sources are missing and 0 once they are there, before anything else
// starts (no BIOS, no disc, no window).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

TEST(SetupSelfCheck, TheProgramReportsWhatIsMissingAndExitsBySources)
{
    psxtest::TempDir dir("selfcheck");
    const fs::path root = dir / "proj";
    const fs::path program = root / "bin" / "kelvanite";
    fs::create_directories(program.parent_path());
    fs::copy_file(KELVANITE_PROGRAM, program);
    put(root / "bin" / "game.toml", "[game]\nname = \"Demo\"\noverlay_cache = true\n");
    put(root / "tools" / "psx_codegen", "");
    const std::map<std::string, std::optional<std::string>> env = {
        {"KELVANITE_PROJECT_ROOT", std::nullopt}, {"KELVANITE_TOOLCHAIN_DIR", std::nullopt},
        {"PSX_NETPLAY", std::nullopt}};

    psxtest::ProgramRun r = psxtest::run_program(program, {"--setup-selfcheck"}, env, dir.path());
    EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("{\n  \"display_name\": \"Kelvanite\",\n  \"project_root\": \"" + root.string() + "\",\n", 0),
              0u)
        << r.out;
    for (const char* line : {"  \"game_dispatch_present\": false,\n", "  \"bios_backends_present\": false,\n",
                             "  \"sources_missing\": true,\n", "  \"overlay_cache_configured\": true,\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n") << r.out;

    put(root / "generated" / "demo_game" / "demo_dispatch.cpp", "");
    put(root / "generated" / "openbios" / "OpenBIOS_full.cpp", "");
    put(root / "generated" / "openbios" / "OpenBIOS_dispatch.cpp",
        "extern const PsxBiosBackend OpenBIOS_psx_bios_backend = {\n");
    r = psxtest::run_program(program, {"--headless", "--setup-selfcheck"}, env, dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  \"sources_missing\": false,\n"), std::string::npos) << r.out;
    // nothing past the report ran: no emulation, no launcher
    EXPECT_EQ(r.err.find("kelvanite: launcher"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("kelvanite: "), std::string::npos) << r.out;

    // outside any project the report is the error object, exit 1
    const fs::path lone = dir / "lone" / "kelvanite";
    fs::create_directories(lone.parent_path());
    fs::copy_file(KELVANITE_PROGRAM, lone);
    r = psxtest::run_program(lone, {"--setup-selfcheck"}, env, dir / "lone");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "{\"error\": \"project root not found\"}\n");
}

} // namespace
