// Media preparation with fake preparers: outputs recorded as chosen paths,
// and every refusal leaving the selections as they were.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mod_tree.h"
#include "diagnostics/launch_timing.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_resolver_registry.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;
using Outputs = std::map<std::string, fs::path>;

namespace {

// What the fake preparers saw and will answer; preparer ids are unique
// per test because the map has no clear.
struct Script {
    // Filled by the preparer in call order. The entry at index i of inputs belongs to the feature
    // at index i here.
    std::vector<std::string> features;
    std::vector<std::map<std::string, fs::path>> inputs;
    // Holds the value from the latest call, as each call overwrites it.
    fs::path program_dir;
    // A feature with no entry gets an empty output map, so a test scripts just the features that
    // should produce something.
    std::map<std::string, Outputs> outputs; // by feature
    bool ok = true;
    // Copied into the preparer's error argument on every call, also when ok is true.
    std::string error;
};

// The label is built from the id, which is why the expected errors name "L-in" and "L-out". The
// extra lines go inside the same table and have to end with a newline, because more tables may be
// appended.
std::string resource(const std::string& feature, const std::string& id, const std::string& extra)
{
    return "[[resource]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\nlabel = \"L-" + id + "\"\n" + extra;
}
// Format, size and hash together make a resource one that a preparer may return. The 64 'a' digits
// are a well-formed hash and no test writes a file to match it. It must be defined before
// kTwoFeatures, which uses it while being initialised.
const std::string kVerified = "format = \"file\"\nsize = 3\nsha256 = \"" + std::string(64, 'a') + "\"\n";

// The registered preparer keeps a pointer to this object's script and stays registered after the
// object is gone. As a registered id is not replaced, reusing one would reach the old script
// instead of the new. An object must also stay where it was built.
struct Prepare {
    // Declared before the manager, whose constructor takes a path from it.
    psxtest::TempDir dir{"modprep"};
    ModPackageManager m{dir.path() / "mods"};
    Script script;
    std::vector<std::string> progress;
    bool cancel_first = false;

