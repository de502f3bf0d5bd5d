// The canonical plan text and its fingerprint, the patch step's encodings,
// and the conflict passes over writes and overlays, on plan records built
// here.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods/mod_files.h"
#include "mods/mod_patch_writes.h"
#include "mods/mod_plan_text.h"

using namespace KelvaniteV4;
using Write = ModResolution::Write;
using Bytes = std::vector<uint8_t>;

namespace {

// The on flag counts when the selection has no entry for the feature. A host_only feature is left
// out of the canonical text.
ModFeature feature(const std::string& id, bool on, bool host_only = false)
{
    ModFeature f;
    f.id = id;
    f.name = id;
    f.default_enabled = on;
    f.host_only = host_only;
    return f;
}

// The default doubles as the effective value whenever a test passes no selection for the option.
ModOption option(const std::string& feature, const std::string& id, const std::string& def,
                 ModOptionType type = ModOptionType::integer)
{
    ModOption o;
    o.feature = feature;
    o.id = id;
    o.default_value = def;
    o.type = type;
    o.min = 0;
    o.max = 1000000;
    return o;
}

// Expects the build to succeed. A failure is recorded with its error, and the caller still gets
// whatever text there is.
std::string text_of(const std::vector<const ModPackage*>& packages, const std::map<std::string, ModSelection>& sel,
                    const ModResolution& plan, const std::string& disc)
{
    std::string text, error;
    EXPECT_TRUE(canonical_resolution(packages, sel, plan.writes, plan.overlays, plan.derived_discs, plan.plugins,
                                     plan.resources, disc, text, &error))
        << error;
    return text;
}

TEST(ModPlanText, TheWorkedExampleAndItsFingerprint)
{
    // Three different letters, so a digest printed in the wrong place shows up in the comparison.
    const std::string disc(64, 'd'), payload_sha(64, 'a'), media_sha(64, 'c');
    ModPackage p;
    p.id = "ex.widescreen";
    p.version = "1.2.0";
    // Each feature covers one case: aspect is switched on by the selection, hud is on by default
    // without an entry, netview is host-only, and extras is switched off by the selection.
    p.features = {feature("aspect", false), feature("hud", true), feature("netview", true, true),
                  feature("extras", true)};
    p.options = {option("aspect", "mode", "normal", ModOptionType::choice), option("hud", "opacity", "80"),
                 option("netview", "zoom", "1"), option("extras", "level", "2")};
    // With nothing but a host-only feature, this package must not leave even its "id@version" line
    // in the text.
    ModPackage host_only;
    host_only.id = "ex.host";
    host_only.version = "1.0.0";
    host_only.features = {feature("only", true, true)};

    std::map<std::string, ModSelection> sel;
    // The chosen "wide" replaces the default "normal".
    sel["ex.widescreen"].features["aspect"] = {true, true, {{"mode", "wide"}}, {}};
    // No value is chosen for level, so its default 2 is printed, and that although the feature is
    // disabled.
    sel["ex.widescreen"].features["extras"] = {false, true, {}, {}};

    ModResolution plan;
    // Printed as address, guard, ">" and replacement, with the address in hex without a prefix.
    plan.writes.push_back({ModPatchTarget::main_exe, 0x801fc0a4u, {0x0c, 0x01, 0xf0, 0x0d}, {0x3c, 0x0a, 0x80, 0x1f},
                           {}, p.id, "aspect"});
    // A sparse write has no replacement block. Its fields carry an offset from the start of the
    // guard and the bytes put there, so 1 and 3 own the second and fourth byte, and the text
    // closes each with a comma: "1=aa,3=bb,".
    plan.writes.push_back({ModPatchTarget::disc_user, 0x1a2b0u, {0x00, 0x11, 0x22, 0x33}, {},
                           {{1, {0xaa}}, {3, {0xbb}}}, p.id, "hud"});
    // The text names the payload by its digest instead of its bytes. The stock digest is empty
    // here, which leaves the two colons side by side in the expected line.
    plan.overlays.push_back({ModPatchTarget::disc_user, 0x2f000u, {1, 2}, payload_sha, "", p.id, "aspect"});
    plan.plugins.push_back({"ex.widescreen.hud", p.id, "hud", false, false, false, false});
    // This plug-in belongs to the host-only feature and has its last flag set; the expected text
    // has no line for it.
    plan.plugins.push_back({"ex.host.view", p.id, "netview", false, false, false, true});
    // The size in the text, 2352, is the length of these bytes.
    plan.resources.push_back({p.id, "aspect", "donor", "/somewhere/donor.bin", "psx-disc", media_sha,
                              std::make_shared<const Bytes>(2352, 0)});

    // Features stand in the order of the package, each followed by its options: hud comes before
    // extras, which sorting by name would turn round. The order is part of the fingerprint, so a
    // change here changes the digest of a plan that is otherwise the same.
    const std::string expected = "source_disc=" + disc +
                                 "\n"
                                 "ex.widescreen@1.2.0\n"
                                 "feature:aspect=enabled\n"
                                 "feature:aspect:mode=wide\n"
                                 "feature:hud=enabled\n"
                                 "feature:hud:opacity=80\n"
                                 "feature:extras=disabled\n"
                                 "feature:extras:level=2\n"
                                 "main_exe@801fc0a4:0c01f00d>3c0a801f:ex.widescreen:aspect\n"
                                 "sparse_disc_user@1a2b0:guard=00112233:owned=1=aa,3=bb,:ex.widescreen:hud\n"
                                 "disc_user_overlay@2f000:" +
                                 payload_sha +
                                 "::ex.widescreen:aspect\n"
                                 "plugin:ex.widescreen.hud:ex.widescreen:hud\n"
                                 "resource:ex.widescreen:aspect:donor=psx-disc:2352:" +
                                 media_sha + "\n";
    const std::string text = text_of({&p, &host_only}, sel, plan, disc);
    EXPECT_EQ(text, expected);
    // the digest of that text, taken independently of our SHA-256 code
    EXPECT_EQ(fingerprint_text(text), "83819cc17f1d44d5c276a72706ab8c50bc17524987df06d43fa4081187f33d9c");

    // the resource is named by its bytes, not where it lies
    plan.resources[0].path = "/elsewhere/donor.bin";
    EXPECT_EQ(text_of({&p, &host_only}, sel, plan, disc), expected);
    // an unverified resource is named by its path as stored
    plan.resources[0].bytes = nullptr;
    // In this form the line ends right after the path, with no kind, size or digest.
    EXPECT_NE(text_of({&p}, sel, plan, disc).find(":donor=/elsewhere/donor.bin\n"), std::string::npos);
#ifndef _WIN32
    // bytes that are no UTF-8 are written as the path holds them
    plan.resources[0].path = "/x/\xff\xfe.bin";
    EXPECT_NE(text_of({&p}, sel, plan, disc).find(":donor=/x/\xff\xfe.bin\n"), std::string::npos);
#endif
}

TEST(ModPlanText, EmptyPlanNumbersAndTheLegacyFeature)
{
    ModResolution plan;
    // With no packages the disc line is left, still closed by a newline. The disc text goes in as
    // given, here a single letter.
    EXPECT_EQ(text_of({}, {}, plan, "d"), "source_disc=d\n");
    EXPECT_EQ(fingerprint_text(std::string("source_disc=d\n")),
              "1a2314e856b77abe7e2b4599df6d7f0f0fd813707d016688c558940a788354fa");

    ModPackage legacy;
    legacy.id = "old";
    legacy.version = "1.0.0";
    ModFeature f = feature("legacy", false);
    // An implicit feature takes its state from the package's own enabled flag and values in the
    // selection, not from the features map. That is why the entry for "old" below fills those two
    // and the text still says "feature:legacy".
    f.implicit = true;
    legacy.features = {f};
    legacy.options = {option("legacy", "n", "3")};
    // Addresses are not padded, so 0 prints as "0" and 255 as "ff", while data bytes keep two
    // digits, as in "0a".
    plan.writes.push_back({ModPatchTarget::main_exe, 0, {0x0a}, {0xff}, {}, "old", "legacy"});
    plan.writes.push_back({ModPatchTarget::disc_raw, 255, {0x10}, {}, {{0, {0x01}}}, "old", "legacy"});
    // The patch's file name does not reach the text, and the size 1234 is printed in decimal.
    plan.derived_discs.push_back({"vcdiff", "p.vcdiff", "ab", 1234, "cd", "old"});
    std::map<std::string, ModSelection> sel;
    sel["old"].enabled = true;
    sel["old"].values["n"] = "7";
    EXPECT_EQ(text_of({&legacy}, sel, plan, "d"), "source_disc=d\nold@1.0.0\nfeature:legacy=enabled\n"
                                                  "feature:legacy:n=7\nmain_exe@0:0a>ff:old:legacy\n"
                                                  "sparse_disc_raw@ff:guard=10:owned=0=01,:old:legacy\n"
                                                  "derived_disc:vcdiff:ab:1234:cd:old\n");
    // no entry: manifest defaults
    EXPECT_EQ(text_of({&legacy}, {}, ModResolution{}, "d"),
              "source_disc=d\nold@1.0.0\nfeature:legacy=disabled\nfeature:legacy:n=3\n");
    // The end of the range is exclusive, so the single byte 0x1a2f ends at 0x1a30.
    EXPECT_EQ(overlap_resource(ModPatchTarget::disc_user, 0x1a2f), "disc_user:0x1a2f-0x1a30");
    EXPECT_EQ(hex_bytes({0x0a, 0xff, 0x00}), "0aff00");
}

// The value goes in as the option's default, so an empty selection is enough to bring it to the
// patch step.
ModPackage int_package(const std::string& value)
{
    ModPackage p;
    p.id = "p";
    p.features = {feature("f", true)};
    p.options = {option("f", "n", value)};
    // Lowered so that "-1" is within the option's range and its refusal comes from the encoding.
    p.options[0].min = -10;
    return p;
}

// Builds a patch whose bytes come from option n. The addend is added to the value before it is
// encoded, the offset says where in the guard the encoded bytes go, and the rest of the
// replacement is copied from the guard.
ModPatch replace_from(const Bytes& guard, ModValueEncoding encoding, int64_t offset = 0, int64_t addend = 0)
{
    ModPatch patch;
    patch.feature = "f";
    patch.target = ModPatchTarget::main_exe;
    patch.address = 0x80010000u;
    patch.expected = guard;
    patch.replace_option = "n";
    patch.encoding = encoding;
    patch.replace_offset = offset;
    patch.addend = addend;
    return patch;
}

TEST(ModPatchStep, OptionValuesThroughTheirEncodings)
{
    const Bytes pair = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};
    // An empty replace with error false means the step succeeds quietly without a write; with
    // error true it must report a failure.
    struct Case {
        const char* value;
        ModValueEncoding encoding;
        int64_t offset, addend;
        Bytes guard;
        Bytes replace; // empty: no write
        bool error;
    };
    using E = ModValueEncoding;
    // 4660 is 0x1234, stored low byte first at offset 2 as 34 12 behind the guard's 00 11.
    // 305419896 is 0x12345678: the LUI/ORI pair takes 0x1234 in bytes 0 and 1 and 0x5678 in bytes
    // 4 and 5, keeping the other half of both instructions. The range test follows the addend, so
    // 254 plus 1 still fits a byte, and 1 plus INT64_MAX is an error, not a wrapped number. "+1"
    // fails as text. Values above the option's maximum of 1000000 still encode, so this step does
    // not enforce that limit.
    const Case cases[] = {
        {"4660", E::u16le, 2, 0, {0x00, 0x11, 0x22, 0x33}, {0x00, 0x11, 0x34, 0x12}, false},
        {"305419896", E::mips_lui_ori_u32, 0, 0, pair, {0x34, 0x12, 0xa2, 0xa3, 0x78, 0x56, 0xa6, 0xa7}, false},
        {"4294967295", E::u32le, 0, 0, {0, 0, 0, 0}, {0xff, 0xff, 0xff, 0xff}, false},
        {"255", E::u8, 0, 0, {0}, {0xff}, false},
        {"254", E::u8, 0, 1, {0}, {0xff}, false},
        {"256", E::u8, 0, 0, {0}, {}, true},
        {"-1", E::u8, 0, 0, {0}, {}, true},
        {"-1", E::u16le, 0, 0, {0, 0}, {}, true},
        {"-1", E::u32le, 0, 0, {0, 0, 0, 0}, {}, true},
        {"-1", E::mips_lui_ori_u32, 0, 0, pair, {}, true},
        {"4294967296", E::mips_lui_ori_u32, 0, 0, pair, {}, true},
        {"4294967296", E::u32le, 0, 0, {0, 0, 0, 0}, {}, true},
        {"65536", E::u16le, 0, 0, {0, 0}, {}, true},
        {"1", E::u8, 0, INT64_MAX, {0}, {}, true},
        {"+1", E::u8, 0, 0, {0}, {}, true},
        {"1", E::u16le, 0, -1, {0, 0}, {}, false}, // 0 encodes to the guard: no write
    };
    for (const Case& c : cases) {
        const ModPackage p = int_package(c.value);
        std::vector<Write> writes;
        std::vector<std::string> errors;
        patch_step(p, empty_selection(), replace_from(c.guard, c.encoding, c.offset, c.addend), writes, errors);
        SCOPED_TRACE(std::string(c.value) + " addend " + std::to_string(c.addend));
        if (c.error) {
            // Unreadable text, overflow and a value too large for the encoding share this message,
            // and it must be reported exactly once.
            EXPECT_EQ(errors, std::vector<std::string>{"p/f: could not encode replace_from option n"});
            EXPECT_TRUE(writes.empty());
            continue;
        }
        EXPECT_TRUE(errors.empty());
        if (c.replace.empty()) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].replace, c.replace);
        // The write keeps the full guard, including the bytes that the option does not change.
        EXPECT_EQ(writes[0].expected, c.guard);
        EXPECT_EQ(writes[0].package, "p");
    }
}

