// The Mods pages over a fake provider: which features list and in which
// order, the search, "Disable all" with its rollback, the prompt chain for
// missing files, removal's selection, the commit before play and the
// preparation job, the author line and its link schemes, the integer
// option's rules; and a headless frame of each page.
#include <stdint.h>
#include <string.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/launcher_launch_commit.h"
#include "launcher/launcher_mod_features_page.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_mod_packages_page.h"
#include "launcher/launcher_mod_pickers.h"
#include "launcher/launcher_mod_prep.h"
#include "launcher/launcher_mod_resources.h"
#include "launcher/launcher_mod_visibility.h"
#include "launcher/launcher_mods_view.h"
#include "launcher/launcher_quick_mods.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher_headless_imgui.h"
#include "launcher_ui_model.h"

namespace {

// State behind the provider's C callbacks. Tests fill the vectors and the answer fields, the
// callbacks read them through g, and calls logs enable, remove and set-path requests in the order
// they arrive, so a test can compare a whole sequence.
struct Fake {
    std::vector<DeduzoLauncherCModFeature> features;
    std::vector<DeduzoLauncherCModPackage> packages;
    std::vector<DeduzoLauncherCModResource> resources;
    std::vector<std::string> calls;
    // -1 never matches, because enable_calls counts up from 0.
    int refuse_enable_call = -1; // the n-th feature_enable call (from 0) fails
    int enable_calls = 0;
    std::string error = "provider says no";
    int prepare_answer = 0;
    bool commit_throws = false;
    int commit_answer = 1;
};
// The callbacks ignore their context argument and reach the running test's Fake through this
// pointer, so SetUp must point it there before the provider is used.
Fake* g;

int f_count(void*) { return static_cast<int>(g->features.size()); }
int f_get(void*, int i, DeduzoLauncherCModFeature* out)
{
    // An index out of range answers 0 and leaves *out as it was.
    if (i < 0 || i >= static_cast<int>(g->features.size())) return 0;
    *out = g->features[i];
    return 1;
}
int f_opt(void*, const char*, const char*, int, DeduzoLauncherCModOption*) { return 0; }
int f_set_opt(void*, const char*, const char*, const char*, const char*) { return 1; }
int f_enable(void*, const char* pkg, const char* id, int on)
{
    // Logged before the refusal check, so a refused attempt also shows up in calls.
    g->calls.push_back(std::string(on ? "+" : "-") + id);
    // The counter moves on refused calls too. With refuse_enable_call = 2, calls 0 and 1 pass, the
    // third fails, and the calls a rollback makes after it (3, 4) pass again.
    if (g->enable_calls++ == g->refuse_enable_call) return 0;
    // Package and id must both match. An unknown pair changes nothing and still answers 1.
    for (auto& f : g->features)
        if (!strcmp(f.package_id, pkg) && !strcmp(f.id, id)) f.enabled = on;
    return 1;
}
// The pointer refers to g->error's own buffer, so it holds only until a test assigns a new text.
const char* f_error(void*) { return g->error.c_str(); }
int p_count(void*) { return static_cast<int>(g->packages.size()); }
int p_get(void*, int i, DeduzoLauncherCModPackage* out)
{
    if (i < 0 || i >= static_cast<int>(g->packages.size())) return 0;
    *out = g->packages[i];
    return 1;
}
int p_remove(void*, const char* id, const char*)
{
    g->calls.push_back(std::string("remove ") + id);
    return 1;
}
// The package and feature arguments are ignored: whichever feature is asked about, the same
// resource list answers.
int r_count(void*, const char*, const char*) { return static_cast<int>(g->resources.size()); }
int r_get(void*, const char*, const char*, int i, DeduzoLauncherCModResource* out)
{
    if (i < 0 || i >= static_cast<int>(g->resources.size())) return 0;
    *out = g->resources[i];
    return 1;
}
int r_set(void*, const char*, const char*, const char* id, const char* path)
{
    g->calls.push_back(std::string("set ") + id + "=" + path);
    // Each resource with this id takes the path, so two entries that share an id are updated
    // together.
    for (auto& r : g->resources)
        if (!strcmp(r.id, id)) snprintf(r.path, sizeof r.path, "%s", path);
    return 1;
}
int commit(void*, const char*)
{
    // An int, not a std::exception: a handler that catches only std::exception would let it
    // through.
    if (g->commit_throws) throw 42;
    return g->commit_answer;
}
int prepare(void*, const char*, const char*, int) { return g->prepare_answer; }
uint64_t revision(void*) { return 7; }

DeduzoLauncherCModProvider table()
{
    // Zeroed first, so hide_hidden_features and async_commit start off and a test turns them on in
    // its own copy.
    DeduzoLauncherCModProvider p{};
    p.feature_count = f_count;
    p.feature_get = f_get;
    p.feature_option_get = f_opt;
    p.feature_enable = f_enable;
    p.feature_set_option = f_set_opt;
    p.error = f_error;
    p.package_count = p_count;
    p.package_get = p_get;
    p.remove = p_remove;
    p.feature_resource_count = r_count;
    p.feature_resource_get = r_get;
    p.feature_resource_set_path = r_set;
    p.commit = commit;
    p.prepare = prepare;
    p.revision = revision;
    return p;
}

DeduzoLauncherCModFeature feature(const char* id, const char* group, const char* name, const char* pkg = "pkg",
                                  int channel = 0)
{
    // Zeroed, so a feature starts disabled and not hidden; tests set such fields afterwards.
    // snprintf cuts an overlong text and still terminates it.
    DeduzoLauncherCModFeature f{};
    snprintf(f.id, sizeof f.id, "%s", id);
    snprintf(f.group, sizeof f.group, "%s", group);
    snprintf(f.name, sizeof f.name, "%s", name);
    snprintf(f.package_id, sizeof f.package_id, "%s", pkg);
    f.channel = channel;
    return f;
}

class ModsPages : public ::testing::Test {
protected:
    Fake fake;
    // The model keeps a pointer to this table, so a flag changed in p during a test takes effect
    // at once. Declared before m, it is also destroyed after it.
    DeduzoLauncherCModProvider p = table();
    lntest::UiModel m;
    void SetUp() override
    {
        g = &fake;
        m->mod_provider = &p;
    }
    // The prompt test installs a route whose ctx points at one of its locals. Clearing the route
    // keeps a later test from picking through it.
    void TearDown() override { mod_pick_route(nullptr); }
    // Building the list is not a pure read: it can also move m's mods_selected_feature, which the
    // search test relies on.
    std::vector<std::string> order()
    {
        std::vector<std::string> ids;
        for (const ModFeatureListItem& it : mod_feature_list(m.get(), nullptr, nullptr)) ids.push_back(it.feature.id);
        return ids;
    }
};

TEST_F(ModsPages, ListOrderSearchAndSelectionRepair)
{
    // Given out of order on purpose. a1 and b2 share group and name, so a further key has to
    // decide between them.
    fake.features = {feature("b2", "Look", "Same", "pkg-b"), feature("a1", "Look", "Same", "pkg-a"),
                     feature("g0", "", "Zed"), feature("x", "Audio", "Exp thing", "pkg", 1),
                     feature("hid", "", "Hidden")};
    fake.features[4].hidden = 1;
    EXPECT_EQ(order(), (std::vector<std::string>{"g0", "x", "a1", "b2"})); // empty group first
    std::vector<std::string> heads;
    for (const ModFeatureGroupRun& run : mod_feature_group_runs(mod_feature_list(m.get(), nullptr, nullptr)))
        heads.push_back(run.heading + "/" + run.scope + ":" + std::to_string(run.end - run.begin));
    // Each entry reads heading/scope:count. Features without a group get the heading General, but
    // their scope is ##general, not the heading text.
    EXPECT_EQ(heads, (std::vector<std::string>{"General/##general:1", "Audio/Audio:1", "Look/Look:2"}));
    fake.features[4].enabled = 1;                                          // hidden but on: listed...
    EXPECT_EQ(order().size(), 5u);
    p.hide_hidden_features = 1; // ...unless the provider hides them
    EXPECT_EQ(order().size(), 4u);
    snprintf(m->mods_search, sizeof m->mods_search, "exp");
    // The selection is an index into the provider's features, not into the shown list: 4 is "hid",
    // and the one match for "exp", x, sits at 3.
    m->mods_selected_feature = 4; // concealed: the selection moves to the first match
    EXPECT_EQ(order(), (std::vector<std::string>{"x"}));
    EXPECT_EQ(m->mods_selected_feature, 3);
    // No name, group or id here contains this word. The match comes from x's channel 1, the one
    // channel in the set that is not 0.
    snprintf(m->mods_search, sizeof m->mods_search, "EXPERIMENTAL");
    EXPECT_EQ(order().size(), 1u);
    snprintf(m->mods_search, sizeof m->mods_search, "nothing");
    // listed counts the features before the search is applied, so it stays 4 while the result is
    // empty. That tells "no match" apart from "no mods".
    int listed = 0, first = -1;
    EXPECT_TRUE(mod_feature_list(m.get(), &listed, &first).empty());
    EXPECT_EQ(listed, 4);
    EXPECT_EQ(m->mods_selected_feature, 3); // still listed: kept
}

TEST_F(ModsPages, VisibilityOfPackagesWithOnlyHiddenFeatures)
{
    fake.features = {feature("h1", "", "H", "only-hidden"), feature("v", "", "V", "mixed"),
                     feature("h2", "", "H2", "mixed")};
    fake.features[0].hidden = fake.features[2].hidden = 1;
    // With the flag off the package stays listed, although its one feature is hidden and disabled.
    EXPECT_TRUE(launcher_mod_package_listed(&p, "only-hidden"));
    p.hide_hidden_features = 1;
    EXPECT_FALSE(launcher_mod_package_listed(&p, "only-hidden"));
    EXPECT_TRUE(launcher_mod_package_listed(&p, "mixed"));
    // A package drops out when it has features and they are all concealed; one with no features at
    // all stays.
    EXPECT_TRUE(launcher_mod_package_listed(&p, "no-features"));
    EXPECT_EQ(launcher_mod_listed_feature_count(&p), 1);
}

TEST_F(ModsPages, DisableAllRollsBackWhenTheThirdIsRefused)
{
    fake.features = {feature("a", "", "A"), feature("b", "", "B"), feature("c", "", "C"), feature("d", "", "D")};
    for (auto& f : fake.features) f.enabled = 1;
    fake.refuse_enable_call = 2;
    mod_disable_all_features(m.get());
    // c is refused, so d is never tried. The two that did change come back in reverse order, and c
    // needs no undo because its refusal left it on.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"-a", "-b", "-c", "+b", "+a"}));
    // The refusal's text must survive the rollback calls that succeed after it.
    EXPECT_STREQ(m->mod_status, "provider says no");
    for (const auto& f : fake.features) EXPECT_TRUE(f.enabled) << f.id;

    fake.calls.clear();
    fake.refuse_enable_call = -1;
    fake.features[1].hidden = 1;
    p.hide_hidden_features = 1; // concealed ones are never touched
    mod_disable_all_features(m.get());
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"-a", "-c", "-d"}));
    EXPECT_STREQ(m->mod_status, "All mod features disabled. Changes apply on PLAY.");
}

