// The manifest reader: the table of snippets, what a read puts in the
// record, and files that a link would take outside the package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mod_manifest_cases.h"
#include "mods/mod_files.h"
#include "mods/mod_package_manager.h"
#include "support/temp_dir.h"

using namespace KelvaniteV4;
using namespace modcases;
namespace fs = std::filesystem;

namespace {

// The verdict in the form the case table uses.
::testing::AssertionResult verdict_is(const fs::path& manifest, bool ok, const std::string& error,
                                      const std::string& expect)
{
    // The reader starts its messages with the manifest's path, which changes from run to run
    // because the packages sit in a temporary folder. Cutting it off lets the table hold fixed
    // texts such as "overlay file path is unsafe".
    const std::string prefix = manifest.string() + ": ";
    if (expect == "ok") {
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "refused: " << error;
    }
    if (ok) return ::testing::AssertionFailure() << "accepted, expected " << expect;
    // rfind with position 0 can match at the start alone, so this is a starts-with test. It has to
    // come before the substr below, which would otherwise cut an unrelated message at the wrong
    // place or throw on one shorter than the prefix.
    if (error.rfind(prefix, 0) != 0) return ::testing::AssertionFailure() << "no path prefix: " << error;
    const std::string message = error.substr(prefix.size());
    // The text behind the five characters of "toml:" may stand anywhere in the message, since the
    // wording around it belongs to the TOML library. The reader's own messages must match in full.
    if (expect.rfind("toml:", 0) == 0) {
        if (message.find(expect.substr(5)) != std::string::npos) return ::testing::AssertionSuccess();
    } else if (message == expect) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got \"" << message << "\", expected \"" << expect << "\"";
}

// EXPECT_TRUE records a failure but does not stop the test, and the record is returned even when
// the read was refused. Callers therefore assert the list sizes before they index into the lists.
ModPackage read_ok(const fs::path& manifest)
{
    ModPackage p;
    std::string error;
    EXPECT_TRUE(ModPackageManager::read_manifest(manifest, p, &error)) << error;
    return p;
}

} // namespace

TEST(ModManifest, SnippetTable)
{
    psxtest::TempDir t("mod-manifest");
    const std::vector<ManifestCase> cases = manifest_cases();
    for (size_t i = 0; i < cases.size(); i++) {
        const ManifestCase& c = cases[i];
        // The index gives a case a folder of its own (c0, c1 and so on), so files written for one
        // case cannot satisfy or spoil another. The case's name just labels failures.
        const fs::path manifest = write_package(t / ("c" + std::to_string(i)), c.text, c.files);
        ModPackage p;
        std::string error;
        const bool ok = ModPackageManager::read_manifest(manifest, p, &error);
        EXPECT_TRUE(verdict_is(manifest, ok, error, c.expect)) << c.name;
        if (ok) EXPECT_TRUE(error.empty()) << c.name;
    }
}

