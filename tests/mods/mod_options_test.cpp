// Mod options at run time: the enhancement option parsers, the netplay
// feature-list text, option values for running plug-ins, and live option
// changes that run every callback and are rolled back exactly when none
// takes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mod_tree.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_options.h"
#include "mods/mod_runtime_state.h"
#include "psx_host_enh.h"
#include "psx_mod_options.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;

namespace {

// One table can hold these parsers because they share the signature text in, int out. A refused
// text gives that parser's own fallback: 50 for strength, 15 for the rewind interval, 50 for the
// depth, 0 for the resolution and -1 for the filter, screen, tristate and smoothing parsers. Words
// match exactly, so "4K" gives 0 where "4k" gives 2160, and "crt " with its trailing blank gives
// -1.
TEST(ModOptionParsers, EachParserTakesItsExactTextsAndFallsBackOtherwise)
{
    using Parser = int (*)(const char*);
    // The "15" row of the rewind interval expects the same number as a refusal, so it cannot show
    // on its own whether 15 was accepted; "12" is the row that proves a value is taken.
    struct Case {
        Parser parse;
        const char* text;
        int expected;
    } cases[] = {
        {psx_host_enh_parse_strength, "100", 100},
        {psx_host_enh_parse_strength, "1", 1},
        {psx_host_enh_parse_strength, " 7", 7},
        {psx_host_enh_parse_strength, "0", 50},
        {psx_host_enh_parse_strength, "101", 50},
        {psx_host_enh_parse_strength, "50%", 50},
        {psx_host_enh_parse_strength, "", 50},
        {psx_host_enh_parse_strength, nullptr, 50},
        {psx_host_enh_parse_rewind_interval, "12", 12},
        {psx_host_enh_parse_rewind_interval, "2", 15},
        {psx_host_enh_parse_rewind_interval, "15", 15},
        {psx_host_enh_parse_rewind_interval, "16", 15},
        {psx_host_enh_parse_rewind_depth, "200", 200},
        {psx_host_enh_parse_rewind_depth, "75", 50},
        {psx_host_enh_parse_internal_resolution, "4k", 2160},
        {psx_host_enh_parse_internal_resolution, "auto", -2},
        {psx_host_enh_parse_internal_resolution, "display", -1},
        {psx_host_enh_parse_internal_resolution, "native", 1},
        {psx_host_enh_parse_internal_resolution, "default", 0},
        {psx_host_enh_parse_internal_resolution, "4K", 0},
        {psx_host_enh_parse_internal_resolution, "1080", 0},
        {psx_host_enh_parse_texture_filter, "xbr", 3},
        {psx_host_enh_parse_texture_filter, "bilinear", 1},
        {psx_host_enh_parse_texture_filter, "Nearest", -1},
        {psx_host_enh_parse_fmv_filter, "bicubic", 3},
        {psx_host_enh_parse_fmv_filter, "sharp", 2},
        {psx_host_enh_parse_screen_kind, "trinitron", 3},
        {psx_host_enh_parse_screen_kind, "crt ", -1},
        {psx_host_enh_parse_tristate, "off", 0},
        {psx_host_enh_parse_tristate, "true", -1},
        {psx_host_enh_parse_smoothing, "smooth", 1},
        {psx_host_enh_parse_smoothing, nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(ModOptionParsers, TheModResolutionRequestKeepsItsValueOnARefusal)
{
    // The request is held outside the test, so it is cleared before the first value is set.
    psx_mod_internal_resolution_reset();
    ASSERT_EQ(psx_mod_set_internal_resolution(720), 1);
    // These are the neighbours just outside 120 to 8192. Both must leave the 720 set above in
    // place.
    for (uint32_t refused : {119u, 8193u})
        EXPECT_EQ(psx_mod_set_internal_resolution(refused), 0) << refused;
    EXPECT_EQ(psx_mod_internal_resolution_request(), 720u);
    // Both bounds are inclusive. 0 is taken as well, although it lies below 120, and reads back as
    // 0.
    for (uint32_t taken : {120u, 8192u, 0u}) {
        EXPECT_EQ(psx_mod_set_internal_resolution(taken), 1) << taken;
        EXPECT_EQ(psx_mod_internal_resolution_request(), taken);
    }
}

// A runtime on a tree with one package whose feature "b" has options x and
// y, with a committed plan naming two plug-ins of that feature.
struct LiveFixture {
    // A member is destroyed after the destructor body has run, so the directory object outlives
    // the cleanup of the runtime state.
    psxtest::TempDir dir{"mr-options"};

    LiveFixture()
    {
        // The defaults differ, 0 for x and 3 for y, so a value read back also tells which option
        // it came from.
        modtree::put(dir.path() / "mods", "installed", "pkg", "1.0.0",
                     modtree::manifest("pkg", "1.0.0",
                                       modtree::feature("b") + modtree::int_option("b", "x", 0) +
                                           modtree::int_option("b", "y", 3)));
        std::string error;
        // This has to be EXPECT: a fatal gtest assertion returns from the function and cannot be
        // used in a constructor. After a failure the setup therefore goes on.
        EXPECT_TRUE(mod_runtime_initialize(dir.path() / "mods", "KLVN-00001", 0, {}, &error)) << error;
        RuntimeMods& rt = mod_runtime_state();
        // The plan is filled in by hand. Option values are refused while valid is false, and the
        // two plug-in ids are those under which the callbacks are registered later.
        rt.plan.valid = true;
        rt.plan.plugins = {{"t.first", "pkg", "b"}, {"t.second", "pkg", "b"}};
    }
    // The runtime state is shared by the whole process, so the plan and the live overrides are
    // cleared here; otherwise the next fixture would not start from the manifest defaults.
    ~LiveFixture()
    {
        mod_runtime_state().plan = ModRuntimePlan();
        reset_live_option_overrides();
    }
};

// The callbacks are plain function pointers with no user argument, so their record and their
// scripted answers have to live in globals.
std::vector<std::string> g_calls;
// 1 accepts the change and 0 refuses it.
int g_first_result, g_second_result;

// Joins what the callback was told with what it can read back and whose context it runs in, as in
// "first:x=5 reads 5 as t.first". Call it from a callback only: current_plugin is dereferenced and
// is null outside one.
std::string seen(const char* plugin, const char* option, const char* value)
{
    char now[16];
    psx_mod_current_option_value(option, now, sizeof now);
    return std::string(plugin) + ":" + option + "=" + value + " reads " + now + " as " +
           KelvaniteV4::mod_plugin_context().current_plugin->id;
}
int first_changed(const char* option, const char* value)
{
    g_calls.push_back(seen("first", option, value));
    return g_first_result;
}
int second_changed(const char* option, const char* value)
{
    g_calls.push_back(seen("second", option, value));
    return g_second_result;
}

// Reads by package and feature, so it needs no running plug-in. "(absent)" sets a failed read
// apart from a value.
std::string value_of(const char* option)
{
    char out[16];
    return psx_mod_option_value("pkg", "b", option, out, sizeof out) ? out : "(absent)";
}

TEST(ModLiveOptions, EveryCallbackRunsAndARefusedChangeIsRolledBackExactly)
{
    LiveFixture f;
    ASSERT_EQ(psx_mod_option_live_capable("pkg", "b"), 0) << "no callback registered yet";
    // Without a callback nobody can take the change, so it is refused and no override is left
    // behind.
    EXPECT_EQ(psx_mod_set_option_live("pkg", "b", "x", "5"), 0);
    EXPECT_TRUE(live_option_values().empty());

    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.first", first_changed), 1);
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.second", second_changed), 1);
    EXPECT_EQ(psx_mod_register_option_changed_plugin("", first_changed), 0);
    EXPECT_EQ(psx_mod_option_live_capable("pkg", "b"), 1);
    // Capability belongs to the feature: no plug-in in the plan names "other".
    EXPECT_EQ(psx_mod_option_live_capable("pkg", "other"), 0);

    // the first accepts: the second still runs, both see the new value
    g_calls.clear();
    g_first_result = 1;
    g_second_result = 0;
    // One acceptance is enough, so answers of 1 and 0 together give 1.
    EXPECT_EQ(psx_mod_set_option_live("pkg", "b", "x", "5"), 1);
    // "reads 5" shows that the override is stored before the callbacks run.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:x=5 reads 5 as t.first", "second:x=5 reads 5 as t.second"}));
    EXPECT_EQ(value_of("x"), "5");
    EXPECT_EQ(KelvaniteV4::mod_plugin_context().current_plugin, nullptr) << "the plug-in context is restored";

    // nobody accepts: the earlier override comes back, an absent key stays absent
    g_first_result = 0;
    EXPECT_EQ(psx_mod_set_option_live("pkg", "b", "x", "7"), 0);
    EXPECT_EQ(value_of("x"), "5");
    EXPECT_EQ(psx_mod_set_option_live("pkg", "b", "y", "9"), 0);
    EXPECT_EQ(value_of("y"), "3") << "the manifest default again";
    // The override of x is the one entry left. y must have been erased, not stored as "3", which
    // value_of alone could not tell apart.
    EXPECT_EQ(live_option_values().size(), 1u);
    EXPECT_EQ(live_option_values().count(live_option_key("pkg", "b", "y")), 0u);
}

TEST(ModLiveOptions, ValuesComeFromTheOverrideThenThePlanAndMustFitWithTheirTerminator)
{
    LiveFixture f;
    // Just enough for "3" and its terminator. The '?' filling makes an untouched buffer visible.
    char out[2] = {'?', '?'};
    EXPECT_EQ(psx_mod_option_value("pkg", "b", "y", out, 2), 1);
    EXPECT_STREQ(out, "3");
    // Even on a refusal the buffer ends up as an empty string, so a caller never sees a cut-off
    // value.
    EXPECT_EQ(psx_mod_option_value("pkg", "b", "y", out, 1), 0) << "no room for the terminator";
    EXPECT_STREQ(out, "");
    EXPECT_EQ(psx_mod_option_value("pkg", "b", "nope", out, 2), 0);
    mod_runtime_state().plan.valid = false;
    EXPECT_EQ(psx_mod_option_value("pkg", "b", "y", out, 2), 0) << "no usable plan";
    EXPECT_EQ(psx_mod_current_option_value("y", out, 2), 0) << "no plug-in running";
}

TEST(ModLiveOptions, ASelectionChangeIsStoredOrRefusedWithItsText)
{
    LiveFixture f;
    RuntimeMods& rt = mod_runtime_state();
    EXPECT_EQ(psx_mod_feature_set_option("pkg", "b", "x", "42"), 0);
    EXPECT_FALSE(rt.last_error.empty());
    // A refused value leaves the earlier selection in place, here the default 0.
    EXPECT_EQ(rt.manager.feature_option_value("pkg", "b", "x"), "0");
    EXPECT_EQ(psx_mod_feature_set_option("pkg", "b", "x", "4"), 1);
    // Success also clears the text left by the refusal above.
    EXPECT_TRUE(rt.last_error.empty());
    EXPECT_EQ(rt.manager.feature_option_value("pkg", "b", "x"), "4");
    EXPECT_EQ(value_of("x"), "0") << "the running session keeps its plan";
    EXPECT_EQ(psx_mod_feature_enable("pkg", "b", 1), 1);
    EXPECT_TRUE(rt.manager.feature_enabled("pkg", "b"));
    EXPECT_FALSE(rt.preview.valid) << "no disc measured: the preview stays empty";
    EXPECT_EQ(psx_mod_feature_enable("pkg", "nope", 1), 0);
    EXPECT_FALSE(rt.last_error.empty());
}

TEST(ModFeatureList, TokensOptionsAndTheirErrors)
{
    // A comma parts the features and "=" starts a feature's options. So "b=x~1" asks for b and not
    // for x, and the gap in "a,,b" does not count as a feature with an empty name.
    struct Want {
        const char* list;
        const char* feature;
        bool wanted;
    } wants[] = {{"", "anything", true}, {"a,b=x~1", "b", true}, {"a,b=x~1", "x", false}, {"a,,b", "", false}};
    for (const Want& w : wants)
        EXPECT_EQ(feat_csv_wants(w.list, w.feature), w.wanted) << w.list << " / " << w.feature;

    // The rows share one fixture, so x carries over from row to row and their order matters:
    // "a=x~9" addresses another feature and still finds the 2 set by the row before it.
    LiveFixture f;
    ModPackageManager& m = mod_runtime_state().manager;
    // Pairs are parted by "+" and a trailing one is tolerated. Pairs are applied as they are read:
    // "b=x~3++y~4" sets x to 3 before the empty pair fails, and that 3 stays. A null error means
    // that some text is required but its wording is left open.
    struct Apply {
        const char* list;
        bool ok;
        const char* x;
        const char* error;
    } applies[] = {
        {"b,b=x~1", true, "1", ""},
        {"b=x~2+", true, "2", ""},
        {"a=x~9", true, "2", ""},
        {"b=x1", false, "2", "pkg/b: malformed option in netplay mod plan"},
        {"b=x~3++y~4", false, "3", "pkg/b: malformed option in netplay mod plan"},
        {"b=~3", false, "3", "pkg/b: malformed option in netplay mod plan"},
        {"b=zz~1", false, "3", nullptr},
    };
    for (const Apply& a : applies) {
        std::string error;
        EXPECT_EQ(feat_csv_apply_options(m, "pkg", "b", a.list, &error), a.ok) << a.list;
        EXPECT_EQ(m.feature_option_value("pkg", "b", "x"), a.x) << a.list;
        if (a.error)
            EXPECT_EQ(error, a.error) << a.list;
        else
            EXPECT_FALSE(error.empty()) << a.list;
    }
}

} // namespace
