// The launcher's mod provider over a fixture mods tree: the fixed rows its
// getters fill (texts cut on bytes, links capped, catalogue orders, what is
// removable and what is hidden), its change slots with their error text,
// and the round trip a player makes: install a package archive, select it,
// enable its CRT feature, commit for a disc, and find the request in the
// host's record when the session activates the plan.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "deduzo_launcher_c.h"
#include "host/startup/host_mod_wiring.h"
#include "host/video/video_neighbours.h"
#include "mod_tree.h"
#include "mods/mod_activation.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime_state.h"
#include "mods/mods_install.h"
#include "psx_host_enh.h"
#include "psx_mod_options.h"
#include "support/temp_dir.h"
#include "zip_writer.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;

namespace {

// The table is fetched again for each call, so a test sees values stored when it is handed out,
// such as hide_hidden_features. Its slots work on the process-wide mod runtime that
// ProviderFixture points at a fixture tree. The first argument is the context, null here because
// the table's own context is null.
const DeduzoLauncherCModProvider& P() { return *mod_runtime_launcher_provider(); }

// Names and addresses count from 0, so links(9) yields l0 to l8, one more than a row can hold.
std::string links(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "[[author_link]]\nname = \"l" + std::to_string(i) + "\"\nurl = \"https://x/" + std::to_string(i) +
               "\"\n";
    return out;
}

// Three packages cover the differences the getters must show: alpha with two versions and a
// feature on by default, beta with a hidden feature and a hidden resource, and gamma as a bundled
// package with an overlong name. The runtime is shared by the process, so only one fixture may be
// alive at a time.
struct ProviderFixture {
    psxtest::TempDir dir{"mr-provider"};
    fs::path root;

