// The selection model over a scanned fixture catalog: designated
// versions, setters and their refusals, constraint closure and cascade,
// cross-package requirements, and resource paths.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/host_paths.h"
#include "mod_tree.h"
#include "mods/mod_package_manager.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
using modtree::feature;
using modtree::int_option;
using modtree::manifest;
using modtree::put;
using modtree::requires_feature;
namespace fs = std::filesystem;

namespace {

// Drives ModPackageManager against small TOML packages written into a temporary directory. A
// Fixture owns that directory and a manager rooted in it. A test adds packages first, then calls
// scan(), then changes selections through the setters or by writing m.selections directly, and
// compares the returned bool, the error text and the resolved state. The direct writes build
// states that the setters refuse, such as a chosen version that is not installed. dir must stay
// declared before m, because m is built from its path and is destroyed before the directory goes.
struct Fixture {
    psxtest::TempDir dir{"modsel"};
    ModPackageManager m{dir.path()};
    void add(const std::string& id, const std::string& version, const std::string& body)
    {
        put(dir.path(), "installed", id, version, manifest(id, version, body));
    }
    // Both assertions return only from this helper, so a failed scan is reported but the calling
    // test runs on. Requiring no warnings catches a mistyped manifest here instead of as a
    // puzzling refusal later. front() is evaluated only when the list is not empty.
    void scan()
    {
        ASSERT_TRUE(m.scan(nullptr));
        ASSERT_TRUE(m.warnings.empty()) << m.warnings.front();
    }
    // extra is appended inside the same [[requirement]] table, so it must hold whole key lines,
    // such as a version range or a when condition.
    std::string requirement(const std::string& feature, const std::string& package, const std::string& required,
                            const std::string& extra = "")
    {
        return "[[requirement]]\nfeature = \"" + feature + "\"\npackage = \"" + package +
               "\"\nrequires_feature = \"" + required + "\"\n" + extra;
    }
};

// Reads the resolved state, not the stored switch, so a feature without an entry can still be on
// by its manifest default.
bool on(const ModPackageManager& m, const std::string& p, const std::string& f) { return m.feature_enabled(p, f); }

} // namespace

TEST(ModSelection, DesignatedVersion)
{
    struct Case {
        std::vector<std::string> installed;
        std::string chosen;
        std::string expect; // empty: nothing designated
    };
    // With no choice the highest version wins: 1.10.0 beats 1.9.0 because the parts compare as
    // numbers, and a prerelease is eligible. A choice that is not installed yields nothing and
    // does not fall back to the newest. The last row pins rc.9 ahead of rc.10, as a text
    // comparison of the suffix gives.
    const Case cases[] = {
        {{"1.0.0", "1.2.0-beta"}, "", "1.2.0-beta"},
        {{"1.10.0", "1.9.0"}, "", "1.10.0"},
        {{"1.0.0", "2.0.0"}, "1.0.0", "1.0.0"},
        {{"1.0.0", "2.0.0"}, "3.0.0", ""},
        {{"2.0.0-rc.9", "2.0.0-rc.10"}, "", "2.0.0-rc.9"},
    };
    for (const Case& c : cases) {
        ModCatalog catalog;
        // The version goes in twice because the map key drives the lookup while the check below
        // reads the record's own field.
        for (const std::string& v : c.installed) catalog["p"][v].version = v;
        ModSelection s;
        s.version = c.chosen;
        const ModPackage* got = find_selected(catalog, "p", s);
        // A null result becomes the empty string, which none of the installed lists contain, so it
        // cannot pass for a real version.
        EXPECT_EQ(got ? got->version : "", c.expect) << c.chosen;
    }
    EXPECT_EQ(find_selected({}, "p", {}), nullptr);
}