TEST(ModManifest, DefaultsAndLegacyFeature)
{
    const ModPackage fresh;
    EXPECT_EQ(fresh.format_version, 0);
    EXPECT_EQ(fresh.resolver, "declarative");
    EXPECT_EQ(fresh.save_compatibility, "shared");
    EXPECT_EQ(fresh.channel, ModChannel::stable);
    EXPECT_EQ(fresh.origin, ModPackageOrigin::installed);
    EXPECT_FALSE(fresh.also_bundled);

    psxtest::TempDir t("mod-manifest");
    // The manifest has no [[feature]], yet its entries name the features "elsewhere" and "x", or
    // none. The reader makes one implicit feature and moves these entries into it, so the names
    // are neither refused nor kept.
    const fs::path m = write_package(t.path(), legacy(5, bool_option("elsewhere", "b", "default = true\n") +
                                                             bool_option("", "c", "default = \"true\"\n") +
                                                             "[[resource]]\nfeature = \"x\"\nid = \"r\"\nlabel = \"R\"\n",
                                                         "author = \"Ann\"\ndescription = \"D\"\nchannel = \"experimental\"\n"
                                                         "source_url = \"https://example.org\"\n"));
    ModPackage p;
    p.conflicts = {"stale"}; // nothing of an earlier content survives
    std::string error;
    ASSERT_TRUE(ModPackageManager::read_manifest(m, p, &error)) << error;
    EXPECT_TRUE(p.conflicts.empty());
    EXPECT_EQ(p.folder, t.path());
    EXPECT_EQ(p.source_name, "Project page");
    EXPECT_EQ(p.resolver, "declarative");
    ASSERT_EQ(p.features.size(), 1u);
    const ModFeature& f = p.features[0];
    EXPECT_EQ(f.id, "legacy");
    EXPECT_TRUE(f.implicit);
    // The implicit feature takes its name, author, description and channel from the package's
    // top-level keys. The group is a default, as the manifest sets none.
    EXPECT_EQ(f.name, "Pkg");
    EXPECT_EQ(f.author, "Ann");
    EXPECT_EQ(f.description, "D");
    EXPECT_EQ(f.group, "General");
    EXPECT_EQ(f.channel, ModChannel::experimental);
    ASSERT_EQ(p.options.size(), 2u);
    EXPECT_EQ(p.options[0].feature, "legacy");
    EXPECT_EQ(p.options[0].default_value, "false"); // a TOML boolean is not the string "true"
    EXPECT_EQ(p.options[1].default_value, "true");
    ASSERT_EQ(p.resources.size(), 1u);
    EXPECT_EQ(p.resources[0].feature, "legacy");
    EXPECT_EQ(p.resources[0].format, "file");
}

