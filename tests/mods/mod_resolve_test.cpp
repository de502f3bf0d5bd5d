// Resolution over fixture catalogs scanned from manifests: admission,
// the package checks and the dependency order, contributions, plan-wide
// clashes, and what a valid and a failed plan carry.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mod_tree.h"
#include "mods/mod_files.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_plan_text.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resolution.h"
#include "mods/mod_resolver_registry.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

// Disc digest passed to each resolve here. It is 64 characters long, so a manifest can also name
// it as disc_sha256, which the overlay test does.
const std::string kDisc(64, 'd');

// The feature is on without any stored choice, so a package holding one is admitted as soon as it
// is scanned. off_feature writes no default, and the tests count on that meaning off.
std::string on_feature(const std::string& id) { return modtree::feature(id, "default_enabled = true\n"); }
std::string off_feature(const std::string& id) { return modtree::feature(id); }
// The default version "*" accepts whatever is installed. Like the other fragment helpers it ends
// in a newline, so fragments can be joined with + in one body.
std::string dependency(const std::string& id, const std::string& version = "*")
{
    return "[[dependency]]\nid = \"" + id + "\"\nversion = \"" + version + "\"\n";
}
// extra lands inside the same [[plugin]] table, so it has to be whole key lines such as "order =
// -1\n".
std::string plugin(const std::string& feature, const std::string& id, const std::string& extra = "")
{
    return "[[plugin]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\n" + extra;
}
// address goes in without quotes, so 0x80010004 is read as a TOML integer, while expected and
// replace are quoted hex strings. extra continues the same [[patch]] table with keys such as order
// or when_option.
std::string exe_patch(const std::string& feature, const std::string& address, const std::string& expected,
                      const std::string& replace, const std::string& extra = "")
{
    return "[[patch]]\nfeature = \"" + feature + "\"\ntarget = \"main_exe\"\naddress = " + address +
           "\nexpected = \"" + expected + "\"\nreplace = \"" + replace + "\"\n" + extra;
}

// Filled by position in braces: id, body, top, target, version. Reordering the fields would
// silently change the meaning of the test rows, since they are all strings.
struct Pkg {
    std::string id;
    std::string body;
    // Top-level manifest keys such as conflicts or resolver. TOML gives a key to the last table
    // header above it, so these must be written before [[target]].
    std::string top = "";
    // Keys of the first target table. A value may open a second [[target]] itself, as package c
    // does in the admission test.
    std::string target = "game_id = \"*\"\n";
    std::string version = "1.0.0";
};

// dir is declared before m because m is built from dir.path(). The reverse order on destruction
// also keeps the folder in place until the manager is gone.
struct Catalog {
    psxtest::TempDir dir{"modres"};
    ModPackageManager m{dir.path()};

    // Tests write payload files here too, next to the manifest that names them by relative path.
    // The default version has to stay equal to the one in Pkg, or files and manifest would land in
    // different folders.
    fs::path folder(const std::string& id, const std::string& version = "1.0.0") const
    {
        return dir.path() / "installed" / id / version;
    }
    // Only writes the manifest; the manager knows nothing of the package until the next scan.
    void add(const Pkg& p)
    {
        modtree::write_text(folder(p.id, p.version) / "manifest.toml",
                            "format_version = 11\nid = \"" + p.id + "\"\nversion = \"" + p.version + "\"\nname = \"" +
                                p.id + "\"\n" + p.top + "[[target]]\n" + p.target + p.body);
    }
    // A misspelt fixture shows up here as a warning, not later as a puzzling plan. ASSERT leaves
    // only this function, so a caller still goes on after a failure.
    void scan()
    {
        ASSERT_TRUE(m.scan(nullptr));
        ASSERT_TRUE(m.warnings.empty()) << m.warnings.front();
    }
    // Scans on each call. Tests that store choices in m.selections beforehand depend on the scan
    // keeping them.
    ModResolution resolve(bool skip_prepared_media = false)
    {
        scan();
        return m.resolve("GAME-1", "exe0", kDisc, skip_prepared_media);
    }
};

// The plug-in and resolver registries outlive a single test, so both are emptied before and after
// each one.
struct Registered : ::testing::Test {
    static void noop() {}
    void SetUp() override
    {
        mod_clear_plugins_for_tests();
        mod_clear_builtin_resolvers_for_tests();
        // Registration must return 1, which is why the registries are cleared first. p.gone is
        // deliberately left unregistered, so naming it gives the "unavailable" error.
        ASSERT_EQ(psx_mod_register_activation_plugin("p.one", noop), 1);
        ASSERT_EQ(psx_mod_register_activation_plugin("p.two", noop), 1);
    }
    void TearDown() override
    {
        mod_clear_plugins_for_tests();
        mod_clear_builtin_resolvers_for_tests();
    }
};