TEST(ModSelection, SettersAndTheirRefusals)
{
    Fixture fx;
    // This manifest declares no feature, so its option belongs to the package itself. That makes
    // it the legacy style, which the package-level setters accept and the feature-level ones
    // refuse.
    fx.add("leg", "1.0.0", "[[option]]\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 4\ndefault = 1\n");
    fx.add("feat", "1.0.0", feature("f", "quick = true\n") + int_option("f", "n", 1));
    fx.scan();
    ModPackageManager& m = fx.m;
    struct Case {
        const char* what;
        bool ok;
        std::string error;
    };
    std::string e;
    // The setter runs while the argument is evaluated, so e already holds its message when the
    // body copies it. Clearing e afterwards keeps one row's error out of the next.
    const auto call = [&](bool ok) {
        Case c{"", ok, e};
        e.clear();
        return c;
    };
    // Elements of a braced list are evaluated left to right, so the calls run in the written order
    // and the checks after the loop see their combined effect. For leg, n ranges from 0 to 4: 5 is
    // refused and 3 is stored. Reordering the rows can change the final values.
    const std::vector<std::pair<Case, std::string>> results = {
        {call(m.set_enabled("none", true, &e)), "package is not installed"},
        {call(m.set_enabled("feat", true, &e)), "feature-style packages must be enabled per feature"},
        {call(m.set_enabled("leg", true, &e)), ""},
        {call(m.select_version("leg", "", &e)), "package version is not installed"},
        {call(m.select_version("leg", "2.0.0", &e)), "package version is not installed"},
        {call(m.set_option("feat", "n", "2", &e)), "feature-style package options must name a feature"},
        {call(m.set_option("leg", "x", "2", &e)), "unknown package option"},
        {call(m.set_option("leg", "n", "5", &e)), "invalid option value"},
        {call(m.set_option("leg", "n", "3", &e)), ""},
        {call(m.set_feature_enabled("leg", "legacy", true, &e)), "unknown package feature"},
        {call(m.set_feature_option("feat", "f", "x", "1", &e)), "unknown feature option"},
        {call(m.set_feature_option("feat", "f", "n", "10", &e)), "invalid feature option value"},
        {call(m.set_feature_option("feat", "f", "n", "4", &e)), ""},
    };
    for (const auto& [got, want] : results) {
        EXPECT_EQ(got.error, want);
        // A call must succeed exactly when no message is expected, so a setter that fails
        // silently, or succeeds with an error text, is caught.
        EXPECT_EQ(got.ok, want.empty()) << want;
    }
    // Reads present a legacy package as one feature named legacy, with the package switch as its
    // state and the package options as its values. The setters do not take that name, as the
    // unknown package feature row shows.
    EXPECT_TRUE(on(m, "leg", "legacy"));
    EXPECT_EQ(m.feature_option_value("leg", "legacy", "n"), "3");
    EXPECT_EQ(m.feature_option_value("feat", "f", "n"), "4");
    // an entry with values but no switch follows the manifest default
    EXPECT_FALSE(m.selections["feat"].features["f"].enabled_set);
    EXPECT_FALSE(on(m, "feat", "f"));
    EXPECT_TRUE(m.quick_visible("feat", "f"));
    // Overrides are keyed "package/feature" and are honoured even for a package that is not in the
    // catalog.
    m.quick_overrides["none/x"] = true;
    EXPECT_TRUE(m.quick_visible("none", "x"));

    // a choice of a version that is gone designates nothing but is dormant
    // only when no version is installed at all
    ASSERT_TRUE(m.select_version("leg", "1.0.0", nullptr));
    // Written straight into the map because select_version refuses a version that is not
    // installed.
    m.selections["leg"].version = "9.0.0";
    EXPECT_EQ(m.selected_package("leg"), nullptr);
    EXPECT_FALSE(on(m, "leg", "legacy"));
    // The stored "3" is not reported, since without a designated package there is no option to
    // resolve it against.
    EXPECT_EQ(m.feature_option_value("leg", "legacy", "n"), "");
    EXPECT_EQ(m.set_enabled("leg", true, &e), false);
    EXPECT_EQ(e, "package/version is not installed");
    // operator[] alone creates the entry; an empty selection for an unknown id is enough to count
    // as dormant.
    m.selections["ghost"];
    EXPECT_EQ(m.dormant_selections(), std::vector<std::string>{"ghost"});
}