    ProviderFixture()
    {
        root = dir.path() / "mods";
        const std::string long_name(200, 'n');
        // The order of the features matters, as tests address them by a flat index: shown comes
        // before secret. Only secret has an author of its own, so shown has to fall back to the
        // package's.
        modtree::put(root, "installed", "beta", "1.0.0",
                     modtree::manifest("beta", "1.0.0",
                                       modtree::feature("shown") +
                                           modtree::feature("secret", "hidden = true\nauthor = \"Someone\"\n") +
                                           "[[resource]]\nfeature = \"shown\"\nid = \"img\"\nlabel = \"Image\"\n"
                                           "format = \"folder\"\n"
                                           "[[resource]]\nfeature = \"shown\"\nid = \"inner\"\nlabel = \"I\"\n"
                                           "hidden = true\n",
                                       "author = \"Beta Author\"\n" + links(9)));
        // 1.9.0 and 1.10.0 are chosen because comparing them as text and as versions gives
        // opposite orders.
        for (const char* v : {"1.9.0", "1.10.0"})
            modtree::put(root, "installed", "alpha", v,
                         modtree::manifest("alpha", v, modtree::feature("main", "default_enabled = true\n"),
                                           "author = \"A\"\n"));
        modtree::put(root, "bundled", "gamma", "1.0.0",
                     "format_version = 11\nid = \"gamma\"\nversion = \"1.0.0\"\nname = \"" + long_name +
                         "\"\n[[target]]\ngame_id = \"*\"\n" + modtree::feature("g"));
        std::string error;
        // Runs last, when the whole tree is on disk, because later calls work on what was found
        // there.
        EXPECT_TRUE(mod_runtime_initialize(root, "KLVN-00001", 0, {}, &error)) << error;
    }
    ~ProviderFixture()
    {
        std::string ignored;
        // The runtime is started again with an empty root before the members are destroyed, since
        // the temporary folder goes away right after this body. The result is ignored: there is
        // nothing to report at this point.
        mod_runtime_initialize({}, "", 0, {}, &ignored);
    }
};

TEST(ModProvider, TheTableHoldsItsSlotsAndOnlyThem)
{
    const DeduzoLauncherCModProvider& p = P();
    EXPECT_EQ(p.context, nullptr);
    EXPECT_NE(p.feature_set_quick, nullptr) << "stored when the table is handed out";
    EXPECT_NE(p.commit_netplay, nullptr);
    // These slots are null, so a caller has to check a slot before calling through it.
    EXPECT_EQ(p.warning_count, nullptr);
    EXPECT_EQ(p.prepare, nullptr);
    EXPECT_EQ(p.revision, nullptr);
    EXPECT_EQ(p.package_extension, nullptr);
    EXPECT_EQ(p.async_commit, 0u);
    // The flag belongs to the runtime and not to a fixture, so it is switched back to false for
    // the tests that follow.
    mod_runtime_set_hide_hidden_features(true);
    EXPECT_EQ(P().hide_hidden_features, 1u);
    mod_runtime_set_hide_hidden_features(false);
    EXPECT_EQ(P().hide_hidden_features, 0u);
}

TEST(ModProvider, PackageAndVersionRowsFollowTheCatalogueOrders)
{
    ProviderFixture f;
    // Alpha counts once although two of its versions are installed.
    ASSERT_EQ(P().package_count(nullptr), 3);
    DeduzoLauncherCModPackage pkg;
    // The pattern makes any write visible. It serves two checks: the failed gets must leave each
    // byte as it was, and the successful one must clear the reserved bytes.
    std::memset(&pkg, 0x5a, sizeof pkg);
    const DeduzoLauncherCModPackage untouched = pkg;
    // Both ends are tried: below zero, and 3, which equals the count and is one past the last
    // index.
    EXPECT_EQ(P().package_get(nullptr, -1, &pkg), 0);
    EXPECT_EQ(P().package_get(nullptr, 3, &pkg), 0);
    EXPECT_EQ(std::memcmp(&pkg, &untouched, sizeof pkg), 0) << "a failed get leaves the row alone";

    ASSERT_EQ(P().package_get(nullptr, 0, &pkg), 1);
    EXPECT_STREQ(pkg.id, "alpha");
    EXPECT_STREQ(pkg.version, "1.10.0") << "the highest version when none is selected";
    EXPECT_EQ(pkg.enabled, 1u);
    EXPECT_EQ(pkg.removable, 0u) << "its feature is on";
    EXPECT_EQ(pkg.reserved[0], 0) << "the row is cleared first";

    DeduzoLauncherCModVersion v;
    ASSERT_EQ(P().version_count(nullptr, "alpha"), 2);
    ASSERT_EQ(P().version_get(nullptr, "alpha", 0, &v), 1);
    // At the third character '1' sorts before '9', so 1.10.0 comes first in ascending byte order.
    // Ascending version order would put 1.9.0 first.
    EXPECT_STREQ(v.version, "1.10.0") << "byte order, not semantic order";
    EXPECT_EQ(v.selected, 1u);
    EXPECT_EQ(v.removable, 0u);
    ASSERT_EQ(P().version_get(nullptr, "alpha", 1, &v), 1);
    EXPECT_STREQ(v.version, "1.9.0");
    EXPECT_EQ(v.removable, 1u) << "not the selected one";
    EXPECT_EQ(P().version_get(nullptr, "alpha", 2, &v), 0);
    // An unknown package yields a count of 0, so a loop over its versions simply does nothing.
    EXPECT_EQ(P().version_count(nullptr, "nope"), 0);

    ASSERT_EQ(P().package_get(nullptr, 1, &pkg), 1);
    EXPECT_STREQ(pkg.id, "beta");
    // Nine links were written and the row holds 8, so the last one kept is l7 and l8 is dropped.
    EXPECT_EQ(pkg.link_count, 8);
    EXPECT_STREQ(pkg.links[7].label, "l7");
    EXPECT_STREQ(pkg.links[7].url, "https://x/7");
    // Beta is installed and none of its features is on, unlike alpha above.
    EXPECT_EQ(pkg.removable, 1u);

    ASSERT_EQ(P().package_get(nullptr, 2, &pkg), 1);
    EXPECT_EQ(std::string(pkg.name), std::string(127, 'n')) << "200 bytes cut to the field's 128 with a NUL";
    EXPECT_EQ(pkg.removable, 0u) << "a bundled package is never removable";
    // The rule for bundled packages holds in the version row as well as in the package row.
    ASSERT_EQ(P().version_get(nullptr, "gamma", 0, &v), 1);
    EXPECT_EQ(v.removable, 0u);
}

TEST(ModProvider, FeatureAndResourceRowsCountHiddenFeaturesButNotHiddenResources)
{
    ProviderFixture f;
    ASSERT_EQ(P().feature_count(nullptr), 4); // alpha/main, beta/shown, beta/secret, gamma/g
    DeduzoLauncherCModFeature feat;
    // The index runs across all packages, so with four features 4 is the first one out of range.
    EXPECT_EQ(P().feature_get(nullptr, 4, &feat), 0);
    ASSERT_EQ(P().feature_get(nullptr, 1, &feat), 1);
    EXPECT_STREQ(feat.id, "shown");
    EXPECT_STREQ(feat.author, "Beta Author") << "the package's author for a feature without one";
    // The cap of 8 holds for the feature row too.
    EXPECT_EQ(feat.link_count, 8);
    EXPECT_EQ(feat.hidden, 0u);
    ASSERT_EQ(P().feature_get(nullptr, 2, &feat), 1);
    EXPECT_STREQ(feat.id, "secret");
    EXPECT_STREQ(feat.author, "Someone");
    // A hidden feature still has an index and a row. It is marked here, and leaving it off the
    // screen is up to the reader of the row.
    EXPECT_EQ(feat.hidden, 1u);

    // Of the two resources declared for shown, "inner" is hidden and has no index at all, so index
    // 1 already fails.
    ASSERT_EQ(P().feature_resource_count(nullptr, "beta", "shown"), 1);
    DeduzoLauncherCModResource res;
    EXPECT_EQ(P().feature_resource_get(nullptr, "beta", "shown", 1, &res), 0);
    ASSERT_EQ(P().feature_resource_get(nullptr, "beta", "shown", 0, &res), 1);
    EXPECT_STREQ(res.id, "img");
    EXPECT_STREQ(res.status, "Not selected");
    EXPECT_EQ(res.ready, 0u);

    const fs::path file = f.dir.path() / "a-file";
    // The unnamed stream is closed at the end of the statement, so the file exists before its path
    // is offered.
    std::ofstream(file) << "x";
    ASSERT_EQ(P().feature_resource_set_path(nullptr, "beta", "shown", "img", file.string().c_str()), 0)
        << "a folder resource refuses a file";
    EXPECT_STREQ(P().error(nullptr), "selected resource path is not a directory");
    ASSERT_EQ(P().feature_resource_set_path(nullptr, "beta", "shown", "img", f.dir.path().string().c_str()), 1);
    // A successful change clears the text left by the failure before it.
    EXPECT_STREQ(P().error(nullptr), "");
    // The row is a copy made by the getter, so it has to be fetched again to see the new path.
    ASSERT_EQ(P().feature_resource_get(nullptr, "beta", "shown", 0, &res), 1);
    EXPECT_STREQ(res.status, "Selected");
    EXPECT_EQ(res.ready, 1u);
    EXPECT_STREQ(res.path, f.dir.path().string().c_str());
}

TEST(ModProvider, ADiagnosticReportsTheOtherPartyAsSeenFromTheAskedFeature)
{
    ProviderFixture f;
    // The diagnostic is built by hand, so the getters can be checked without packages that really
    // clash. The 200-byte key is there to exceed the title field.
    ModDiagnostic d;
    d.message = "alpha/main clashes with beta/shown";
    d.key = std::string(200, 'k');
    d.package = "alpha";
    d.feature = "main";
    d.related_package = "beta";
    d.related_feature = "shown";
    // Replaces the whole list, which leaves exactly one diagnostic for the counts below.
    mod_runtime_state().preview.diagnostics = {d};

    // The same diagnostic is asked for from either side. Alpha must see beta as the other party
    // and beta must see alpha, although the stored record names alpha first.
    struct Case {
        const char* package;
        const char* feature;
        const char* other_package;
        const char* other_feature;
    } cases[] = {{"alpha", "main", "beta", "shown"}, {"beta", "shown", "alpha", "main"}};
    for (const Case& c : cases) {
        ASSERT_EQ(P().diagnostic_count(nullptr, c.package, c.feature), 1) << c.package;
        DeduzoLauncherCModDiagnostic out;
        ASSERT_EQ(P().diagnostic_get(nullptr, c.package, c.feature, 0, &out), 1);
        // No severity was set above, so 2 is what the default one becomes in the row.
        EXPECT_EQ(out.severity, 2);
        EXPECT_STREQ(out.other_package, c.other_package);
        EXPECT_STREQ(out.other_feature, c.other_feature);
        // The key becomes the title, cut to 191 bytes plus the closing NUL, while the message goes
        // into the text.
        EXPECT_EQ(std::string(out.title), std::string(191, 'k'));
        EXPECT_STREQ(out.text, d.message.c_str());
        EXPECT_EQ(P().diagnostic_get(nullptr, c.package, c.feature, 1, &out), 0);
    }
    // A feature that is neither side of the clash gets no diagnostic, even though its package is
    // involved.
    EXPECT_EQ(P().diagnostic_count(nullptr, "beta", "secret"), 0);
    DeduzoLauncherCModFeature feat;
    ASSERT_EQ(P().feature_get(nullptr, 1, &feat), 1);
    // The feature row repeats the message as its blocked note, for the related side too: shown is
    // the second party in the record.
    EXPECT_EQ(feat.has_blocked_note, 1u);
    EXPECT_STREQ(feat.blocked_note, d.message.c_str());
    ASSERT_EQ(P().feature_get(nullptr, 2, &feat), 1);
    EXPECT_EQ(feat.has_blocked_note, 0u);
}

TEST(ModProvider, ChangesReportTheirTextAndAQuickToggleLeavesIt)
{
    ProviderFixture f;
    // Nothing was selected by hand, yet 1.10.0 counts as active, being the version in effect with
    // its feature on.
    EXPECT_EQ(P().remove(nullptr, "alpha", "1.10.0"), 0);
    EXPECT_STREQ(P().error(nullptr), "cannot remove an active package version");
    EXPECT_EQ(P().select(nullptr, "alpha", "2.0.0"), 0);
    EXPECT_STREQ(P().error(nullptr), "package version is not installed");
    EXPECT_EQ(P().enable(nullptr, "beta", 1), 0) << "a package with features is enabled per feature";
    // Copied into a string so that it can be compared after further calls, whatever the provider
    // does with its own buffer.
    const std::string failure = P().error(nullptr);
    EXPECT_FALSE(failure.empty());
    // The quick toggle succeeds without touching the error text, whereas the successful select
    // further down clears it.
    EXPECT_EQ(P().feature_set_quick(nullptr, "beta", "shown", 1), 1);
    EXPECT_EQ(P().error(nullptr), failure);
    EXPECT_TRUE(mod_runtime_state().manager.quick_visible("beta", "shown"));
    EXPECT_EQ(P().select(nullptr, "alpha", "1.9.0"), 1);
    EXPECT_STREQ(P().error(nullptr), "");
    EXPECT_EQ(P().remove(nullptr, "alpha", "1.10.0"), 1) << "no longer the selected version";
    // Removal deletes the version's folder on disk and does not stop at the catalogue.
    EXPECT_FALSE(fs::exists(f.root / "installed" / "alpha" / "1.10.0"));
    // A null package id is refused with 0.
    EXPECT_EQ(P().remove(nullptr, nullptr, "1.0.0"), 0);
}

// The CRT package as the mods root would carry it.
std::string crt_manifest()
{
    // The order of the pieces matters, because in TOML an option.choice table belongs to the
    // option table before it. Trinitron is therefore choice 1 of screen_model. The plugin table
    // ties the feature to psx.crt-filter, and no strength option is declared, so its default can
    // be checked later.
    return modtree::manifest(
        "psx.enhancement.crt-filter", "1.0.0",
        modtree::feature("crt-filter") +
            "[[option]]\nfeature = \"crt-filter\"\nid = \"screen_model\"\nlabel = \"Screen\"\ntype = \"choice\"\n"
            "default = \"crt\"\n[[option.choice]]\nvalue = \"crt\"\nlabel = \"CRT\"\n"
            "[[option.choice]]\nvalue = \"trinitron\"\nlabel = \"Trinitron\"\n"
            "[[option]]\nfeature = \"crt-filter\"\nid = \"scanlines\"\nlabel = \"Scanlines\"\ntype = \"choice\"\n"
            "default = \"on\"\n[[option.choice]]\nvalue = \"on\"\nlabel = \"On\"\n"
            "[[option.choice]]\nvalue = \"off\"\nlabel = \"Off\"\n"
            "[[plugin]]\nfeature = \"crt-filter\"\nid = \"psx.crt-filter\"\n");
}

// Produces 30 raw sectors of 2352 bytes, 70560 bytes in total, with sector headers and no content,
// to serve as the disc for the commit.
void write_raw_image(const fs::path& image)
{
    std::vector<char> bytes(size_t(30) * 2352, 0);
    for (uint32_t lba = 0; lba < 30; ++lba) {
        char* s = bytes.data() + size_t(lba) * 2352;
        // Bytes 1 to 10 become 0xFF while 0 and 11 stay zero, which is the 12-byte sync pattern of
        // a raw CD sector. Byte 15 is the mode, here 2, and the address bytes in between stay zero
        // in each sector.
        std::memset(s + 1, 0xFF, 10);
        s[15] = 2;
    }
    std::ofstream(image, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(ModProvider, AnInstalledCrtPackageReachesTheHostsRequestsWhenTheSessionActivates)
{
    ProviderFixture f;
    // Registration comes before the package is installed and activated, so that the plug-in its
    // manifest names can be found.
    mods_install(); // the built-in plug-ins and the resolver
    host_mod_rows_install();
    const fs::path archive = f.dir.path() / "crt.vudivo";
    // Written in binary mode, because a text stream could change bytes of the archive on Windows.
    std::ofstream(archive, std::ios::binary) << ziptest::zip({{"manifest.toml", crt_manifest()}});
    const fs::path image = f.dir.path() / "disc.bin";
    write_raw_image(image);
    const char* pkg = "psx.enhancement.crt-filter";

    ASSERT_EQ(P().install(nullptr, archive.string().c_str()), 1) << P().error(nullptr);
    EXPECT_EQ(P().install(nullptr, archive.string().c_str()), 0);
    EXPECT_STREQ(P().error(nullptr), "package version is already installed");
    // The steps build on each other: the version is installed, then selected, then its feature is
    // switched on, and only after that is an option set. An ASSERT guards each one, since the
    // later checks would mean nothing if it failed.
    ASSERT_EQ(P().select(nullptr, pkg, "1.0.0"), 1) << P().error(nullptr);
    ASSERT_EQ(P().feature_enable(nullptr, pkg, "crt-filter", 1), 1) << P().error(nullptr);
    // "plasma" is not among the declared choices, so it is refused, and the value set next is the
    // one that counts.
    EXPECT_EQ(P().feature_set_option(nullptr, pkg, "crt-filter", "screen_model", "plasma"), 0);
    ASSERT_EQ(P().feature_set_option(nullptr, pkg, "crt-filter", "screen_model", "trinitron"), 1);
    DeduzoLauncherCModOption opt;
    ASSERT_EQ(P().feature_option_get(nullptr, pkg, "crt-filter", 0, &opt), 1);
    // The option row shows the chosen value and not the manifest's default, "crt".
    EXPECT_STREQ(opt.value, "trinitron");
    EXPECT_EQ(opt.kind, 1);
    EXPECT_EQ(opt.choice_count, 2);
    DeduzoLauncherCModChoice choice;
    ASSERT_EQ(P().feature_choice_get(nullptr, pkg, "crt-filter", "screen_model", 1, &choice), 1);
    EXPECT_STREQ(choice.label, "Trinitron");

    ASSERT_EQ(P().commit(nullptr, image.string().c_str()), 1) << P().error(nullptr);
    EXPECT_TRUE(fs::exists(f.root / "state.toml")) << "the commit saves the selection";

    // Requests are cleared first, so whatever is read below was put there by this activation.
    psx_host_enh_reset();
    mod_runtime_activate_plugins();
    HostEnhRequests r;
    host_video_neighbours()->enh_requests(&r);
    EXPECT_EQ(r.crt.requested, 1);
    // The host receives numbers instead of the option texts: "trinitron" arrives as 3, and
    // scanlines, left at its default "on", as 1.
    EXPECT_EQ(r.crt.screen, 3);
    EXPECT_EQ(r.crt.scanlines, 1);
    EXPECT_EQ(r.crt.strength, 50) << "no strength option: the default";
    // The package asks for the CRT filter alone, so the image request has to stay unset.
    EXPECT_EQ(r.image.requested, 0);

    // a live change reaches the host only through its applier
    psx_host_enh_set_live_applier(nullptr);
    EXPECT_EQ(psx_mod_set_option_live(pkg, "crt-filter", "scanlines", "off"), 0) << "no applier: rolled back";
    char value[16];
    // Reads the value back after the refused change. It must still be "on", so a failed live
    // change may not leave "off" stored.
    ASSERT_EQ(psx_mod_option_value(pkg, "crt-filter", "scanlines", value, sizeof value), 1);
    EXPECT_STREQ(value, "on");
    // The live applier was set to null above and the host's requests were filled, and both outlive
    // this test. The rows are installed again and the requests cleared before leaving.
    host_mod_rows_install();
    psx_host_enh_reset();
}

} // namespace