TEST(ModPatchStep, OmitWhenDefaultLiteralAndSparseFields)
{
    ModPackage p = int_package("5");
    std::vector<Write> writes;
    std::vector<std::string> errors;
    // The guard is 0x07 on purpose: the option value 7, chosen further down, encodes to exactly
    // that byte.
    ModPatch omit = replace_from({0x07}, ModValueEncoding::u8);
    omit.omit_when_default = true;
    patch_step(p, empty_selection(), omit, writes, errors);
    EXPECT_TRUE(writes.empty()); // option at its default
    ModSelection chosen;
    chosen.features["f"] = {true, true, {{"n", "7"}}, {}};
    // With omit_when_default set, the comparison with the default decides, and equality with the
    // guard no longer drops the write. The same writes vector is passed on through the whole test,
    // so the sizes below are running totals.
    patch_step(p, chosen, omit, writes, errors);
    ASSERT_EQ(writes.size(), 1u); // another value, equal to the guard: written all the same
    EXPECT_EQ(writes[0].replace, Bytes{0x07});

    // No replace_option is named, so the bytes are taken from replace as they stand.
    ModPatch literal;
    literal.feature = "f";
    literal.expected = {1, 2};
    literal.replace = {1, 2};
    patch_step(p, empty_selection(), literal, writes, errors);
    EXPECT_EQ(writes.size(), 2u); // a literal equal to its guard is still a write

    // fields out of order, one equal to the guard, a LUI/ORI field whose
    // upper half is the guard's
    ModPatch sparse;
    // The option is 5, so the LUI/ORI field has the upper half 0x0000, which equals guard bytes 0
    // and 1 and is dropped, and the lower half 05 00, which goes to offset 4. The literal 0x11 at
    // offset 6 equals the guard and is dropped too. What remains comes out sorted by offset, 4 and
    // then 8, as the conflict pass requires.
    sparse.feature = "f";
    sparse.expected = {0x00, 0x00, 0xee, 0xee, 0x00, 0x00, 0x11, 0x22, 0x33};
    ModPatchField lit_late{8, {0x44}, "", ModValueEncoding::u8, 0};
    ModPatchField lit_same{6, {0x11}, "", ModValueEncoding::u8, 0};
    ModPatchField mips{0, {}, "n", ModValueEncoding::mips_lui_ori_u32, 0};
    sparse.fields = {lit_late, lit_same, mips};
    patch_step(p, empty_selection(), sparse, writes, errors);
    ASSERT_EQ(writes.size(), 3u);
    const Write& w = writes[2];
    ASSERT_EQ(w.fields.size(), 2u);
    EXPECT_EQ(w.fields[0].offset, 4u);
    EXPECT_EQ(w.fields[0].bytes, (Bytes{0x05, 0x00}));
    EXPECT_EQ(w.fields[1].offset, 8u);
    // A sparse write is told apart by its empty replace; its bytes are in the fields.
    EXPECT_TRUE(w.replace.empty());

    sparse.fields = {lit_same};
    patch_step(p, empty_selection(), sparse, writes, errors);
    EXPECT_EQ(writes.size(), 3u); // nothing left to write
    ModPackage big = int_package("256");
    // The u8 field cannot hold 256. The literal beside it could be written, but one failed field
    // drops the whole patch, so the total stays at 3.
    sparse.fields = {{0, {}, "n", ModValueEncoding::u8, 0}, lit_late};
    patch_step(big, empty_selection(), sparse, writes, errors);
    EXPECT_EQ(errors, std::vector<std::string>{"p/f: could not encode sparse field option n"});
    EXPECT_EQ(writes.size(), 3u);
}