TEST(ModManifest, PatchRecords)
{
    psxtest::TempDir t("mod-manifest");
    const std::string body =
        int_option("main", "b", 0, 9, 1, 1) + int_option("main", "a", 0, 9, 1, 1) +
        exe_patch("0x80010000", "DE AD_be\tef", "replace = \"00000000\"\nwhen = { b = \"1\" }\nwhen_option = \"a\"\n"
                                                "when_value = \"4\"\n") +
        exe_patch("0x80010004", "00", "replace = \"01\"\norder = -5\nwhen_integer = { option = \"a\", op = \"ge\", value = 3 }\n") +
        exe_patch("0x80010008", "00000000", "replace_from = { option = \"a\", encoding = \"u16le\", offset = 2, addend = 7 }\n"
                                            "order = \"late\"\n") +
        exe_patch("0x80010010", kLuiOri, "fields = [{ option = \"a\", encoding = \"mips_lui_ori_u32\" }, "
                                         "{ offset = 2, replace = \"AA55\" }]\n");
    ModPackage p = read_ok(write_package(t.path(), featured(4, body)));
    ASSERT_EQ(p.patches.size(), 4u);
    const ModPatch& a = p.patches[0];
    // Spaces, underscores, tabs and letter case carry no meaning in a hex string, so this text
    // with all of them is the four bytes DE AD BE EF.
    EXPECT_EQ(a.expected, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(a.address, 0x80010000u);
    EXPECT_EQ(a.order, 0);
    // The when table gives a condition on b and the when_option pair another on a; both forms end
    // up in one list. when_option and when_value then show a single one of them, a with 4,
    // although b was written first.
    EXPECT_EQ(a.conditions.size(), 2u);
    EXPECT_EQ(a.when_option, "a"); // the smallest id
    EXPECT_EQ(a.when_value, "4");
    EXPECT_EQ(p.patches[1].order, -5);
    EXPECT_TRUE(p.patches[1].has_when_integer);
    EXPECT_EQ(p.patches[1].when_integer_op, ModIntegerPredicateOp::ge);
    EXPECT_EQ(p.patches[1].when_integer_value, 3);
    const ModPatch& c = p.patches[2];
    EXPECT_EQ(c.order, 2); // a string order keeps the position
    EXPECT_EQ(c.replace_option, "a");
    EXPECT_EQ(c.encoding, ModValueEncoding::u16le);
    EXPECT_EQ(c.replace_offset, 2);
    EXPECT_EQ(c.addend, 7);
    // The first field puts the option's value into the LUI/ORI pair, whose 16-bit immediates are
    // bytes 0-1 and 4-5 of 34 12 02 3C 78 56 42 34. The literal AA 55 at offset 2 covers bytes
    // 2-3, so the two fields share no byte.
    ASSERT_EQ(p.patches[3].fields.size(), 2u);
    EXPECT_EQ(p.patches[3].fields[0].encoding, ModValueEncoding::mips_lui_ori_u32);
    EXPECT_EQ(p.patches[3].fields[1].offset, 2u);
    EXPECT_EQ(p.patches[3].fields[1].replace, (std::vector<uint8_t>{0xAA, 0x55}));

    // copies are deep
    ModPackage copy = p;
    copy.patches[3].fields[1].replace[0] = 0;
    copy.options[0].label = "changed";
    EXPECT_EQ(p.patches[3].fields[1].replace[0], 0xAA);
    EXPECT_EQ(p.options[0].label, "b");
}

TEST(ModManifest, ContentRecords)
{
    psxtest::TempDir t("mod-manifest");
    const std::string sha = fingerprint_text(std::string("payload"));
    const std::string body =
        int_option("other", "n", 0, 1, 1, 0) + "[[plugin]]\nfeature = \"other\"\nid = \"host\"\nnetplay = \"host_only\"\n" +
        "[[plugin]]\nfeature = \"main\"\nid = \"view\"\nnetplay = \"local_view\"\norder = 9\n" +
        "[[overlay]]\nfeature = \"main\"\ntarget = \"disc_user\"\noffset = 4096\nfile = \"data/p.bin\"\nsha256 = \"" + sha +
        "\"\nwhen_feature = { package = \"dep\", feature = \"f\", enabled = true }\n";
    // The overlay's path is relative to the package folder. The manifest states no size, so the 7
    // checked below comes from the file itself, the length of "payload".
    ModPackage p = read_ok(write_package(t.path(), featured(11, body), {{"data/p.bin", "payload"}}));
    ASSERT_EQ(p.overlays.size(), 1u);
    EXPECT_EQ(p.overlays[0].size, 7u);
    EXPECT_EQ(p.overlays[0].file, t.path() / "data/p.bin");
    EXPECT_EQ(p.overlays[0].target, ModPatchTarget::disc_user);
    EXPECT_TRUE(p.overlays[0].has_when_feature);
    EXPECT_TRUE(p.overlays[0].when_feature_enabled);
    ASSERT_EQ(p.plugins.size(), 2u);
    EXPECT_TRUE(p.plugins[0].netplay_host_only);
    EXPECT_EQ(p.plugins[0].order, 0);
    EXPECT_TRUE(p.plugins[1].netplay_local_view);
    EXPECT_EQ(p.plugins[1].order, 9);
    // features[0] is main and features[1] is other, in manifest order. The plug-in of other is
    // host_only, which makes the feature host-only even though it also has an option; main has a
    // local_view plug-in and an overlay and is not.
    EXPECT_FALSE(p.features[0].host_only);
    EXPECT_TRUE(p.features[1].host_only);
}

TEST(ModManifest, ErrorsAndUntouchedRecord)
{
    psxtest::TempDir t("mod-manifest");
    ModPackage p;
    p.id = "kept";
    std::string error = "unchanged";
    const fs::path broken = write_package(t / "a", "x = [\n");
    // A caller may pass null for the error and still gets the refusal.
    EXPECT_FALSE(ModPackageManager::read_manifest(broken, p, nullptr));
    EXPECT_EQ(p.id, "kept"); // a file that does not parse leaves the record alone
    EXPECT_EQ(error, "unchanged");
    // A file that cannot be opened gets the same path prefix as a bad manifest. The rest of the
    // message is left open here.
    EXPECT_FALSE(ModPackageManager::read_manifest(t / "missing.toml", p, &error));
    EXPECT_EQ(error.rfind((t / "missing.toml").string() + ": ", 0), 0u) << error;
    EXPECT_FALSE(ModPackageManager::read_manifest(t.path(), p, &error)); // a folder
    EXPECT_EQ(p.id, "kept");
}