// What each prompt asked for, and the scripted replies: the n-th prompt takes answers[n].
struct Picks {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> patterns;
    std::vector<const char*> answers; // null: cancel
};

TEST_F(ModsPages, PromptChainAsksForEachMissingFileInTurn)
{
    DeduzoLauncherCModResource a{}, b{}, optional{};
    snprintf(a.id, sizeof a.id, "rom");
    snprintf(a.label, sizeof a.label, "Other game's ROM");
    // Stray commas must yield no empty patterns; the picker is expected to get just *.bin and
    // *.cue.
    snprintf(a.file_patterns, sizeof a.file_patterns, ",,*.bin,,*.cue,");
    a.required = 1;
    b = a;
    snprintf(b.id, sizeof b.id, "bank");
    snprintf(b.label, sizeof b.label, "Sound bank");
    // Shares a's id and label, so a prompt wrongly opened for it would show as an extra "Other
    // game's ROM" title.
    optional = a;
    optional.required = 0;
    fake.resources = {optional, a, b};
    Picks picks;
    picks.answers = {"/x/game.bin", nullptr};
    ModPickRoute route{};
    route.ctx = &picks;
    // The lambda captures nothing; picks reaches it through ctx.
    route.file = [](void* ctx, const char* title, const std::vector<std::string>& pats, const char*,
                    const std::function<void(const char*)>& done) {
        Picks& pk = *static_cast<Picks*>(ctx);
        pk.titles.push_back(title);
        pk.patterns.push_back(pats);
        const size_t n = pk.titles.size() - 1;
        // The answer is delivered inside the picker call, so the whole chain has run by the time
        // prompt_missing_mod_resources returns. Prompts beyond the scripted answers count as
        // cancelled.
        done(n < pk.answers.size() ? pk.answers[n] : nullptr);
    };
    mod_pick_route(&route);
    fake.features = {feature("f", "", "F")};
    change_mod_feature(m.get(), fake.features[0], true);
    // without a verified disc nothing switches and no prompt opens
    EXPECT_STREQ(m->mod_status, "provider says no");
    EXPECT_TRUE(picks.titles.empty());

    prompt_missing_mod_resources(m.get(), "pkg", "f", 0);
    EXPECT_EQ(picks.titles, (std::vector<std::string>{"Other game's ROM", "Sound bank"}));
    EXPECT_EQ(picks.patterns[0], (std::vector<std::string>{"*.bin", "*.cue"}));
    // Cancelling the second prompt stores nothing for it and leaves the first file's path in
    // place.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"set rom=/x/game.bin"}));
    EXPECT_STREQ(m->mod_status, "Sound bank not selected. Select it under Files before PLAY.");
}