TEST(ModSelection, ClosureAndCascade)
{
    Fixture fx;
    // The requirement graph is x to y to z, d to z with d on by default, a and b requiring each
    // other, and lv needing y with level at "2". Feature o stands apart and carries only the lo
    // and hi ordering.
    std::string body = feature("x") + feature("y") + feature("z") + feature("a") + feature("b") +
                       feature("d", "default_enabled = true\n") + feature("lv") + feature("o") +
                       int_option("y", "level", 1) + int_option("o", "lo", 1) + int_option("o", "hi", 2) +
                       requires_feature("x", "y") + requires_feature("y", "z") + requires_feature("a", "b") +
                       requires_feature("b", "a") + requires_feature("d", "z") +
                       requires_feature("lv", "y", "requires_option = \"level\"\nrequires_value = \"2\"\n") +
                       "[[constraint]]\nfeature = \"o\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\n"
                       "options = [\"lo\", \"hi\"]\n";
    fx.add("c", "1.0.0", body);
    fx.scan();
    ModPackageManager& m = fx.m;
    std::string e;

    ASSERT_TRUE(m.set_feature_enabled("c", "x", true, &e)) << e;
    for (const char* f : {"x", "y", "z"}) {
        EXPECT_TRUE(on(m, "c", f)) << f;
        // The closure is stored as explicit switches on y and z too, not worked out again at each
        // read.
        EXPECT_TRUE(m.selections["c"].features[f].enabled_set) << f;
    }
    // d was on by its default only; switching z off cascades to it, to y
    // and to x
    ASSERT_TRUE(m.set_feature_enabled("c", "z", false, &e)) << e;
    for (const char* f : {"x", "y", "z", "d"}) EXPECT_FALSE(on(m, "c", f)) << f;
    // The cascade has to write an explicit off here, because without it d would follow its default
    // and come back on.
    EXPECT_TRUE(m.selections["c"].features["d"].enabled_set);

    // a and b form a cycle, so both the closure and the cascade must cope with a feature they have
    // already visited. Switching either one on or off carries the other along.
    ASSERT_TRUE(m.set_feature_enabled("c", "a", true, &e)) << e;
    EXPECT_TRUE(on(m, "c", "b"));
    ASSERT_TRUE(m.set_feature_enabled("c", "b", false, &e)) << e;
    EXPECT_FALSE(on(m, "c", "a"));

    // Level 3 is accepted while lv is off. Enabling lv then rewrites level to the "2" it requires,
    // and moving level away again switches lv off rather than refusing the edit.
    ASSERT_TRUE(m.set_feature_option("c", "y", "level", "3", &e)) << e;
    ASSERT_TRUE(m.set_feature_enabled("c", "lv", true, &e)) << e;
    EXPECT_EQ(m.feature_option_value("c", "y", "level"), "2");
    ASSERT_TRUE(m.set_feature_option("c", "y", "level", "3", &e)) << e;
    EXPECT_FALSE(on(m, "c", "lv"));

    // an ordered_integer constraint refuses, and nothing is stored; while
    // its feature is off it never blocks
    ASSERT_TRUE(m.set_feature_option("c", "o", "lo", "5", &e)) << e;
    ASSERT_TRUE(m.set_feature_option("c", "o", "lo", "1", &e)) << e;
    ASSERT_TRUE(m.set_feature_enabled("c", "o", true, &e)) << e;
    EXPECT_FALSE(m.set_feature_option("c", "o", "lo", "5", &e));
    // rfind with position 0 is a starts-with test: only the "package/feature: " prefix is pinned,
    // not the wording after it.
    EXPECT_EQ(e.rfind("c/o: ", 0), 0u) << e;
    EXPECT_EQ(m.feature_option_value("c", "o", "lo"), "1");
    EXPECT_TRUE(on(m, "c", "o"));
}

TEST(ModSelection, ClosureOverAStrippedFeatureFails)
{
    Fixture fx;
    // The scan passes without a warning even though keep requires a developer-channel feature; the
    // problem surfaces only when keep is enabled.
    fx.add("mixed", "1.0.0", feature("keep") + feature("dev", "channel = \"developer\"\n") + requires_feature("keep", "dev"));
    fx.scan();
    std::string e;
    EXPECT_FALSE(fx.m.set_feature_enabled("mixed", "keep", true, &e));
    EXPECT_EQ(e, "keep: has an invalid feature requirement");
    // A failed closure must not leave a half-made entry behind, not even an empty one for the
    // package.
    EXPECT_TRUE(fx.m.selections.empty());
}

