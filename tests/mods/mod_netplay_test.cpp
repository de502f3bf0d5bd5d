// Netplay content negotiation on a fixture mods tree with the real
// resolver: the own-view list, the own-view, direct and lobby commits (a
// synthetic lobby record), what they print, the restores after a failure,
// the end of netplay, the lobby record's checks and the profile commit.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mod_tree.h"
#include "mods/mod_image_digest.h"
#include "mods/mod_netplay.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resolution.h"
#include "mods/mod_runtime_state.h"
#include "mods/psx_netplay_profile.h"
#include "psx_mod_options.h"
#include "deduzo_launcher_c.h"
#include "mods/mod_launcher_provider.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;

namespace {

// Registering an id with a callback is what makes it known to the resolver; a plan that needs an
// unregistered plug-in is invalid. The callback itself has nothing to do in these tests.
void activate() {}

int g_changes;
// Returns 1 to accept the change and counts its calls, so a test can see whether a refused change
// ever reached it.
int accept_change(const char*, const char*)
{
    ++g_changes;
    return 1;
}

// An empty role leaves the netplay key out. That matters to the outcome: a plug-in without a role
// keeps its feature from counting as own view, even beside an input plug-in.
std::string plugin(const std::string& feature, const std::string& id, const std::string& role = "")
{
    return "[[plugin]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\n" +
           (role.empty() ? "" : "netplay = \"" + role + "\"\n");
}

std::string exe_patch(const std::string& feature)
{
    return "[[patch]]\nfeature = \"" + feature +
           "\"\ntarget = \"main_exe\"\naddress = 0x80010000\nexpected = \"10\"\nreplace = \"20\"\n";
}

PsxLobbyMatchCaps g_caps;
// The runtime asks for the lobby record through this function and gets a copy, so a test changes
// what the next commit sees by writing to g_caps. While valid is 0, as SetUp leaves it, there is
// no lobby match.
PsxLobbyMatchCaps caps() { return g_caps; }

void offer(const char* package, const char* version, const char* features)
{
    // Appends at offer_count, so the record must be zeroed before a new set of offers is built.
    // snprintf cuts a text that is too long and ends it with a NUL, so the offers made here are
    // terminated; the malformed ones in the record test are made with memset.
    PsxLobbyModOffer& o = g_caps.offers[g_caps.offer_count++];
    std::snprintf(o.package, sizeof o.package, "%s", package);
    std::snprintf(o.version, sizeof o.version, "%s", version);
    std::snprintf(o.features, sizeof o.features, "%s", features);
}

// view.pkg: hud (a local_view plug-in), pad (an input plug-in beside one
// without a role), patchy (a local_view plug-in and an EXE patch), all on.
// shared.pkg: main (an EXE patch with an option), off.
struct Netplay : ::testing::Test {
    psxtest::TempDir dir{"netplay"};
    fs::path root, image, exe;