TEST_F(ModsPages, RemovingMovesTheSelectionUpAndCommitFailuresStopPlay)
{
    m->mods_selected_package = 3;
    mod_remove_package(m.get(), "p3", "1.0");
    EXPECT_EQ(m->mods_selected_package, 2);
    // At index 0 there is nothing above to move to, so the selection must stay at 0 and not become
    // -1.
    m->mods_selected_package = 0;
    mod_remove_package(m.get(), "p0", "1.0");
    EXPECT_EQ(m->mods_selected_package, 0);

    fake.commit_answer = 0;
    // With no text from the provider a general message takes its place, so the status is not left
    // blank.
    fake.error = "";
    EXPECT_FALSE(mod_commit_launch(m.get()));
    EXPECT_STREQ(m->mod_status, "The mod operation failed.");
    fake.commit_answer = 1;
    EXPECT_TRUE(mod_commit_launch(m.get()));
}

TEST_F(ModsPages, PreparationAndTheCommitWorker)
{
    LauncherModPreparation prep;
    fake.prepare_answer = 1;
    // The three results seen here: 1 means ready with no job, 2 means a job is armed, 3 means
    // refused with the reason in prep_error_text. A provider answer of 0 leads to 2, 1 leads to 1,
    // and 5 leads to 3.
    EXPECT_EQ(prep.request(&p, "/d/game.cue", true), 1);
    EXPECT_FALSE(prep.running);
    fake.prepare_answer = 5;
    EXPECT_EQ(prep.request(&p, "/d/game.cue", true), 3);
    EXPECT_STREQ(prep.prep_error_text, "provider says no");

    fake.prepare_answer = 0;
    ASSERT_EQ(prep.request(&p, "/d/game.cue", true), 2);
    // request only arms the job: running is already set, but the worker waits for start().
    EXPECT_TRUE(prep.running && prep.start_requested && prep.launch_after);
    EXPECT_EQ(prep.request(&p, "/d/other.cue", false), 3); // a job runs: refused, and says so
    EXPECT_STRNE(prep.prep_error_text, "");
    // The refused request must not replace the path of the job that is armed.
    EXPECT_EQ(prep.media_path, "/d/game.cue");

    // Still in time, because the commit does not run before start(). Writing it before the worker
    // exists also keeps the two threads from touching it at once.
    fake.commit_throws = true;
    prep.start();
    while (!prep.done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    prep.join();
    // Read only after done was seen and the worker joined. An exception that left the thread
    // function would end the whole process, so it has to arrive here as a result.
    EXPECT_FALSE(prep.succeeded);
    EXPECT_STREQ(prep.error_text, "The mod operation raised an exception.");

    LauncherModPreparation no_commit;
    DeduzoLauncherCModProvider bare = p;
    // prepare is still set and answers 0, which armed a job above, so the refusal comes from the
    // missing commit.
    bare.commit = nullptr;
    EXPECT_EQ(no_commit.request(&bare, "/d/game.cue", false), 3);
    EXPECT_STREQ(no_commit.prep_error_text, "The mod operation failed.");
    uint64_t rev = 0;
    EXPECT_TRUE(no_commit.read_revision(&p, rev));
    EXPECT_EQ(rev, 7u);
}

// Play with a provider that prepares: the commit runs on the worker and
// the game starts when it succeeds; a failure lands on the Mods page.
TEST_F(ModsPages, PlayArmsTheLaunchCommitAndTheLoopCollectsIt)
{
    lntest::HeadlessImGui imgui(800, 600);
    p.async_commit = 1;
    LauncherPlatform platform{};
    // Success first, then failure. launch_action, view and the error text are set anew each round
    // so that one round's outcome cannot pass for the next one's.
    for (const int answer : {1, 0}) {
        fake.commit_answer = answer;
        fake.error = "the bank is missing";
        m->launch_action = 0;
        m->view = 0;
        bool close_when_done = false;
        // False means the game does not start yet: prepare answers 0, so the commit is left to the
        // worker.
        EXPECT_FALSE(launcher_launch_commit_play(m.get()));
        EXPECT_TRUE(launcher_launch_commit_running());
        EXPECT_FALSE(launcher_launch_commit_poll(m.get(), &platform, close_when_done)); // not started yet
        // This call starts the worker; the polls after it collect the result.
        launcher_launch_commit_after_frame(m.get(), &platform, close_when_done);
        bool leave = false;
        // Bounded, so a stuck worker fails the check below and does not hang the test. The loop
        // ends right after the poll that collected the job, so leave holds that poll's answer.
        for (int i = 0; i < 2000 && launcher_launch_commit_running(); ++i) {
            leave = launcher_launch_commit_poll(m.get(), &platform, close_when_done);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(launcher_launch_commit_running());
        EXPECT_EQ(leave, answer == 1);
        EXPECT_EQ(m->launch_action, answer == 1 ? 1 : 0);
        EXPECT_STREQ(m->mod_status, answer == 1 ? "" : "the bank is missing");
        // 4 is the Mods page. Success leaves the view where it was.
        EXPECT_EQ(m->view, answer == 1 ? 0 : 4);
    }
    fake.prepare_answer = 1; // ready: plays at once
    // commit_answer is still 0 from the loop's last round, so this true cannot come from a commit
    // made now.
    EXPECT_TRUE(launcher_launch_commit_play(m.get()));
    p.async_commit = 0; // no preparation: the commit runs right here
    fake.commit_answer = 0;
    EXPECT_FALSE(launcher_launch_commit_play(m.get()));
    EXPECT_FALSE(launcher_launch_commit_running());
    EXPECT_EQ(m->view, 4);
    // The launch commit keeps its state outside the model, so the fixture does not clear it.
    launcher_launch_commit_reset();
}

TEST(ModHelpers, AuthorLinksAndSchemes)
{
    DeduzoLauncherCModAuthorLink links[3] = {};
    snprintf(links[0].label, 64, "Bob");
    snprintf(links[0].url, 256, "https://bob.example");
    snprintf(links[1].label, 64, "Ann");
    snprintf(links[1].url, 256, "https://ann.example");
    snprintf(links[2].label, 64, "nd"); // no URL: never a link
    const char* text = "Ann and Bob";
    std::vector<std::string> got;
    for (const ModAuthorPiece& pc : mod_author_pieces(text, links, 3))
        got.push_back(std::to_string(pc.link) + ":" + std::string(text + pc.begin, pc.length));
    // Pieces follow the text, not the link array: Ann is link 1, Bob link 0, and -1 marks plain
    // text. "nd" also occurs inside "and", but without a URL it must not split that piece.
    EXPECT_EQ(got, (std::vector<std::string>{"1:Ann", "-1: and ", "0:Bob"}));
    // The last one has an accepted scheme but a line break inside the address.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "", "https://a\nb"})
        EXPECT_FALSE(mod_link_url_allowed(bad)) << bad;
    EXPECT_TRUE(mod_link_url_allowed("HTTPS://example.org/x"));
}

TEST(ModHelpers, IntegerOptionRules)
{
    // Range 0 to 10, step 3, clamped first and then snapped down: 7 gives 6, 11 becomes 10 and
    // then 9, -5 becomes 0, and 9 is already on a step. The maximum itself is not reachable here.
    struct Case {
        int64_t typed, expect;
    } cases[] = {{7, 6}, {11, 9}, {-5, 0}, {9, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(mod_integer_snap(mod_integer_clamp(c.typed, 0, 10), 0, 3), c.expect) << c.typed;
    // The second argument is the fallback for text that is no number or does not fit 64 bits.
    // Empty text counts as 0 instead, and a leading space is skipped.
    EXPECT_EQ(mod_integer_parse("abc", 4), 4);
    EXPECT_EQ(mod_integer_parse("", 4), 0);
    EXPECT_EQ(mod_integer_parse(" -12", 4), -12);
    EXPECT_EQ(mod_integer_parse("99999999999999999999", 4), 4);
    // the distance from min does not fit 64 bits
    EXPECT_EQ(mod_integer_snap(INT64_MAX, INT64_MIN, 2), INT64_MAX - 1); // 2^64 - 1 is odd
    EXPECT_EQ(mod_integer_snap(INT64_MAX, INT64_MIN, 3), INT64_MAX);     // and a multiple of 3
}

// A feature that adds camera input: its notice, and while it is on a
// button that opens the controller page for player 1.
TEST_F(ModsPages, CameraFeatureNoticeOpensTheControllerPage)
{
    fake.features = {feature("cam", "", "Free Camera")};
    fake.features[0].reserved = 1;
    lntest::HeadlessImGui imgui(1200, 700);
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 700)); // every item on screen
            ImGui::Begin("mods");
            draw_mods_view(m.get(), th);
            ImGui::End();
            ImGui::Render();
        }
    };
    // Presses the button without a mouse: the button's ID is its label hashed with the detail
    // window's ID, and the activation takes effect in a following frame. If no such item is drawn,
    // nothing happens, which the check with the feature off depends on.
    const auto press_review = [&] {
        ImGuiWindow* detail = nullptr;
        // ImGui keeps windows from earlier frames in this list, so the name alone is not enough;
        // the window must have been active in the current frame.
        for (ImGuiWindow* w : GImGui->Windows)
            if (strstr(w->Name, "/##mod_feature_detail_") && w->LastFrameActive == ImGui::GetFrameCount())
                detail = w;
        // A failed ASSERT returns from the lambda only, not from the test.
        ASSERT_NE(detail, nullptr);
        ImGui::ActivateItem(ImHashStr("Review Camera Bindings", 0, detail->ID));
        frames(2);
    };
    m->view = 4;
    m->config_player = 3;
    frames(2);
    press_review(); // off: the notice only, no button
    EXPECT_EQ(m->view, 4);
    fake.features[0].enabled = 1;
    frames(2);
    press_review();
    EXPECT_EQ(m->view, 2);
    // config_player counts from 0, so player 1 is 0; starting at 3 makes the change visible.
    EXPECT_EQ(m->config_player, 0);
}

