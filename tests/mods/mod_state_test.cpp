// state.toml: the writer's exact layout, what the reader accepts and
// refuses, and which choices survive a save.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "config/host_paths.h"
#include "mod_tree.h"
#include "mods/mod_package_manager.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
using modtree::manifest;
using modtree::put;
namespace fs = std::filesystem;

namespace {

// "leg": a legacy package with option n; "feat": features f (on by
// default) and f2.
void fixture(const fs::path& root, ModPackageManager& m)
{
    put(root, "installed", "leg", "1.0.0",
        manifest("leg", "1.0.0",
                 "[[option]]\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 1\n"));
    put(root, "installed", "feat", "1.0.0",
        manifest("feat", "1.0.0", modtree::feature("f", "default_enabled = true\n") + modtree::feature("f2")));
    // The root is set only after both packages are on disk, so the scan finds them.
    m.set_root(root);
    ASSERT_TRUE(m.scan(nullptr));
    ASSERT_TRUE(m.warnings.empty()) << m.warnings.front();
}

// Written exactly as the writer lays it out, with sorted keys, since the round trip compares
// bytes. False package switches and empty versions are left out. gone has no installed package, so
// its entry carries no switch or values, while its feature entry is kept in full.
const char* const kFull = "format_version = 2\n"
                          "\n[quick_mods]\n\"feat/f\" = true\n\"x/y\" = false\n"
                          "\n[sources]\n\"src\" = \"/some/path\"\n"
                          "\n[[package]]\nid = \"feat\"\nversion = \"1.0.0\"\n"
                          "\n[[package]]\nid = \"gone\"\n"
                          "\n[[package]]\nid = \"leg\"\nenabled = true\n[package.values]\n\"n\" = \"3\"\n"
                          "\n[[feature]]\npackage_id = \"feat\"\nid = \"f\"\nenabled = true\n"
                          "[feature.values]\n\"q\\\"uote\" = \"a\\\\b\\nc\\rd\\u0001e\\u007F\tt\"\n"
                          "[feature.resources]\n\"r\" = \"/p/x\"\n"
                          "\n[[feature]]\npackage_id = \"gone\"\nid = \"g\"\nenabled = false\n";

} // namespace

TEST(ModState, EmptyStateIsOneLine)
{
    // The mods folder does not exist yet, so saving has to create it.
    psxtest::TempDir dir("modstate");
    ModPackageManager m(dir / "mods");
    ASSERT_TRUE(m.save_state(nullptr));
    EXPECT_EQ(modtree::read_text(dir / "mods" / "state.toml"), "format_version = 2\n");
    // An entry in memory only: loading replaces the selections and does not merge into them.
    m.selections["x"];
    ASSERT_TRUE(m.load_state(nullptr));
    EXPECT_TRUE(m.selections.empty());
}

TEST(ModState, RoundTripsByteExactly)
{
    psxtest::TempDir dir("modstate");
    ModPackageManager m;
    fixture(dir.path(), m);
    modtree::write_text(dir / "state.toml", kFull);
    std::string error;
    ASSERT_TRUE(m.load_state(&error)) << error;
    // The literal is split after \x01 because a hex escape would otherwise take the following e as
    // another digit.
    EXPECT_EQ(m.selections["feat"].features["f"].values["q\"uote"], std::string("a\\b\nc\rd\x01" "e\x7F\tt"));
    ASSERT_TRUE(m.save_state(&error)) << error;
    EXPECT_EQ(modtree::read_text(dir / "state.toml"), kFull);
}

TEST(ModState, QuoteEscapesEveryControlByte)
{
    EXPECT_EQ(quote_toml(""), "\"\"");
    // The length is given because the text contains a zero byte. Escapes use four upper-case
    // digits, and the tab stays as it is.
    EXPECT_EQ(quote_toml(std::string("\x1b\x00\x1f\t", 4)), "\"\\u001B\\u0000\\u001F\t\"");
}

TEST(ModState, WhatTheReaderAccepts)
{
    psxtest::TempDir dir("modstate");
    ModPackageManager m(dir.path());
    // Values of the wrong type under quick_mods and package are passed over, not refused: 1 is no
    // switch, "yes" leaves enabled off and 3 leaves version empty. Option values are more lenient,
    // as integers and booleans are turned into text.
    modtree::write_text(dir / "state.toml",
                        "format_version = 2\n[quick_mods]\n\"a/b\" = 1\n\"c/d\" = true\n"
                        "[[package]]\nid = \"p\"\nenabled = \"yes\"\nversion = 3\n"
                        "[[feature]]\npackage_id = \"q\"\nid = \"f\"\nenabled = true\n"
                        "[feature.values]\na = 7\nb = -3\nc = true\nd = \"s\"\n");
    std::string error;
    ASSERT_TRUE(m.load_state(&error)) << error;
    EXPECT_EQ(m.quick_overrides, (std::map<std::string, bool>{{"c/d", true}}));
    EXPECT_FALSE(m.selections["p"].enabled);
    EXPECT_EQ(m.selections["p"].version, "");
    // The feature entry alone creates the selection for q, without a [[package]] table, and does
    // not switch the package itself on.
    const ModSelection& q = m.selections["q"];
    EXPECT_FALSE(q.enabled);
    const ModFeatureSelection& f = q.features.at("f");
    // A switch read from the file counts as an explicit choice, so it no longer follows the
    // manifest default.
    EXPECT_TRUE(f.enabled && f.enabled_set);
    EXPECT_EQ(f.values, (std::map<std::string, std::string>{{"a", "7"}, {"b", "-3"}, {"c", "true"}, {"d", "s"}}));

    // version 1 files carry no feature entries
    modtree::write_text(dir / "state.toml", "format_version = 1\n[[feature]]\npackage_id = \"q\"\nid = \"f\"\n");
    ASSERT_TRUE(m.load_state(&error)) << error;
    EXPECT_TRUE(m.selections.empty());
}

