// The plug-in audit mode: the report in this process with plug-ins
// registered here, and the program itself answering the option over a
// fixture tree and starting nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mods/mod_tree.h"
#include "host/startup/mod_plugin_audit.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mods_install.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The tests look at which ids are registered, so this body does nothing.
void noop() {}

struct Report {
    int code;
    std::string out;
};

// Runs the audit in this process and returns its code with the text it wrote. The program name
// goes in front, so the caller's first argument becomes argv[1].
Report audit(std::vector<std::string> args)
{
    args.insert(args.begin(), "kelvanite");
    std::vector<char*> argv;
    // The pointers lead into the strings' own buffers, so `args` must not change from here until
    // the request returns.
    for (std::string& a : args)
        argv.push_back(a.data());
    FILE* out = std::tmpfile();
    Report r{mod_plugin_audit_request(int(argv.size()), argv.data(), out), ""};
    // A stream that was written must be repositioned before it is read, and the text is wanted
    // from its start.
    std::rewind(out);
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, out))
        r.out.append(buf, n);
    std::fclose(out);
    return r;
}

// Three sibling folders: "good" declares the one id p.a, "bad" holds a manifest refused for its
// format_version, and "builtins" takes its ids from the program's own table, so that it follows
// when a plug-in is added there.
struct Tree {
    psxtest::TempDir dir{"modaudit"};
    Tree()
    {
        modtree::write_text(dir / "good" / "a" / "manifest.toml",
                            modtree::manifest("a", "1.0.0",
                                              modtree::feature("f") + "[[plugin]]\nfeature = \"f\"\nid = \"p.a\"\n"));
        modtree::write_text(dir / "bad" / "manifest.toml", "format_version = 99\nid = \"b\"\nversion = \"1.0.0\"\nname = \"b\"\n");
        // one package declaring every plug-in built into the program
        size_t count = 0;
        const KelvaniteV4::ModBuiltinPlugin* rows = KelvaniteV4::mod_builtin_plugins(&count);
        std::string body = modtree::feature("f");
        for (size_t i = 0; i < count; i++)
            body += "[[plugin]]\nfeature = \"f\"\nid = \"" + std::string(rows[i].id) + "\"\n";
        modtree::write_text(dir / "builtins" / "p" / "manifest.toml", modtree::manifest("p", "1.0.0", body));
    }
};

TEST(ModPluginAudit, TheReportLinesAndVerdict)
{
    Tree t;
    KelvaniteV4::mod_clear_plugins_for_tests();
    ASSERT_EQ(psx_mod_register_activation_plugin("p.a", noop), 1);
    // -1 tells the caller that the audit option is absent and that start-up should go on.
    EXPECT_EQ(audit({"--headless"}).code, -1);

    // The folder list ends at the next option: "bad" stands after --headless, so one manifest is
    // counted and no manifest error appears.
    Report r = audit({"--audit-mod-plugins", t.dir.str("good"), "--headless", t.dir.str("bad")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "mod plugin audit: 1 manifest(s), 1 declared id(s), 1 registered id(s)\n"
                     "mod plugin audit: PASS\n");

    // A vblank plug-in counts together with the activation one. Two ids are registered and one is
    // declared, and the one left over fails the audit.
    ASSERT_EQ(psx_mod_register_vblank_plugin("p.hidden", noop), 1);
    r = audit({"--audit-mod-plugins", t.dir.str("good")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "mod plugin audit: 1 manifest(s), 1 declared id(s), 2 registered id(s)\n"
                     "  UNDECLARED (can never run): p.hidden\n"
                     "mod plugin audit: FAIL\n");
    KelvaniteV4::mod_clear_plugins_for_tests();

    // With an empty registry nothing is undeclared, yet a run over zero manifests still fails.
    r = audit({"--audit-mod-plugins"});
    EXPECT_EQ(r.code, 1); // no folder named
    EXPECT_EQ(r.out, "mod plugin audit: 0 manifest(s), 0 declared id(s), 0 registered id(s)\nmod plugin audit: FAIL\n");
}

TEST(ModPluginAudit, TheProgramAnswersAndStartsNothingElse)
{
    Tree t;
    psxtest::ProgramRun run = psxtest::run_program(
        KELVANITE_PROGRAM, {"--audit-mod-plugins", t.dir.str("good"), t.dir.str("builtins")}, {}, t.dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The program registers its own plug-ins and knows nothing of p.a, which "good" declares. With
    // N built-ins that makes N + 1 declared and N registered ids, and the run passes: a declared
    // id without a plug-in is no failure.
    size_t builtins = 0;
    KelvaniteV4::mod_builtin_plugins(&builtins);
    EXPECT_NE(run.out.find("mod plugin audit: 2 manifest(s), " + std::to_string(builtins + 1) + " declared id(s), " +
                           std::to_string(builtins) + " registered id(s)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("mod plugin audit: PASS\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("headless"), std::string::npos) << run.err;
    // The run's working directory is the fixture folder, so a trace written under a relative name
    // would land here.
    EXPECT_FALSE(fs::exists(t.dir / "psx_cps_exit_trace.json"));

    run = psxtest::run_program(KELVANITE_PROGRAM, {"--audit-mod-plugins", t.dir.str("good"), t.dir.str("bad")}, {},
                               t.dir.path());
    EXPECT_EQ(run.exit_code, 1);
    // The path stands twice in the expected line, since the error text after the first one begins
    // with the path again.
    const std::string bad = t.dir.str("bad") + "/manifest.toml";
    EXPECT_NE(run.out.find("  manifest error: " + bad + ": " + bad + ": unsupported format_version\n"),
              std::string::npos)
        << run.out;
}

} // namespace