// A plain write owns each byte it covers, so guard and replacement must have the same length.
Write plain(uint64_t at, Bytes guard, Bytes replace, const std::string& owner)
{
    return {ModPatchTarget::disc_user, at, std::move(guard), std::move(replace), {}, owner, "f"};
}

// A sparse write owns just the bytes of its fields; the rest of its guard is a claim about what is
// already there.
Write sparse(uint64_t at, Bytes guard, std::vector<Write::Field> fields, const std::string& owner)
{
    return {ModPatchTarget::disc_user, at, std::move(guard), {}, std::move(fields), owner, "f"};
}

TEST(ModConflicts, WritesAcceptedOrRefused)
{
    // The input order matters: a later write is checked against those already accepted, and on a
    // conflict the earlier one stays.
    struct Case {
        const char* name;
        std::vector<Write> writes;
        size_t accepted;
        std::vector<std::string> errors;
    };
    // An identical write is merged without an error, while agreeing writes over different ranges
    // are both kept. In the guard case, a expects 3 at byte 18 and b expects 4, hence the range
    // 0x12-0x13. In the collision case, both put 8 at byte 17, but 9 meets 6 at byte 18. The
    // invalid writes are an empty one, a replacement longer than its guard, a field running past
    // the guard (offset 1 plus 2 bytes over a length of 2), and fields out of order.
    const Case cases[] = {
        {"same write twice", {plain(16, {1, 2}, {3, 4}, "a"), plain(16, {1, 2}, {3, 4}, "b")}, 1, {}},
        {"guards differ outside owned bytes",
         {sparse(16, {1, 2, 3}, {{0, {9}}}, "a"), sparse(18, {4}, {{0, {5}}}, "b")},
         1,
         {"b/f has an incompatible guard at disc_user:0x12-0x13 with a/f"}},
        {"disjoint fields over one guard",
         {sparse(16, {1, 2, 3, 4}, {{0, {9}}}, "a"), sparse(16, {1, 2, 3, 4}, {{2, {8}}}, "b")},
         2,
         {}},
        {"same bytes where owned bytes overlap",
         {plain(16, {1, 2, 3}, {7, 8, 9}, "a"), plain(17, {2, 3}, {8, 9}, "b")},
         2,
         {}},
        {"one different owned byte",
         {plain(16, {1, 2, 3}, {7, 8, 9}, "a"), plain(17, {2, 3}, {8, 6}, "b")},
         1,
         {"b/f collides at disc_user:0x12-0x13 with a/f"}},
        {"invalid writes",
         {plain(16, {}, {}, "a"), plain(16, {1}, {1, 2}, "b"), sparse(16, {1, 2}, {{1, {5, 6}}}, "c"),
          sparse(16, {1, 2}, {{1, {5}}, {0, {6}}}, "d")},
         0,
         {"a/f: resolver emitted invalid write", "b/f: resolver emitted invalid write",
          "c/f: resolver emitted invalid write", "d/f: resolver emitted invalid write"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        std::vector<ModResolution::Diagnostic> diagnostics;
        const auto accepted = accept_writes(c.writes, errors, diagnostics);
        EXPECT_EQ(accepted.size(), c.accepted) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
    // another target never meets
    Write exe = plain(16, {9}, {8}, "b");
    // Offset 16 is the same and the guards differ, 1 against 9, so this pair would clash within
    // one target.
    exe.target = ModPatchTarget::main_exe;
    std::vector<std::string> errors;
    std::vector<ModResolution::Diagnostic> diagnostics;
    EXPECT_EQ(accept_writes({plain(16, {1}, {2}, "a"), exe}, errors, diagnostics).size(), 2u);
    accept_writes({plain(16, {1, 2, 3}, {7, 8, 9}, "a"), plain(17, {2, 3}, {8, 6}, "b")}, errors, diagnostics);
    // Exactly one entry also shows that the call before, which accepted both writes, added none.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].key, "disc_user:0x12-0x13");
    // package is the refused side and related_package the one that stands.
    EXPECT_EQ(diagnostics[0].package, "b");
    EXPECT_EQ(diagnostics[0].related_package, "a");
    EXPECT_EQ(diagnostics[0].message, errors.back());
}

TEST(ModConflicts, OverlaysAgainstWritesAndEachOther)
{
    using O = ModResolution::Overlay;
    // Owns bytes 100 and 101 with the values 5 and 6, against which the overlays are checked.
    const std::vector<Write> writes = {plain(100, {0, 0}, {5, 6}, "w")};
    auto ov = [](uint64_t at, Bytes payload, const std::string& owner, const std::string& stock = "") {
        return O{ModPatchTarget::disc_user, at, std::move(payload), "", stock, owner, "f"};
    };
    std::vector<std::string> errors;
    std::vector<ModResolution::Diagnostic> diagnostics;
    // Overlay a covers 99 to 101 and agrees with the write on 5 and 6. b puts 7 at 101, where the
    // write has 6, and is refused. c repeats a and is dropped without an error. d shares byte 99
    // with a, both putting 1 there, so it stays. e puts 2 at that byte and is refused, with a
    // named as the other side. f has a's range and payload but is kept apart by its stock digest.
    const auto accepted = accept_overlays(
        {ov(99, {1, 5, 6}, "a"), ov(101, {7}, "b"), ov(99, {1, 5, 6}, "c"), ov(98, {3, 1}, "d"),
         ov(98, {3, 2}, "e"), ov(99, {1, 5, 6}, "f", std::string(64, 'a'))},
        writes, errors, diagnostics);
    EXPECT_EQ(errors, (std::vector<std::string>{"b/f collides at disc_user:0x65-0x66 with w/f",
                                                "e/f collides at disc_user:0x63-0x64 with a/f"}));
    ASSERT_EQ(accepted.size(), 3u);
    EXPECT_EQ(accepted[1].package, "d"); // same byte on the overlap, another range
    EXPECT_EQ(accepted[2].package, "f"); // another stock hash
    // One for each error; the repeated overlay c leaves none.
    EXPECT_EQ(diagnostics.size(), 2u);
}

} // namespace
