// A player's round trip through the launcher's mod provider: a package
// archive carrying the CRT look is installed, selected, its feature enabled
// and an option changed, and the selection committed for the demo disc; the
// next boot of the demo from that folder asks the host for the CRT look.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime.h"
#include "mods/mods_install.h"
#include "mods/zip_writer.h"
#include "support/demo_folder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char* const kCrtManifest =
    "format_version = 11\nid = \"psx.enhancement.crt-filter\"\nversion = \"1.0.0\"\nname = \"CRT Filter\"\n"
    "[[target]]\ngame_id = \"KLVN-00001\"\n"
    "[[feature]]\nid = \"crt-filter\"\nname = \"CRT Filter\"\n"
    "[[option]]\nfeature = \"crt-filter\"\nid = \"scanlines\"\nlabel = \"Scanlines\"\ntype = \"choice\"\n"
    "default = \"off\"\n[[option.choice]]\nvalue = \"on\"\nlabel = \"On\"\n"
    "[[option.choice]]\nvalue = \"off\"\nlabel = \"Off\"\n"
    "[[plugin]]\nfeature = \"crt-filter\"\nid = \"psx.crt-filter\"\n";

TEST(ModRoundTrip, ACrtPackageInstalledThroughTheProviderReachesTheNextBootOfTheDemo)
{
    psxtest::TempDir dir("mods-round-trip");
    const psxtest::DemoFolder demo = psxtest::demo_folder(dir.path(), KELVANITE_PROGRAM, DEMO_BIN_DIR);
    const fs::path &program = demo.program, &exe = demo.exe, &cue = demo.cue, mods = dir.path() / "mods";
    const fs::path archive = dir.path() / "crt.vudivo";
    std::ofstream(archive, std::ios::binary) << ziptest::zip({{"manifest.toml", kCrtManifest}});

    // the launcher's side, in this process
    using namespace KelvaniteV4;
    mods_install();
    std::string error;
    ASSERT_TRUE(mod_runtime_initialize(mods, "KLVN-00001", 0x80010000u, exe, &error)) << error;
    const DeduzoLauncherCModProvider& p = *mod_runtime_launcher_provider();
    const char* pkg = "psx.enhancement.crt-filter";
    ASSERT_EQ(p.install(nullptr, archive.c_str()), 1) << p.error(nullptr);
    ASSERT_EQ(p.select(nullptr, pkg, "1.0.0"), 1) << p.error(nullptr);
    ASSERT_EQ(p.feature_enable(nullptr, pkg, "crt-filter", 1), 1) << p.error(nullptr);
    ASSERT_EQ(p.feature_set_option(nullptr, pkg, "crt-filter", "scanlines", "on"), 1) << p.error(nullptr);
    ASSERT_EQ(p.commit(nullptr, cue.c_str()), 1) << p.error(nullptr);
    mod_runtime_initialize({}, "", 0, {}, &error);

    const psxtest::ProgramRun r =
        psxtest::run_program(program, {"--headless"}, {{"PSX_FRAME_LIMIT", "30"}, {"PSX_NETPLAY", std::nullopt}},
                             dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("kelvanite: mod plan not applied"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("kelvanite: host enhancements: CRT Filter\n"), std::string::npos) << r.out;
}

} // namespace