TEST_F(Registered, AnEmptyCatalogGivesTheOneLinePlan)
{
    Catalog c;
    const ModResolution plan = c.resolve();
    EXPECT_TRUE(plan.valid);
    EXPECT_TRUE(plan.errors.empty());
    // With no package admitted, the hashed text is just the disc line with its newline, so even an
    // empty plan's fingerprint depends on the disc.
    EXPECT_EQ(plan.fingerprint, fingerprint_text("source_disc=" + kDisc + "\n"));
}

TEST_F(Registered, ProblemsOfTheSelection)
{
    // errors is compared whole, so a row also shows that no further message is added.
    struct Case {
        const char* name;
        std::vector<Pkg> packages;
        std::map<std::string, std::string> chosen_versions; // id -> version stored
        Strings errors;
    };
    // Where the rows differ from what one might expect: the first stores 9.9.9 while 1.0.0 is
    // installed; b at 1.0.0 fails ">=2.0.0"; the loop a, b, a gives a single line naming a; and
    // a's conflict with zz, which is not installed, gives no message, while a and b each report
    // the other.
    const Case cases[] = {
        {"chosen but not installed", {{"a", on_feature("f")}}, {{"a", "9.9.9"}},
         {"selected package/version is not installed: a"}},
        {"another game", {{"a", on_feature("f"), "", "game_id = \"OTHER\"\n"}}, {},
         {"package does not target this game/image: a"}},
        {"a dependency with nothing on",
         {{"a", on_feature("f") + dependency("b")}, {"b", off_feature("g")}},
         {},
         {"a requires enabled package b"}},
        {"a dependency of the wrong version",
         {{"a", on_feature("f") + dependency("b", ">=2.0.0")}, {"b", on_feature("g")}},
         {},
         {"a requires b >=2.0.0"}},
        {"a cycle is reported once",
         {{"a", on_feature("f") + dependency("b")}, {"b", on_feature("g") + dependency("a")}},
         {},
         {"dependency cycle includes a"}},
        {"conflicts both ways",
         {{"a", on_feature("f"), "conflicts = [\"b\", \"zz\"]\n"}, {"b", on_feature("g"), "conflicts = [\"a\"]\n"}},
         {},
         {"a conflicts with b", "b conflicts with a"}},
        {"an unknown built-in resolver", {{"a", on_feature("f"), "resolver = \"builtin:nope\"\n"}}, {},
         {"a: built-in resolver is unavailable: nope"}},
        {"an unregistered plug-in", {{"a", on_feature("f") + plugin("f", "p.gone")}}, {},
         {"a/f: trusted plugin is unavailable: p.gone"}},
        {"a required resource without a path",
         {{"a", on_feature("f") + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nrequired = true\n"}},
         {},
         {"a/f: required resource not selected: r"}},
    };
    for (const Case& k : cases) {
        // A fresh catalog per row keeps one row's packages out of the next.
        Catalog c;
        for (const Pkg& p : k.packages)
            c.add(p);
        // Stored before resolve scans, so the choice is already there when the packages are found.
        for (const auto& [id, version] : k.chosen_versions)
            c.m.selections[id].version = version;
        const ModResolution plan = c.resolve();
        EXPECT_EQ(plan.errors, k.errors) << k.name;
        EXPECT_FALSE(plan.valid) << k.name;
        // A refused selection leaves only its messages: no fingerprint, packages or selections
        // that a caller could take for a usable plan.
        EXPECT_TRUE(plan.fingerprint.empty() && plan.packages.empty() && plan.selections.empty()) << k.name;
    }
}

TEST_F(Registered, AdmissionByDefaultsAndTargets)
{
    Catalog c;
    c.add({"a", on_feature("f") + plugin("f", "p.one")});
    c.add({"b", off_feature("g") + plugin("g", "p.gone")}); // never chosen, nothing on: passed over
    // The first target names another game, the second accepts any game with executable exe0. One
    // matching target is enough, so c is admitted along with its dependency a.
    c.add({"c", on_feature("h") + dependency("a"), "", "game_id = \"OTHER\"\n[[target]]\ngame_id = \"*\"\nexe_sha256 = \"exe0\"\n"});
    // The game matches but the disc digest does not. An off-target package with its feature on is
    // an error in the table above; here the stored entry for k keeps d out and the plan stays
    // valid.
    c.add({"d", on_feature("k"), "", "game_id = \"GAME-1\"\ndisc_sha256 = \"elsewhere\"\n", "1.0.0"});
    c.m.selections["d"].version = "1.0.0";
    c.m.selections["d"].features["k"] = {false, true, {}, {}};
    const ModResolution plan = c.resolve();
    ASSERT_TRUE(plan.valid) << plan.errors.front();
    ASSERT_EQ(plan.packages.size(), 2u);
    EXPECT_EQ(plan.packages[0]->id, "a");
    EXPECT_EQ(plan.packages[1]->id, "c");
    // Only a's plug-in is listed. b names the unregistered p.gone, yet that raises no error
    // because b is not admitted.
    ASSERT_EQ(plan.plugins.size(), 1u);
    EXPECT_EQ(plan.plugins[0].package, "a");
    // The stored selection is carried in the plan even though d itself is not among its packages.
    EXPECT_EQ(plan.selections.count("d"), 1u);
}

TEST_F(Registered, OptionValuesAsRecordedInThePlan)
{
    Catalog c;
    c.add({"a", on_feature("f") + modtree::int_option("f", "n", 3)});
    // Scanned separately so that the value 5 can be stored between scan and resolve.
    c.scan();
    c.m.selections["a"].features["f"].values["n"] = "5";
    const ModResolution plan = c.m.resolve("GAME-1", "exe0", kDisc, false);
    ASSERT_TRUE(plan.valid);
    // Changed after resolving, to tell the plan's recorded value from the live one.
    c.m.selections["a"].features["f"].values["n"] = "6";
    // The plan still says 5 while the overload without a plan reads the live 6. A plan with no
    // record of the package gives the manifest default 3, not the live value, and an unknown
    // package gives an empty string.
    EXPECT_EQ(c.m.feature_option_value(plan, "a", "f", "n"), "5");
    EXPECT_EQ(c.m.feature_option_value("a", "f", "n"), "6");
    EXPECT_EQ(c.m.feature_option_value(ModResolution{}, "a", "f", "n"), "3");
    EXPECT_EQ(c.m.feature_option_value(plan, "zz", "f", "n"), "");
}

TEST_F(Registered, DependencyOrderPutsDependenciesFirst)
{
    Catalog c;
    // a needs z and m, and m needs z. By id the order would be a, m, z; the plan must give z, m,
    // a, with z listed once although two packages ask for it.
    c.add({"a", on_feature("f") + dependency("z") + dependency("m")});
    c.add({"m", on_feature("f") + dependency("z")});
    c.add({"z", on_feature("f")});
    const ModResolution plan = c.resolve();
    ASSERT_TRUE(plan.valid);
    Strings order;
    for (const ModPackage* p : plan.packages)
        order.push_back(p->id);
    EXPECT_EQ(order, (Strings{"z", "m", "a"}));
}

TEST_F(Registered, PluginsByOrderAndTheirClashes)
{
    Catalog c;
    // p.two has order -1 and so comes before p.one at 0, although it is written second. The
    // repeated p.one row of the same feature is merged, leaving two plug-ins out of three rows.
    c.add({"a", on_feature("f") + on_feature("g") + plugin("f", "p.one", "order = 0\n") +
                    plugin("f", "p.two", "order = -1\n") + plugin("f", "p.one", "order = 0\n")});
    ModResolution plan = c.resolve();
    ASSERT_TRUE(plan.valid) << plan.errors.front();
    ASSERT_EQ(plan.plugins.size(), 2u);
    EXPECT_EQ(plan.plugins[0].id, "p.two");
    EXPECT_EQ(plan.plugins[1].id, "p.one");

    Catalog d;
    // The same plug-in claimed by two features is a clash even within one package. The later
    // feature g is the one reported, with f as the related one.
    d.add({"a", on_feature("f") + on_feature("g") + plugin("f", "p.one") + plugin("g", "p.one")});
    plan = d.resolve();
    EXPECT_EQ(plan.errors, Strings{"a/g collides at plugin:p.one with a/f"});
    ASSERT_EQ(plan.diagnostics.size(), 1u);
    EXPECT_EQ(plan.diagnostics[0].key, "plugin:p.one");
    EXPECT_EQ(plan.diagnostics[0].related_feature, "f");
    // The first claim is dropped as well; a failed plan carries no plug-ins.
    EXPECT_TRUE(plan.plugins.empty());
}

TEST_F(Registered, WritesFromPatchesInOrderAndTheirConflictsAcrossPackages)
{
    Catalog c;
    const std::string n = "[[option]]\nfeature = \"f\"\nid = \"n\"\nlabel = \"n\"\ntype = \"integer\"\nmin = 0\n"
                          "max = 9\ndefault = 3\n";
    // With n at its default 3, the when_integer patch at 0x80010008 is left out (3 is not greater
    // than 5) and the when_option patch at 0x8001000c is taken (the value equals "3").
    c.add({"a", on_feature("f") + n + exe_patch("f", "0x80010004", "00", "01", "order = 2\n") +
                    exe_patch("f", "0x80010000", "00", "02", "order = 1\n") +
                    exe_patch("f", "0x80010008", "00", "03", "when_integer = { option = \"n\", op = \"gt\", value = 5 }\n") +
                    exe_patch("f", "0x8001000c", "00", "04", "when_option = \"n\"\nwhen_value = \"3\"\n")});
    // b's write at 0x80010000 has the same bytes as a's and does not clash. At 0x80010004 it wants
    // 09 where a wants 01, and that is the only conflict.
    c.add({"b", on_feature("f") + exe_patch("f", "0x80010000", "00", "02") + exe_patch("f", "0x80010004", "00", "09")});
    const ModResolution plan = c.resolve();
    // The end of the range is exclusive: one byte at 0x80010004 is shown as ending at 0x80010005.
    EXPECT_EQ(plan.errors, Strings{"b/f collides at main_exe:0x80010004-0x80010005 with a/f"});
    ASSERT_EQ(plan.diagnostics.size(), 1u);
    EXPECT_EQ(plan.diagnostics[0].key, "main_exe:0x80010004-0x80010005");
    EXPECT_TRUE(plan.writes.empty()); // the failed plan carries none

    Catalog ok;
    ok.add({"a", on_feature("f") + n + exe_patch("f", "0x80010004", "00", "01", "order = 2\n") +
                     exe_patch("f", "0x80010000", "00", "02", "order = 1\n") +
                     exe_patch("f", "0x80010008", "00", "03", "when_integer = { option = \"n\", op = \"gt\", value = 5 }\n") +
                     exe_patch("f", "0x8001000c", "00", "04", "when_option = \"n\"\nwhen_value = \"3\"\n")});
    // Without the differing write, only the duplicate of a's patch remains and the plan is valid.
    ok.add({"b", on_feature("f") + exe_patch("f", "0x80010000", "00", "02")});
    const ModResolution good = ok.resolve();
    ASSERT_TRUE(good.valid) << good.errors.front();
    std::vector<uint64_t> at;
    for (const ModResolution::Write& w : good.writes)
        at.push_back(w.address);
    EXPECT_EQ(at, (std::vector<uint64_t>{0x80010000u, 0x80010004u, 0x8001000cu})); // b's duplicate dropped
}

TEST_F(Registered, BuiltInResolverResults)
{
    int calls = 0;
    // Fails without adding a message, whatever ctx.admitted holds, so the resolution has to supply
    // its own text. It keeps a reference to calls and must not run after this test's body;
    // TearDown clears the registry.
    auto silent = [&](const ModPackage&, const ModSelection&, const ModBuiltinResolverContext& ctx,
                      std::vector<ModResolution::Write>&, Strings&) {
        calls++;
        return ctx.admitted.count("a") == 1 && false;
    };
    // Fails with its own message, which must then stand alone, without the general "built-in
    // resolver failed" line.
    auto loud = [](const ModPackage&, const ModSelection&, const ModBuiltinResolverContext&,
                   std::vector<ModResolution::Write>&, Strings& errors) {
        errors.push_back("mine");
        return false;
    };
    ASSERT_TRUE(mod_register_builtin_resolver("silent", silent));
    ASSERT_TRUE(mod_register_builtin_resolver("loud", loud));
    Catalog c;
    c.add({"a", on_feature("f"), "resolver = \"builtin:silent\"\n"});
    EXPECT_EQ(c.resolve().errors, Strings{"a: built-in resolver failed"});
    EXPECT_EQ(calls, 1);
    Catalog d;
    d.add({"a", on_feature("f"), "resolver = \"builtin:loud\"\n"});
    EXPECT_EQ(d.resolve().errors, Strings{"mine"});
}

TEST_F(Registered, OverlaysResourcesAndDerivedDiscs)
{
    Catalog c;
    const std::string payload = "payload";
    // Both files lie in a's package folder, where the relative names in the manifest lead.
    modtree::write_text(c.folder("a") / "ov.bin", payload);
    modtree::write_text(c.folder("a") / "art" / "pic.png", "png");
    // The overlay's sha256 is computed from payload, so the manifest agrees with the file until
    // the test edits it below.
    c.add({"a", on_feature("f") + "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 4096\nfile = "
                                  "\"ov.bin\"\nsha256 = \"" +
                    fingerprint_text(payload) +
                    "\"\n[[resource]]\nfeature = \"f\"\nid = \"art\"\nlabel = \"Art\"\ndefault = \"art/pic.png\"\n"
                    "[[resource]]\nfeature = \"f\"\nid = \"in\"\nlabel = \"In\"\ninput_only = true\n",
           "prepare = \"prep.none\"\n", "game_id = \"*\"\ndisc_sha256 = \"" + kDisc + "\"\n"});
    ModResolution plan = c.resolve();
    ASSERT_TRUE(plan.valid) << plan.errors.front();
    ASSERT_EQ(plan.overlays.size(), 1u);
    EXPECT_EQ(plan.overlays[0].payload, std::vector<uint8_t>(payload.begin(), payload.end()));
    ASSERT_EQ(plan.resources.size(), 1u); // the input-only one is never listed
    // The relative default has been turned into a full path in the package folder. bytes stays
    // null, so a reader has to open the path.
    EXPECT_EQ(plan.resources[0].path, c.folder("a") / "art" / "pic.png");
    EXPECT_EQ(plan.resources[0].bytes, nullptr);

    // the payload edited after installation
    modtree::write_text(c.folder("a") / "ov.bin", "PAYLOAD");
    // Resolved without a new scan, which shows that the payload is hashed again at resolve time.
    // "PAYLOAD" has the same length, so a size check alone would miss the edit.
    plan = c.m.resolve("GAME-1", "exe0", kDisc, false);
    EXPECT_EQ(plan.errors, Strings{"a/f: overlay payload changed after installation"});
    // The untouched art resource goes too, because one error empties the whole plan.
    EXPECT_TRUE(plan.resources.empty() && plan.overlays.empty());

    Catalog two;
    for (const char* id : {"l1", "l2"}) {
        modtree::write_text(two.folder(id) / "p.vcdiff", "patch");
        two.add({id, "[[derived_disc]]\npatch = \"p.vcdiff\"\npatch_sha256 = \"" +
                         fingerprint_text(std::string("patch")) + "\"\noutput_size = 10\noutput_sha256 = \"" +
                         std::string(64, 'e') + "\"\n"});
        // These packages have no feature to turn on, so the package itself is enabled.
        two.m.selections[id].enabled = true;
    }
    EXPECT_EQ(two.resolve().errors, Strings{"more than one derived-disc provider is active: l1, l2"});
}

TEST_F(Registered, APlanCopyKeepsItsMediaAndAFailedPlanItsImplicitFeatures)
{
    ModResolution plan;
    // Three bytes of value 7, held through a shared pointer.
    plan.resources.push_back({"a", "f", "r", "x", "file", std::string(64, 'a'),
                              std::make_shared<const std::vector<uint8_t>>(3, 7)});
    ModResolution copy = plan;
    // Resetting the original drops one reference only; the copy must still own the buffer.
    plan = ModResolution{};
    ASSERT_TRUE(copy.resources[0].bytes);
    EXPECT_EQ(*copy.resources[0].bytes, std::vector<uint8_t>(3, 7));

    Catalog c;
    // The requirement turns on b's feature g, which is off by default. The plan then fails on
    // p.gone, after that step.
    c.add({"a", on_feature("f") + "[[requirement]]\nfeature = \"f\"\npackage = \"b\"\nrequires_feature = \"g\"\n" +
                    plugin("f", "p.gone")});
    c.add({"b", off_feature("g") + plugin("g", "p.one")});
    const ModResolution failed = c.resolve();
    EXPECT_EQ(failed.errors, Strings{"a/f: trusted plugin is unavailable: p.gone"});
    // Unlike plug-ins, the implicitly enabled features survive the failure, so a caller can still
    // tell what the selection would have switched on.
    ASSERT_EQ(failed.implicit_features.size(), 1u);
    EXPECT_EQ(failed.implicit_features[0].package, "b");
    EXPECT_TRUE(failed.plugins.empty());
}

} // namespace
