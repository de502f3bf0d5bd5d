// modtool resolve over a fixture mods root: the canonical text and the
// fingerprint of a valid plan, the errors of a failed one.
#include <string>

#include <gtest/gtest.h>

#include "mod_tree.h"
#include "mods/mod_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

TEST(ModtoolResolve, PrintsTheTextAndTheFingerprint)
{
    psxtest::TempDir dir{"modtool"};
    // One feature with an integer option, default 4, whose value a patch writes as two
    // little-endian bytes over the expected 0000.
    modtree::put(dir.path(), "installed", "ex.hud", "1.0.0",
                 modtree::manifest("ex.hud", "1.0.0",
                                   modtree::feature("hud", "default_enabled = true\n") +
                                       modtree::int_option("hud", "level", 4) +
                                       "[[patch]]\nfeature = \"hud\"\ntarget = \"main_exe\"\naddress = 0x80010000\n"
                                       "expected = \"0000\"\nreplace_from = { option = \"level\", encoding = \"u16le\" }\n"));
    // The saved state raises the option to 7, so the patch must read 0700 in the plan; 0400 would
    // mean the default had won over the state.
    modtree::write_text(dir / "state.toml", "format_version = 2\n[[package]]\nid = \"ex.hud\"\n[[feature]]\n"
                                            "package_id = \"ex.hud\"\nid = \"hud\"\nenabled = true\n"
                                            "[feature.values]\nlevel = \"7\"\n");
    // One line each for the disc, the package, the feature, its option and the patch. The
    // fingerprint is taken over exactly this text, final line feed included, and not over its own
    // line.
    const std::string text = "source_disc=d0\nex.hud@1.0.0\nfeature:hud=enabled\nfeature:hud:level=7\n"
                             "main_exe@80010000:0000>0700:ex.hud:hud\n";
    const psxtest::ProgramRun run = psxtest::run_program(PSX_MODTOOL, {"resolve", dir.str(), "GAME", "e0", "d0"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, text + "fingerprint=" + KelvaniteV4::fingerprint_text(text) + "\n");

    // This package is not in state.toml, yet default_enabled brings it into the plan, where its
    // missing dependency fails the whole resolve.
    modtree::put(dir.path(), "installed", "ex.dep", "1.0.0",
                 modtree::manifest("ex.dep", "1.0.0", modtree::feature("f", "default_enabled = true\n") +
                                                         "[[dependency]]\nid = \"ex.none\"\n"));
    const psxtest::ProgramRun bad = psxtest::run_program(PSX_MODTOOL, {"resolve", dir.str(), "GAME", "e0", "d0"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.err, "ex.dep requires enabled package ex.none\n");
    // Missing arguments give exit code 2, apart from the 1 of a plan that fails.
    EXPECT_EQ(psxtest::run_program(PSX_MODTOOL, {"resolve", dir.str()}).exit_code, 2);
}

} // namespace