    // The preparer id is written into the manifest and registered under the same name, which links
    // package p to the script. The game "*" lets the package apply to the GAME-1 that run() asks
    // for.
    explicit Prepare(const std::string& preparer, const std::string& body, const std::string& game = "*")
    {
        // The manifest has to be on disk before the scan, which fills the catalogue from it.
        modtree::write_text(dir.path() / "mods" / "installed" / "p" / "1.0.0" / "manifest.toml",
                            "format_version = 11\nid = \"p\"\nversion = \"1.0.0\"\nname = \"Pack\"\nprepare = \"" +
                                preparer + "\"\n[[target]]\ngame_id = \"" + game + "\"\n" + body);
        // Checks in a constructor have to be EXPECT, since the ASSERT macros return from the
        // function. warnings.front() is evaluated only when the check fails, so it is not reached
        // on an empty list.
        EXPECT_TRUE(m.scan(nullptr));
        EXPECT_TRUE(m.warnings.empty()) << m.warnings.front();
        Script* s = &script;
        // Records what the manager passed, then answers from the script. The lambda reads the
        // script at call time, so a test can fill it in after construction.
        mod_register_media_preparer(preparer, [s](const ModPrepareContext& c, Outputs& out, std::string& error) {
            s->features.push_back(c.feature_id);
            s->inputs.push_back(c.inputs);
            s->program_dir = c.program_dir;
            out = s->outputs[c.feature_id];
            error = s->error;
            return s->ok;
        }, nullptr);
    }
    bool run(std::string* error)
    {
        // Every report is expected to carry -1 as its value, so the texts are what tells the steps
        // apart.
        return m.prepare_resources("GAME-1", "disc.cue", dir.path() / "out", error, false,
                                   [this](float value, const std::string& text) {
                                       EXPECT_EQ(value, -1.0f);
                                       progress.push_back(text);
                                       // Returning false asks for cancellation. The text is pushed
                                       // first, so size 1 means the first report.
                                       return !(cancel_first && progress.size() == 1);
                                   });
    }
};

// Both features are on by default, so they are prepared without any selection. Feature a has an
// input and a verified output; b has just an input, which shows that a feature with nothing to
// produce is still handed to the preparer.
const std::string kTwoFeatures = modtree::feature("a", "default_enabled = true\n") +
                                 modtree::feature("b", "default_enabled = true\n") +
                                 resource("a", "in", "input_only = true\n") + resource("a", "out", kVerified) +
                                 resource("b", "in_b", "input_only = true\n");

TEST(ModPrepare, OutputsBecomeChosenPathsOfEachFeature)
{
    Prepare p("prep.success", kTwoFeatures);
    p.script.outputs["a"] = {{"out", "/made/out.bin"}};
    // The fake preparer assigns an empty string to its own error argument, yet the caller's string
    // must survive a successful run.
    std::string error = "untouched";
    ASSERT_TRUE(p.run(&error)) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(p.script.features, (std::vector<std::string>{"a", "b"}));
    // each call gets only its own feature's inputs, empty when not chosen
    EXPECT_EQ(p.script.inputs[0], (std::map<std::string, fs::path>{{"in", ""}}));
    EXPECT_EQ(p.script.inputs[1], (std::map<std::string, fs::path>{{"in_b", ""}}));
    // The program folder is the parent of the mods folder given to the manager.
    EXPECT_EQ(p.script.program_dir, p.dir.path());
    // One report comes before each preparer call and one more after the last.
    EXPECT_EQ(p.progress, (std::vector<std::string>{"Preparing a", "Preparing b", "Verifying prepared content"}));
    EXPECT_EQ(p.m.selections["p"].features["a"].resources["out"], "/made/out.bin");
}

// The preparer calls written to the launch timing ring since `since`
// (a total from an earlier snapshot), as "feature:ok".
std::vector<std::string> timed_preparer_calls(uint64_t since)
{
    // Room for 256 entries is allocated first, then the vector is cut to the number the snapshot
    // returned.
    std::vector<HostLaunchTimingEntry> entries(256);
    uint64_t total = 0;
    entries.resize(host_launch_timing_snapshot(entries.data(), entries.size(), &total, nullptr));
    std::vector<std::string> calls;
    // The sequence check drops calls made by earlier tests in this process, because the ring is
    // shared. Stage and package drop other timings.
    for (const HostLaunchTimingEntry& e : entries)
        if (e.seq > since && e.stage == HOST_LAUNCH_MEDIA_PROVIDER && std::string(e.package) == "p")
            calls.push_back(std::string(e.feature) + ":" + std::to_string(e.ok));
    return calls;
}

TEST(ModPrepare, EachPreparerCallIsTimedAndMarkedOkOnlyWhenItSucceeds)
{
    uint64_t before = 0;
    // With no buffer and room for 0 entries, the call serves to read the running total.
    host_launch_timing_snapshot(nullptr, 0, &before, nullptr);
    Prepare good("prep.timed", kTwoFeatures);
    good.script.outputs["a"] = {{"out", "/made/out.bin"}};
    std::string error;
    ASSERT_TRUE(good.run(&error)) << error;
    EXPECT_EQ(timed_preparer_calls(before), (std::vector<std::string>{"a:1", "b:1"}));

    // The total is taken anew, otherwise a:1 and b:1 from the good run would be listed too.
    host_launch_timing_snapshot(nullptr, 0, &before, nullptr);
    Prepare bad("prep.timed.fail", kTwoFeatures);
    bad.script.ok = false;
    EXPECT_FALSE(bad.run(&error));
    // Feature b is missing because the failure of a ends the run before b's preparer is called.
    EXPECT_EQ(timed_preparer_calls(before), (std::vector<std::string>{"a:0"}));
}

TEST(ModPrepare, FailuresLeaveTheSelectionsAlone)
{
    // A row gives what the preparer returns for feature a, whether it reports success, the package
    // body, and the exact error text expected.
    struct Case {
        const char* name;
        Outputs outputs;
        bool ok;
        std::string preparer_error;
        std::string body;
        std::string expect;
    };
    // These two bodies have a single feature and one required resource each, so the missing path
    // is the one thing that can fail.
    const std::string required_in = modtree::feature("a", "default_enabled = true\n") +
                                    resource("a", "in", "input_only = true\nrequired = true\n");
    const std::string required_out = modtree::feature("a", "default_enabled = true\n") +
                                     resource("a", "out", kVerified + "required = true\n");
    // Text from the preparer is prefixed with the package name: "no donor" becomes "Pack: no
    // donor". The output rows try a declared input, an id that is not declared, and "plain", which
    // is declared but has no format, size or hash. All three give the same message.
    const Case cases[] = {
        {"preparer says no", {}, false, "no donor", kTwoFeatures, "Pack: no donor"},
        {"an input resource as output", {{"in", "/x"}}, true, "", kTwoFeatures,
         "preparer returned an undeclared or unverified output"},
        {"an unknown output", {{"zz", "/x"}}, true, "", kTwoFeatures,
         "preparer returned an undeclared or unverified output"},
        {"an unverified output", {{"plain", "/x"}}, true, "",
         kTwoFeatures + resource("a", "plain", ""), "preparer returned an undeclared or unverified output"},
        {"a required input without a path", {}, true, "", required_in, "Pack: select L-in"},
        {"a required output left out", {}, true, "", required_out, "Pack: preparer omitted L-out"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own id, prep.fail0 to prep.fail5.
        Prepare p("prep.fail" + std::to_string(n++), c.body);
        p.script.outputs["a"] = c.outputs;
        p.script.ok = c.ok;
        p.script.error = c.preparer_error;
        // A copy, so the later comparison is not made against the same object.
        const auto before = p.m.selections;
        std::string error;
        EXPECT_FALSE(p.run(&error)) << c.name;
        EXPECT_EQ(error, c.expect) << c.name;
        EXPECT_EQ(p.m.selections.size(), before.size()) << c.name;
    }
    // feature b's failure discards what feature a produced
    Prepare late("prep.late", kTwoFeatures + resource("b", "out_b", kVerified));
    // Feature a's output is acceptable by itself, while b returns its own input and is refused.
    // The selections stay empty, so a's path must not be stored before all features have passed.
    late.script.outputs["a"] = {{"out", "/made/out.bin"}};
    late.script.outputs["b"] = {{"in_b", "/x"}};
    std::string error;
    EXPECT_FALSE(late.run(&error));
    EXPECT_TRUE(late.m.selections.empty());
}

TEST(ModPrepare, WhatIsSkippedAndCancelled)
{
    // another game: even a missing preparer is no error
    Prepare other("prep.other", kTwoFeatures, "OTHER");
    // The id is swapped in the scanned catalogue, after the constructor registered the original,
    // so the package now names a preparer that does not exist.
    other.m.catalog["p"]["1.0.0"].prepare = "prep.never.registered";
    std::string error;
    EXPECT_TRUE(other.run(&error));
    // The closing step is reported even though no feature was prepared.
    EXPECT_EQ(other.progress, std::vector<std::string>{"Verifying prepared content"});
    EXPECT_TRUE(other.script.features.empty());

    // The same swap as above, but this package targets any game, so now the missing preparer is an
    // error.
    Prepare missing("prep.missing", kTwoFeatures);
    missing.m.catalog["p"]["1.0.0"].prepare = "prep.never.registered";
    EXPECT_FALSE(missing.run(&error));
    EXPECT_EQ(error, "Pack: media preparer is not installed");

    Prepare cancelled("prep.cancel", kTwoFeatures);
    cancelled.cancel_first = true;
    EXPECT_FALSE(cancelled.run(&error));
    EXPECT_EQ(error, "Preparation canceled.");
    // Progress is reported before the preparer is called, so cancelling at the first report means
    // it never runs.
    EXPECT_TRUE(cancelled.script.features.empty());
}

} // namespace