    void SetUp() override
    {
        root = dir.path() / "mods";
        modtree::put(root, "installed", "view.pkg", "1.0.0",
                     modtree::manifest("view.pkg", "1.0.0",
                                       modtree::feature("hud", "default_enabled = true\n") +
                                           modtree::feature("pad", "default_enabled = true\n") +
                                           modtree::feature("patchy", "default_enabled = true\n") +
                                           plugin("hud", "t.view", "local_view") + plugin("pad", "t.input", "input") +
                                           plugin("pad", "t.plain") + plugin("patchy", "t.patchview", "local_view") +
                                           exe_patch("patchy")));
        modtree::put(root, "installed", "shared.pkg", "1.0.0",
                     modtree::manifest("shared.pkg", "1.0.0",
                                       modtree::feature("main") + modtree::int_option("main", "level", 1) +
                                           exe_patch("main")));
        for (const char* id : {"t.view", "t.input", "t.plain", "t.patchview", "t.sim", "t.wide"})
            psx_mod_register_activation_plugin(id, activate);
        image = dir.path() / "game.iso";
        // A minimal ISO 9660 image: sectors of 2048 bytes with the volume descriptor in sector 16,
        // at byte 32768. Its first byte is the type, 1 for primary, and the identifier CD001
        // follows at 32769. The other sectors stay blank.
        std::vector<char> bytes(20 * 2048, 0);
        bytes[16 * 2048] = 1;
        std::memcpy(bytes.data() + 16 * 2048 + 1, "CD001", 5);
        std::ofstream(image, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        exe = dir.path() / "GAME.EXE";
        std::ofstream(exe, std::ios::binary) << "PS-X EXE";
        mod_runtime_resolver_install();
        std::string error;
        ASSERT_TRUE(mod_runtime_initialize(root, "GAME-00001", 0x80010000u, exe, &error)) << error;
        std::memset(&g_caps, 0, sizeof g_caps);
        mod_runtime_set_lobby_caps_source(caps);
        mod_netplay_profile_reset_for_tests();
    }
    void TearDown() override
    {
        // The runtime state outlives the fixture while its temporary folder does not, so it is
        // initialized again with empty values. The result does not matter here and the error is
        // dropped.
        std::string ignored;
        mod_runtime_set_lobby_caps_source(nullptr);
        mod_runtime_initialize({}, "", 0, {}, &ignored);
        mod_netplay_profile_reset_for_tests();
    }
    RuntimeMods& rt() { return mod_runtime_state(); }
    // The host's plan: only shared.pkg's main at level 7, on the measured disc.
    std::string host_fingerprint()
    {
        // Works on a copy of the manager, so the runtime's own selection stays as it was. The disc
        // digest is measured from the image rather than taken from rt().disc_sha256, so the result
        // does not depend on a commit having run first.
        ModPackageManager m = rt().manager;
        std::string error, disc;
        for (const char* f : {"hud", "pad", "patchy"})
            EXPECT_TRUE(m.set_feature_enabled("view.pkg", f, false, &error)) << error;
        EXPECT_TRUE(m.set_feature_enabled("shared.pkg", "main", true, &error)) << error;
        EXPECT_TRUE(m.set_feature_option("shared.pkg", "main", "level", "7", &error)) << error;
        EXPECT_TRUE(mod_measured_disc_digest(image, &disc, &error)) << error;
        const ModResolution r = m.resolve(rt().game_id, rt().exe_sha256, disc, false);
        EXPECT_TRUE(r.valid);
        return r.fingerprint;
    }
    // The fingerprint the manager resolves with one feature switched.
    std::string fingerprint_with(const std::string& package, const std::string& feature, bool on,
                                 const std::string& level = "")
    {
        // Also on a copy, but with the runtime's disc digest, so it is called after a commit on
        // the image. An empty level leaves the option at its current value.
        ModPackageManager m = rt().manager;
        std::string error;
        EXPECT_TRUE(m.set_feature_enabled(package, feature, on, &error)) << error;
        if (!level.empty())
            EXPECT_TRUE(m.set_feature_option(package, feature, "level", level, &error)) << error;
        const ModResolution r = m.resolve(rt().game_id, rt().exe_sha256, rt().disc_sha256, false);
        EXPECT_TRUE(r.valid);
        return r.fingerprint;
    }
};

TEST(NetplayViewFeatures, WhichFeaturesKeepTheirOwnView)
{
    using P = ModResolution::Plugin;
    // The plug-ins are filled by position: id, package, feature, then flags, of which the first is
    // local_view, the second input and the fourth host_only. write adds an entry for a/f and
    // derived one for package a. The expected keys are package/feature.
    struct Case {
        const char* what;
        std::vector<P> plugins;
        bool write, derived;
        std::vector<std::string> want;
    } cases[] = {
        {"local_view only", {{"v", "a", "f", true}}, false, false, {"a/f"}},
        {"and a write", {{"v", "a", "f", true}}, true, false, {}},
        {"derived disc of the package", {{"v", "a", "f", true}, {"w", "a", "g", true}}, false, true, {}},
        {"input beside a plain one", {{"i", "a", "f", false, true}, {"p", "a", "f"}}, false, false, {}},
        {"plain then input", {{"p", "a", "f"}, {"i", "a", "f", false, true}}, false, false, {}},
        {"view then host_only", {{"v", "a", "f", true}, {"h", "a", "f", false, false, false, true}}, false, false,
         {"a/f"}},
        {"sorted keys", {{"v", "b", "f", true}, {"v", "a", "z", false, false, true}}, false, false, {"a/z", "b/f"}},
    };
    for (const Case& c : cases) {
        ModResolution r;
        r.plugins = c.plugins;
        if (c.write) {
            r.writes.push_back({});
            r.writes.back().package = "a";
            r.writes.back().feature = "f";
        }
        // A derived disc names a package but no feature, so it rules out both a/f and a/g although
        // their plug-ins are local_view. The write above is tied to a/f.
        if (c.derived) {
            r.derived_discs.push_back({});
            r.derived_discs.back().package = "a";
        }
        EXPECT_EQ(mod_runtime_netplay_view_features(r), c.want) << c.what;
    }
}

TEST_F(Netplay, OwnViewCommitKeepsOnlyOwnViewFeatures)
{
    const auto before = rt().manager.selections;
    testing::internal::CaptureStdout();
    std::string error = "x";
    ASSERT_TRUE(mod_runtime_commit_netplay_view(image, &error));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "");
    EXPECT_NE(out.find("kelvanite: mods cleared for netplay (vanilla session)\n"), std::string::npos);
    EXPECT_NE(out.find("kelvanite: netplay keeps view.pkg/hud for this player's own view only\n"), std::string::npos);
    // pad has an input plug-in, but t.plain beside it has no role, so the feature is not kept.
    // patchy is out as well, because it also patches the EXE.
    EXPECT_EQ(out.find("keeps view.pkg/pad"), std::string::npos);
    EXPECT_TRUE(mod_plugin_context().netplay_own_view);
    ASSERT_TRUE(rt().plan.valid);
    EXPECT_EQ(rt().plan.fingerprint.size(), 64u);
    // the plan of the player's selection with pad and patchy off, on the image file's digest
    ModPackageManager m = rt().manager;
    for (const char* f : {"pad", "patchy"})
        ASSERT_TRUE(m.set_feature_enabled("view.pkg", f, false, &error)) << error;
    EXPECT_EQ(rt().disc_sha256.size(), 64u);
    EXPECT_EQ(rt().plan.fingerprint, m.resolve(rt().game_id, rt().exe_sha256, rt().disc_sha256, false).fingerprint);
    ASSERT_EQ(rt().plan.plugins.size(), 1u);
    EXPECT_EQ(rt().plan.plugins[0].id, "t.view");
    EXPECT_TRUE(mod_runtime_netplay_view_active());
    EXPECT_FALSE(mod_runtime_netplay_input_active());
    EXPECT_EQ(rt().manager.selections.size(), before.size()) << "the player's selection is untouched";
    EXPECT_TRUE(rt().manager.feature_enabled("view.pkg", "pad"));
    // An own-view plan belongs to this player, so it is not set as the session's fingerprint.
    EXPECT_EQ(mod_runtime_session_plan_fp(), "");