TEST(ModSelection, EffectiveSelectionsAcrossPackages)
{
    Fixture fx;
    // Of the requirements on q, only g can be met for f. The >=2.0.0 range excludes q 1.0.0, nope
    // does not exist, off is not enabled, and the when clause needs mode "2" while the default is
    // 1. These last two are inactive, so they produce no error.
    fx.add("p", "1.0.0",
           feature("f", "default_enabled = true\n") + feature("off") + int_option("f", "mode", 1) +
               fx.requirement("f", "q", "g") + fx.requirement("f", "missing", "g") +
               fx.requirement("f", "q", "h", "version = \">=2.0.0\"\n") + fx.requirement("f", "q", "nope") +
               fx.requirement("off", "q", "h") +
               fx.requirement("f", "q", "h", "when = { mode = \"2\" }\n"));
    // g requires p/f in return, which makes a cycle across packages that the resolver has to get
    // through.
    fx.add("q", "1.0.0",
           feature("g") + feature("h") + feature("k") + requires_feature("g", "k") + fx.requirement("g", "p", "f"));
    fx.add("r", "1.0.0", feature("f") + fx.requirement("f", "q", "h"));
    fx.scan();
    ModPackageManager& m = fx.m;
    // The fields are enabled, enabled_set, values and resources. The feature has no default, so it
    // needs an explicit switch for its requirement on q/h to count.
    m.selections["r"].features["f"] = {true, true, {}, {}};
    m.selections["r"].version = "1.0.0";

    std::vector<ModImplicitFeature> implicit;
    std::vector<ModDiagnostic> diagnostics;
    std::vector<std::string> errors;
    const auto result = m.effective_selections(&implicit, &diagnostics, &errors);
    EXPECT_TRUE(m.selections.count("q") == 0) << "stored choices never change";

    const ModSelection& q = result.at("q");
    // Only the features are switched on in the result; the package keeps no pinned version and its
    // own switch stays off.
    EXPECT_EQ(q.version, "");
    EXPECT_FALSE(q.enabled);
    for (const char* f : {"g", "h", "k"}) {
        ASSERT_TRUE(q.features.count(f)) << f;
        EXPECT_TRUE(q.features.at(f).enabled && q.features.at(f).enabled_set) << f;
    }
    // k is on as well but is not reported, because it came from g's requirement inside q and not
    // from another package.
    ASSERT_EQ(implicit.size(), 2u);
    EXPECT_EQ(implicit[0].package + implicit[0].feature + implicit[0].required_by_package + implicit[0].required_by_feature,
              "qgpf");
    // h is credited to r/f, since p/f's own requirements on h either fail or do not apply.
    EXPECT_EQ(implicit[1].package + implicit[1].feature + implicit[1].required_by_package + implicit[1].required_by_feature,
              "qhrf");
    // The order follows p's manifest, and a failed requirement does not stop the later ones from
    // being checked.
    const std::vector<std::string> want = {
        "p/f requires missing/g, but package missing is not in this build's mod catalog",
        "p/f requires q/h, but q 1.0.0 does not satisfy >=2.0.0",
        "p/f requires q/nope, but q 1.0.0 has no feature nope",
    };
    EXPECT_EQ(errors, want);
    ASSERT_EQ(diagnostics.size(), want.size());
    EXPECT_EQ(diagnostics[0].key, "requirement:missing/g");
    EXPECT_EQ(diagnostics[0].package + diagnostics[0].feature + diagnostics[0].related_package +
                  diagnostics[0].related_feature,
              "pfmissingg");

    EXPECT_TRUE(m.feature_implicitly_enabled("q", "g"));
    EXPECT_FALSE(m.feature_implicitly_enabled("p", "f")) << "on by its default, not implicitly";

    // a chosen version that is not installed
    m.selections["q"].version = "5.0.0";
    // Emptied so that front() can only be a message from the next call, which also shows that the
    // other two outputs may be null.
    errors.clear();
    m.effective_selections(nullptr, nullptr, &errors);
    EXPECT_EQ(errors.front(), "p/f requires q/g, but the selected version of q is not installed");
}