TEST(ModState, RefusedFiles)
{
    struct Case {
        const char* body;
        const char* message; // after "<path>: "; null: the TOML library's own
    };
    // A missing format_version is an error, not a default. Ids must be lower case, and a float
    // such as 1.5 is not taken as an option value although integers are.
    const Case cases[] = {
        {"format_version = 3\n", "unsupported state format_version"},
        {"[quick_mods]\n", nullptr},
        {"format_version = = 2\n", nullptr},
        {"format_version = 2\n[sources]\nBad = \"x\"\n", "invalid shared source binding"},
        {"format_version = 2\n[sources]\nok = 1\n", "invalid shared source binding"},
        {"format_version = 2\n[[package]]\nid = \"Bad\"\n", "invalid state package id"},
        {"format_version = 2\n[[package]]\nid = \"p\"\nvalues = { a = [1] }\n", "state option values must be scalar"},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"F\"\nenabled = true\n",
         "invalid state feature identity"},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\n", nullptr},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\nvalues = { a = 1.5 }\n",
         "state feature option values must be scalar"},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\nresources = { R = \"x\" }\n",
         "invalid state feature resource id"},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\nresources = { r = 1 }\n",
         "state feature resource paths must be strings"},
    };
    psxtest::TempDir dir("modstate");
    const std::string prefix = path_utf8(dir / "state.toml") + ": ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        modtree::write_text(dir / "state.toml", c.body);
        // A new manager for each case keeps entries from a partly read file out of the next one.
        ModPackageManager m(dir.path());
        std::string error;
        EXPECT_FALSE(m.load_state(&error));
        // Has to be an ASSERT, because substr below throws if the message is shorter than the
        // prefix.
        ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
        if (c.message) EXPECT_EQ(error.substr(prefix.size()), c.message);
        else EXPECT_GT(error.size(), prefix.size());
        EXPECT_FALSE(m.load_state(nullptr));
    }
    // entries read before the failure stay
    modtree::write_text(dir / "state.toml", "format_version = 2\n[quick_mods]\n\"a/b\" = true\n[sources]\nB = \"x\"\n");
    // quick_mods is read before sources, so the override is already stored when the upper-case
    // source id is refused. A caller therefore cannot take a failed load for no change.
    ModPackageManager m(dir.path());
    EXPECT_FALSE(m.load_state(nullptr));
    EXPECT_EQ(m.quick_overrides.size(), 1u);
}

TEST(ModState, WhatASaveKeeps)
{
    psxtest::TempDir dir("modstate");
    ModPackageManager m;
    fixture(dir.path(), m);
    // a package that is not installed keeps only id and version; a feature
    // entry never switched is written with its manifest default
    m.selections["gone"].enabled = true;
    m.selections["gone"].values["n"] = "1";
    // Only a value is set, yet the file gets enabled = true from the default of f, so after a
    // reload the switch is explicit.
    m.selections["feat"].features["f"].values["x"] = "1";
    ASSERT_TRUE(m.save_state(nullptr));
    EXPECT_EQ(modtree::read_text(dir / "state.toml"),
              "format_version = 2\n\n[[package]]\nid = \"feat\"\n\n[[package]]\nid = \"gone\"\n"
              "\n[[feature]]\npackage_id = \"feat\"\nid = \"f\"\nenabled = true\n[feature.values]\n\"x\" = \"1\"\n");

    // The root lies beneath a regular file, so the folder cannot be created.
    ModPackageManager blocked(dir / "state.toml" / "sub");
    std::string error;
    EXPECT_FALSE(blocked.save_state(&error));
    EXPECT_EQ(error.rfind("cannot create mods directory: ", 0), 0u) << error;
}

TEST(ModState, QuickToggleSavesOnlyTheOverride)
{
    psxtest::TempDir dir("modstate");
    ModPackageManager m;
    fixture(dir.path(), m);
    // The fixture writes no state.toml; a missing file loads as an empty state.
    ASSERT_TRUE(m.load_state(nullptr));
    ASSERT_TRUE(m.set_enabled("leg", true, nullptr)); // a launcher edit, not committed
    std::string error;
    EXPECT_FALSE(m.set_quick_visible("leg", "nope", true, &error));
    EXPECT_EQ(error, "unknown feature: leg/nope");
    ASSERT_TRUE(m.set_quick_visible("leg", "legacy", true, &error)) << error;
    EXPECT_TRUE(m.quick_visible("leg", "legacy"));
    // The uncommitted switch on leg must not slip into the file along with the override.
    EXPECT_EQ(modtree::read_text(dir / "state.toml"), "format_version = 2\n\n[quick_mods]\n\"leg/legacy\" = true\n");
    EXPECT_TRUE(m.selections["leg"].enabled) << "the edit stays in memory";

    // a save that fails puts the override back
    fs::remove(dir / "state.toml");
    // A non-empty directory now occupies the file's name, so the state cannot be written there.
    fs::create_directories(dir / "state.toml" / "blocker");
    EXPECT_FALSE(m.set_quick_visible("leg", "legacy", false, &error));
    EXPECT_FALSE(error.empty());
    // Still true: memory must not claim a choice that was not saved.
    EXPECT_TRUE(m.quick_visible("leg", "legacy"));
}