    // nothing own-view left: an empty plan, not own view
    ASSERT_TRUE(rt().manager.set_feature_enabled("view.pkg", "hud", false, &error));
    ASSERT_TRUE(mod_runtime_commit_netplay_view(image, &error));
    EXPECT_FALSE(mod_plugin_context().netplay_own_view);
    EXPECT_TRUE(rt().plan.valid);
    EXPECT_TRUE(rt().plan.plugins.empty());
    EXPECT_FALSE(mod_runtime_netplay_view_active());
}

TEST_F(Netplay, DirectCommitSharesThePortableFingerprintAndEndRestores)
{
    std::string error;
    ASSERT_TRUE(rt().manager.set_feature_enabled("shared.pkg", "main", true, &error));
    ASSERT_TRUE(mod_runtime_commit_for_direct_netplay(image, &error)) << error;
    const std::string fp = mod_runtime_session_plan_fp();
    EXPECT_EQ(fp.size(), 64u);
    EXPECT_EQ(fp, rt().plan.fingerprint);
    // main is already on, so this resolves the selection as it stands, with the features of
    // view.pkg still in it. The direct commit filters nothing, unlike the own-view one.
    EXPECT_EQ(fp, fingerprint_with("shared.pkg", "main", true));
    EXPECT_TRUE(mod_runtime_netplay_selection_saved());
    EXPECT_TRUE(mod_runtime_verify_session_plan_fp(&error));

    // the player changes the selection during the session; the end brings the saved one back
    ASSERT_TRUE(rt().manager.set_feature_enabled("view.pkg", "hud", false, &error));
    mod_runtime_end_netplay();
    EXPECT_EQ(mod_runtime_session_plan_fp(), "");
    EXPECT_FALSE(mod_runtime_netplay_selection_saved());
    EXPECT_TRUE(rt().manager.feature_enabled("view.pkg", "hud"));
    EXPECT_TRUE(rt().plan.plugins.empty()) << "the committed plan stays empty";
    // The end resolves the restored selection into preview. That selection is the one committed
    // above, so the fingerprint is the same even though hud was switched off in between.
    EXPECT_EQ(rt().preview.fingerprint, fp);

    // without a saved selection the end changes nothing
    const std::string committed = rt().plan.fingerprint;
    mod_runtime_end_netplay();
    EXPECT_EQ(rt().plan.fingerprint, committed);
}

TEST_F(Netplay, DirectCommitThatFailsRestoresSelectionAndFingerprint)
{
    // a plug-in nobody registered makes the plan invalid
    modtree::put(root, "installed", "broken.pkg", "1.0.0",
                 modtree::manifest("broken.pkg", "1.0.0",
                                   modtree::feature("main", "default_enabled = true\n") + plugin("main", "t.nobody")));
    std::string error;
    // The runtime is initialized again so that it finds the package just added to the tree.
    ASSERT_TRUE(mod_runtime_initialize(root, "GAME-00001", 0x80010000u, exe, &error)) << error;
    // A recognisable value from before the commit: the failure must bring it back, not clear it or
    // leave another plan's fingerprint.
    mod_runtime_set_session_plan_fp(std::string(64, 'd'));
    EXPECT_FALSE(mod_runtime_commit_for_direct_netplay(image, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(mod_runtime_session_plan_fp(), std::string(64, 'd'));
    EXPECT_FALSE(mod_runtime_netplay_selection_saved());
}

TEST_F(Netplay, LobbyCommitAdoptsTheHostsOffer)
{
    g_caps.valid = 1;
    const std::string host = host_fingerprint();
    std::snprintf(g_caps.fingerprint, sizeof g_caps.fingerprint, "%s", host.c_str());
    // The text is feature=option~value, so this turns main on with level 7. The commit applies it
    // to the local selection, resolves the result and accepts it because the fingerprint equals
    // the host's.
    offer("shared.pkg", "1.0.0", "main=level~7");
    std::string error;
    ASSERT_TRUE(mod_runtime_commit_for_netplay(image, &error)) << error;
    EXPECT_EQ(rt().plan.fingerprint, host);
    EXPECT_EQ(mod_runtime_session_plan_fp(), host);
    EXPECT_EQ(rt().manager.feature_option_value("shared.pkg", "main", "level"), "7");
    EXPECT_FALSE(rt().manager.feature_enabled("view.pkg", "hud")) << "a package not offered is switched off";

    // a second commit keeps the selection saved by the first
    ASSERT_TRUE(mod_runtime_commit_for_netplay(image, &error)) << error;
    // Had the second commit saved again, it would have stored the host's choice, and the end would
    // leave hud off and level at 7. Instead the player's own state returns: hud on, main off,
    // level 1.
    mod_runtime_end_netplay();
    EXPECT_TRUE(rt().manager.feature_enabled("view.pkg", "hud"));
    EXPECT_FALSE(rt().manager.feature_enabled("shared.pkg", "main"));
    EXPECT_EQ(rt().manager.feature_option_value("shared.pkg", "main", "level"), "1");
}

TEST_F(Netplay, LobbyCommitRefusalsRestoreTheSelection)
{
    // Needed for the "another plan" message, which shows the first 16 digits of both fingerprints.
    // That case's offer is valid and resolves to this very plan, so the comparison is what refuses
    // it. The "ab" cases with a listed error are refused over the offer itself, before their
    // fingerprint matters.
    const std::string here = host_fingerprint();
    struct Case {
        const char* what;
        const char* fingerprint;
        const char* package;
        const char* version;
        const char* features;
        std::string error;
    } cases[] = {
        {"no fingerprint", "", "shared.pkg", "1.0.0", "main", "Netplay mod plan is missing its fingerprint."},
        {"version", "ab", "shared.pkg", "2.0.0", "main", ""},
        {"unknown feature", "ab", "shared.pkg", "1.0.0", "main,nope", "shared.pkg: unknown netplay feature nope"},
        {"not installed", "ab", "other.pkg", "", "", "other.pkg is not installed"},
        {"another plan", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "shared.pkg", "1.0.0",
         "main=level~7",
         "this machine resolves the session's mods differently from the host (host 0123456789abcdef, here " +
             here.substr(0, 16) + ")"},
        {"malformed option", "ab", "shared.pkg", "1.0.0", "main=level7",
         "shared.pkg/main: malformed option in netplay mod plan"},
    };
    for (const Case& c : cases) {
        // offer() appends, so the record is cleared for each case. The session fingerprint is
        // emptied too, so an empty value afterwards means that the refused commit left none
        // behind.
        std::memset(&g_caps, 0, sizeof g_caps);
        g_caps.valid = 1;
        std::snprintf(g_caps.fingerprint, sizeof g_caps.fingerprint, "%s", c.fingerprint);
        offer(c.package, c.version, c.features);
        mod_runtime_set_session_plan_fp("");
        std::string error;
        EXPECT_FALSE(mod_runtime_commit_for_netplay(image, &error)) << c.what;
        if (!c.error.empty())
            EXPECT_EQ(error, c.error) << c.what;
        else
            EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(mod_runtime_session_plan_fp(), "") << c.what;
        EXPECT_TRUE(rt().manager.feature_enabled("view.pkg", "hud")) << c.what;
        EXPECT_FALSE(rt().manager.feature_enabled("shared.pkg", "main")) << c.what;
        EXPECT_FALSE(mod_runtime_netplay_selection_saved()) << c.what;
    }
}

// A netplay start-up's commit makes the session live for the mod runtime
// until its end: a live option change is then refused (-1, nothing run or
// stored) unless its feature is host-only.
TEST_F(Netplay, LiveOptionChangesDuringANetplaySessionKeepToHostOnlyFeatures)
{
    // look and host differ in the role of their plug-in, local_view against host_only. Both have a
    // level option with default 1 and use the same callbacks, so the different answers below come
    // from the role.
    modtree::put(root, "installed", "opt.pkg", "1.0.0",
                 modtree::manifest("opt.pkg", "1.0.0",
                                   modtree::feature("look", "default_enabled = true\n") +
                                       modtree::int_option("look", "level", 1) +
                                       modtree::feature("host", "default_enabled = true\n") +
                                       modtree::int_option("host", "level", 1) + plugin("look", "t.look", "local_view") +
                                       plugin("host", "t.host", "host_only")));
    for (const char* id : {"t.look", "t.host"}) {
        psx_mod_register_activation_plugin(id, activate);
        psx_mod_register_option_changed_plugin(id, accept_change);
    }
    std::string error;
    ASSERT_TRUE(mod_runtime_initialize(root, "GAME-00001", 0x80010000u, exe, &error)) << error;
    ASSERT_TRUE(mod_runtime_feature_host_only("opt.pkg", "host"));
    EXPECT_FALSE(mod_runtime_netplay_session_active());

    testing::internal::CaptureStdout();
    mod_runtime_set_netplay_content_negotiation(false);
    ASSERT_TRUE(mod_runtime_commit_netplay_session(image, 0, 0, &error)) << error;
    const std::string out = testing::internal::GetCapturedStdout();
    // look must be kept by the session; otherwise the refusal below could be due to a feature that
    // is not in the plan.
    ASSERT_NE(out.find("keeps opt.pkg/look"), std::string::npos) << out;
    ASSERT_TRUE(mod_runtime_netplay_session_active());

    g_changes = 0;
    char value[16] = {};
    EXPECT_EQ(psx_mod_set_option_live("opt.pkg", "look", "level", "5"), -1);
    EXPECT_EQ(g_changes, 0) << "no callback runs";
    ASSERT_EQ(psx_mod_option_value("opt.pkg", "look", "level", value, sizeof value), 1);
    EXPECT_STREQ(value, "1") << "nothing stored";
    EXPECT_EQ(psx_mod_set_option_live("opt.pkg", "host", "level", "5"), 1) << "host-only features stay live";
    EXPECT_EQ(g_changes, 1);

    // the session's end lifts the refusal
    mod_runtime_end_netplay();
    EXPECT_FALSE(mod_runtime_netplay_session_active());
    EXPECT_EQ(psx_mod_set_option_live("opt.pkg", "look", "level", "5"), 1);
    EXPECT_EQ(g_changes, 2);
}

// The launcher's netplay slot: a vanilla session with negotiation off, the
// direct commit with it on (no lobby match), and a refusal's text in the
// table's error slot.
TEST_F(Netplay, LauncherNetplayCommitMakesTheSessionsChoice)
{
    const DeduzoLauncherCModProvider* p = mod_runtime_launcher_provider();
    ASSERT_NE(p, nullptr);
    std::string error;
    ASSERT_TRUE(rt().manager.set_feature_enabled("shared.pkg", "main", true, &error));

    testing::internal::CaptureStdout();
    mod_runtime_set_netplay_content_negotiation(false);
    EXPECT_EQ(p->commit_netplay(p->context, image.string().c_str()), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("kelvanite: mods cleared for netplay (vanilla session)\n"), std::string::npos);
    // hud is on and an own-view commit would keep it, so the absence of this line tells the two
    // commits apart.
    EXPECT_EQ(out.find("keeps"), std::string::npos) << "no own-view commit from the launcher";
    EXPECT_TRUE(rt().plan.valid);
    EXPECT_TRUE(rt().plan.plugins.empty());
    EXPECT_TRUE(rt().plan.writes.empty());
    EXPECT_TRUE(mod_runtime_netplay_session_active());
    mod_runtime_end_netplay();

    // g_caps.valid is still 0 from SetUp, so there is no lobby match and the direct commit is
    // taken. The valid record further down sends the same launcher call to the lobby commit.
    mod_runtime_set_netplay_content_negotiation(true);
    EXPECT_EQ(p->commit_netplay(p->context, image.string().c_str()), 1);
    EXPECT_EQ(mod_runtime_session_plan_fp(), fingerprint_with("shared.pkg", "main", true));
    EXPECT_EQ(rt().plan.fingerprint, mod_runtime_session_plan_fp());
    EXPECT_TRUE(mod_runtime_netplay_selection_saved());
    mod_runtime_end_netplay();

    // a host offer the local mods cannot meet
    g_caps.valid = 1;
    std::snprintf(g_caps.fingerprint, sizeof g_caps.fingerprint, "%s", std::string(64, 'e').c_str());
    offer("missing.pkg", "1.0.0", "");
    EXPECT_EQ(p->commit_netplay(p->context, image.string().c_str()), 0);
    EXPECT_STREQ(p->error(p->context), "package version is not installed") << "the manager's message";
    EXPECT_EQ(mod_runtime_session_plan_fp(), "") << "restored";
    // The setting is not part of the fixture and TearDown does not name it, so the test turns it
    // off itself.
    mod_runtime_set_netplay_content_negotiation(false);
}

TEST(LobbyRecord, PeerDataIsBounded)
{
    // Peer texts are fixed arrays, and the reader checks that each offered one ends inside its
    // array. The memset calls leave a field without a NUL. Messages count offers from 1, so the
    // broken offers[1] is reported as offer 2.
    struct Case {
        const char* what;
        void (*bend)(PsxLobbyMatchCaps&);
        bool ok;
        const char* error;
    } cases[] = {
        {"well formed", [](PsxLobbyMatchCaps&) {}, true, ""},
        {"13 offers", [](PsxLobbyMatchCaps& c) { c.offer_count = 13; }, false,
         "Netplay lobby record offers more than 12 packages."},
        {"unterminated fingerprint", [](PsxLobbyMatchCaps& c) { std::memset(c.fingerprint, 'a', 72); }, false,
         "Netplay lobby record has an unterminated fingerprint."},
        {"unterminated feature list", [](PsxLobbyMatchCaps& c) { std::memset(c.offers[1].features, 'f', 392); },
         false, "Netplay lobby offer 2 has an unterminated text."},
        {"invalid id", [](PsxLobbyMatchCaps& c) { std::strcpy(c.offers[0].package, "Bad Id"); }, false,
         "Netplay lobby offer 1 names an invalid package id."},
        {"past the count is not read", [](PsxLobbyMatchCaps& c) { std::memset(c.offers[5].package, 'x', 96); }, true,
         ""},
    };
    for (const Case& c : cases) {
        PsxLobbyMatchCaps caps{};
        caps.valid = 1;
        std::strcpy(caps.fingerprint, "ff");
        caps.offer_count = 2;
        std::strcpy(caps.offers[0].package, "a.b");
        std::strcpy(caps.offers[1].package, "c");
        c.bend(caps);
        ModLobbyMatch m;
        std::string error;
        EXPECT_EQ(mod_lobby_match_read(caps, m, &error), c.ok) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(m.offers.size(), c.ok ? 2u : 0u) << c.what;
    }
    PsxLobbyMatchCaps none{};
    // The text has no terminator, yet the read succeeds: with valid at 0 the fields are not
    // checked. Null is accepted for the error.
    std::memset(none.fingerprint, 'z', sizeof none.fingerprint);
    ModLobbyMatch m;
    EXPECT_TRUE(mod_lobby_match_read(none, m, nullptr)) << "an invalid record is no match";
    EXPECT_FALSE(m.valid);
}

TEST_F(Netplay, ProfileCommitPlansTheProfileItself)
{
    // The registry keeps the address, so the profile is static. aspect_modes 3 is bits 0 and 1, so
    // modes 0 and 1 are allowed and it starts at 0.
    static VUDIvoNetplayProfile p{};
    p.simulation_plugin = "t.sim";
    p.version = "sim-1";
    p.aspect_modes = 3;
    p.renderer_plugin = "t.wide";
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    testing::internal::CaptureStdout();
    std::string error;
    // The size passed in is 4:3, and the renderer plug-in is not part of this plan. hud is on in
    // the selection and still absent: under a profile the plan holds the profile's plug-ins and
    // not those of the packages.
    ASSERT_TRUE(mod_runtime_commit_netplay_session(image, 4, 3, &error)) << error;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("kelvanite: title netplay profile sim-1 (t.sim)\n"),
              std::string::npos);
    // The fingerprint is the profile's version text itself, not a 64-digit hash.
    EXPECT_EQ(rt().plan.fingerprint, "sim-1");
    ASSERT_EQ(rt().plan.plugins.size(), 1u);
    EXPECT_EQ(rt().plan.plugins[0].id, "t.sim");
    EXPECT_EQ(psx_mod_netplay_is_active(), 1);

    // a 16:9 peer: mode 1, the renderer joins
    g_caps.valid = 1;
    g_caps.aspect_width = 1920;
    g_caps.aspect_height = 1080;
    // The size passed in is still 4:3; the 1920 by 1080 in the lobby record is what moves the
    // session to mode 1.
    ASSERT_TRUE(mod_runtime_commit_netplay_session(image, 4, 3, &error)) << error;
    EXPECT_EQ(psx_mod_netplay_aspect(), 1);
    ASSERT_EQ(rt().plan.plugins.size(), 2u);
    EXPECT_EQ(rt().plan.plugins[1].id, "t.wide");

    // an offer of packages is refused and leaves the vanilla session
    g_caps.offer_count = 1;
    std::strcpy(g_caps.offers[0].package, "shared.pkg");
    // The refusal also ends the active state left by the earlier commits and takes the profile's
    // own plug-ins out of the plan.
    EXPECT_FALSE(mod_runtime_commit_netplay(image, &error));
    EXPECT_EQ(error, "Title netplay profile does not accept package mod plans");
    EXPECT_EQ(psx_mod_netplay_is_active(), 0);
    EXPECT_TRUE(rt().plan.plugins.empty());
}

} // namespace