TEST(ModSelection, ResourcePaths)
{
    Fixture fx;
    // Four cases: a file that exists, the same file declared as a directory, no default at all,
    // and a default that is a link leading out of the version folder.
    const std::string res = "[[resource]]\nfeature = \"f\"\nid = \"tex\"\nlabel = \"T\"\ndefault = \"d.bin\"\n"
                            "[[resource]]\nfeature = \"f\"\nid = \"dir\"\nlabel = \"D\"\nformat = \"directory\"\n"
                            "default = \"d.bin\"\n"
                            "[[resource]]\nfeature = \"f\"\nid = \"bare\"\nlabel = \"B\"\n"
                            "[[resource]]\nfeature = \"f\"\nid = \"link\"\nlabel = \"L\"\ndefault = \"out.bin\"\n";
    fx.add("p", "1.0.0", feature("f") + res);
    const fs::path folder = fx.dir / "installed" / "p" / "1.0.0";
    modtree::write_text(folder / "d.bin", "x");
    modtree::write_text(fx.dir / "outside.bin", "x");
    std::error_code ec;
    // The error_code overload does not throw where links may not be created; the link check below
    // is skipped in that case.
    fs::create_symlink(fx.dir / "outside.bin", folder / "out.bin", ec);
    fx.scan();
    ModPackageManager& m = fx.m;
    EXPECT_EQ(m.feature_resource_path("p", "f", "tex"), folder / "d.bin");
    EXPECT_EQ(m.feature_resource_path("p", "f", "dir"), fs::path()) << "a file is not a folder";
    EXPECT_EQ(m.feature_resource_path("p", "f", "bare"), fs::path());
    if (!ec) EXPECT_EQ(m.feature_resource_path("p", "f", "link"), fs::path()) << "a link out of the package";

    std::string e;
    ASSERT_TRUE(m.set_generated_feature_resource_default("p", "f", "bare", "generated/textures", &e)) << e;
    // Nothing creates generated/textures, so a generated default is resolved against the mods root
    // without having to exist.
    EXPECT_EQ(m.feature_resource_path("p", "f", "bare"), fs::absolute(fx.dir / "generated/textures"));
    // The spelling is judged, not the result: a/../b would still land inside the root but is
    // refused.
    for (const char* bad : {"a/../b", "./a", "a/"}) {
        EXPECT_FALSE(m.set_generated_feature_resource_default("p", "f", "bare", bad, &e)) << bad;
        EXPECT_EQ(e, "generated resource default must stay relative to mods root") << bad;
    }
    EXPECT_FALSE(m.set_generated_feature_resource_default("p", "f", "bare", fx.dir / "abs", &e));
    EXPECT_EQ(e, "invalid generated resource default");

    EXPECT_FALSE(m.set_feature_resource_path("p", "f", "tex", "", &e));
    EXPECT_EQ(e, "resource path is empty");
    EXPECT_FALSE(m.set_feature_resource_path("p", "f", "dir", folder / "d.bin", &e));
    EXPECT_EQ(e, "selected resource path is not a directory");
    EXPECT_FALSE(m.set_feature_resource_path("p", "f", "tex", fx.dir / "missing.bin", &e));
    EXPECT_EQ(e, "selected resource path is not a file");
    EXPECT_FALSE(m.set_feature_resource_path("p", "legacy", "tex", folder / "d.bin", &e));
    EXPECT_EQ(e, "unknown feature resource");
    // A path the user picks may lie outside the package, unlike a default named by the manifest.
    ASSERT_TRUE(m.set_feature_resource_path("p", "f", "tex", fx.dir / "outside.bin", &e)) << e;
    EXPECT_EQ(m.feature_resource_path("p", "f", "tex"), fx.dir / "outside.bin");

    // a stored path is returned even when its file has gone
    fs::remove(fx.dir / "outside.bin");
    EXPECT_EQ(m.feature_resource_path("p", "f", "tex"), fx.dir / "outside.bin");
    EXPECT_EQ(m.feature_resource_path("p", "legacy", "tex"), fs::path());
}