TEST_F(ModsPages, HeadlessFramesOfEachPage)
{
    fake.features = {feature("a", "", "A"), feature("b", "Look", "B", "pkg", 2)};
    fake.features[0].quick_visible = 1;
    DeduzoLauncherCModPackage pkg{};
    snprintf(pkg.id, sizeof pkg.id, "pkg");
    snprintf(pkg.name, sizeof pkg.name, "Package");
    pkg.removable = 1;
    fake.packages = {pkg};
    lntest::HeadlessImGui imgui(1200, 700);
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    for (int show_packages = 0; show_packages < 2; ++show_packages) {
        for (int frame = 0; frame < 2; ++frame) {
            m->mods_show_packages = static_cast<uint8_t>(show_packages);
            ImGui::NewFrame();
            ImGui::Begin("mods");
            draw_mods_view(m.get(), th);
            draw_quick_mods(m.get(), th);
            ImGui::End();
            ImGui::Render();
        }
        const char* child = show_packages ? "##mod_list" : "##mod_feature_list";
        bool drawn = false;
        // The other page's child can linger in the window list, so the window must be active in
        // this frame and have produced vertices. strstr is used because a child's full name also
        // carries its parent's name and an ID.
        for (ImGuiWindow* win : GImGui->Windows)
            drawn |= strstr(win->Name, child) && win->LastFrameActive == ImGui::GetFrameCount() &&
                     win->DrawList->VtxBuffer.Size > 0;
        EXPECT_TRUE(drawn) << child;
    }
    EXPECT_TRUE(fake.calls.empty()); // drawing alone changes nothing
}

} // namespace