TEST(ModRemoval, RefusalsAndRemoval)
{
    Fixture fx;
    // Placed by hand because add() writes under installed, and this package has to count as
    // shipped.
    put(fx.dir.path(), "bundled", "b", "1.0.0", manifest("b", "1.0.0", feature("f")));
    fx.add("lib", "1.0.0", feature("f"));
    fx.add("lib", "2.0.0", feature("f"));
    // user is active through the default of u and has two package dependencies: gone, which is not
    // installed, and lib from 2.0.0 up.
    fx.add("user", "1.0.0", feature("u", "default_enabled = true\n") + "[[dependency]]\nid = \"gone\"\nversion = \"*\"\n" +
                                "[[dependency]]\nid = \"lib\"\nversion = \">=2.0.0\"\n");
    fx.add("req", "1.0.0", feature("r", "default_enabled = true\n") + fx.requirement("r", "x", "g"));
    fx.add("x", "1.0.0", feature("g"));
    fx.scan();
    ModPackageManager& m = fx.m;
    const fs::path installed = fx.dir / "installed";
    std::string e;
    const auto refused = [&](const std::string& id, const std::string& v) {
        // Cleared first, so that a refusal without a message cannot pass on the previous one's
        // text.
        e.clear();
        EXPECT_FALSE(m.remove_version(id, v, &e)) << id << "@" << v;
        return e;
    };
    EXPECT_EQ(refused("b", "1.0.0"), "cannot remove a bundled package; it ships with the game");
    // The dependency check comes before the installed check: gone is absent, yet "*" matches 1.0.0
    // and user is named. lib 0.5.0 below falls outside >=2.0.0, so it gets as far as the not
    // installed answer.
    EXPECT_EQ(refused("gone", "1.0.0"), "cannot remove a version required by user");
    EXPECT_EQ(refused("lib", "2.0.0"), "cannot remove a version required by user");
    // A feature requirement names package and feature, where a [[dependency]] names only the
    // package.
    EXPECT_EQ(refused("x", "1.0.0"), "cannot remove a version required by req/r");
    EXPECT_EQ(refused("user", "1.0.0"), "cannot remove an active package version");
    EXPECT_EQ(refused("lib", "0.5.0"), "package version is not installed");

    // 1.0.0 can go because it does not satisfy user's range and is not the designated version of
    // lib.
    ASSERT_TRUE(m.remove_version("lib", "1.0.0", &e)) << e;
    EXPECT_FALSE(fs::exists(installed / "lib" / "1.0.0"));
    EXPECT_TRUE(fs::exists(installed / "lib" / "2.0.0"));
    EXPECT_EQ(m.catalog["lib"].size(), 1u);

    // the last version takes the id along; the choice stays, dormant
    m.selections["user"].features["u"] = {false, true, {}, {}};
    m.selections["user"].version = "1.0.0";
    ASSERT_TRUE(m.remove_version("user", "1.0.0", &e)) << e;
    EXPECT_EQ(m.catalog.count("user"), 0u);
    EXPECT_EQ(m.dormant_selections(), std::vector<std::string>{"user"});
    EXPECT_EQ(m.selections["user"].version, "1.0.0");
}

#ifndef _WIN32
// A record whose folder became a link must not lead the deletion outside.
TEST(ModRemoval, LinkedFolderIsNotFollowed)
{
    Fixture fx;
    fx.add("p", "1.0.0", feature("f"));
    fx.scan();
    const fs::path version = fx.dir / "installed" / "p" / "1.0.0";
    modtree::write_text(fx.dir / "keep" / "precious.txt", "x");
    // The swap happens after the scan, so the catalog still lists the version. f is off by
    // default, so the active-version refusal does not get in first.
    fs::remove_all(version);
    fs::create_directory_symlink(fx.dir / "keep", version);
    std::string e;
    EXPECT_FALSE(fx.m.remove_version("p", "1.0.0", &e));
    EXPECT_EQ(e.rfind("cannot remove package version: ", 0), 0u) << e;
    EXPECT_TRUE(fs::exists(fx.dir / "keep" / "precious.txt"));
    // The record stays when the deletion is refused, so catalog and disk do not drift apart.
    EXPECT_EQ(fx.m.catalog.count("p"), 1u);
}
#endif
