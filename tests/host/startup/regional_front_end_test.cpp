/*
 * Checks how start-up with a regional catalog finds the build that serves a disc, hands over to it
 * and remembers the choice. The catalog tests call the parser in this process; the front-end tests
 * run copies of the probe as child programs and read their exit code and output. Profiles carry a
 * disc's digest and size, so the fixture writes its discs first and computes both from the files.
 * The selection record on disk carries state from one run to the next, so the order of runs within
 * a test matters.
 */
#include "host/startup/regional_front_end.h"

#include "devices/disc/disc_test_images.h"
#include "mods/psx_sha256_file.h"
#include "probe_package.h"

#include <gtest/gtest.h>

#include <algorithm>

using hostprobe::Package;
using hostprobe::value;
using hostprobe::write_file;
namespace fs = std::filesystem;
namespace regional = KelvaniteV4::regional;

namespace {

// A digest of the right form for catalog cases in which no disc has to match.
const std::string kSha(64, 'a');

std::string sha256_hex(const fs::path& p)
{
    uint8_t d[32];
    EXPECT_EQ(psx_sha256_file(p, d), PSX_FILE_HASH_OK);
    char buf[65];
    // Each call writes two digits and a terminator that the next call overwrites. The last one, at
    // offset 62, puts its terminator in buf[64], the final byte. The digits are lower case, which
    // matching depends on.
    for (int i = 0; i < 32; i++)
        std::snprintf(buf + 2 * i, 3, "%02x", d[i]);
    return buf;
}

// The fixture disc booting another serial (same length as its own).
std::vector<uint8_t> disc_with_serial(const std::string& boot_name)
{
    std::vector<uint8_t> bytes = disctest::fixture_iso();
    const std::string from = "SLUS_123.45";
    // Replaces each occurrence in place and searches on from the end of the copy. `boot_name` must
    // have the 11 characters of `from`: a longer name would overwrite the bytes behind it, a
    // shorter one would leave a tail of the old serial.
    for (auto it = bytes.begin();
         (it = std::search(it, bytes.end(), from.begin(), from.end())) != bytes.end();)
        it = std::copy(boot_name.begin(), boot_name.end(), it);
    return bytes;
}

// The values go in without escaping, so they must already be valid inside a quoted TOML string.
std::string profile(const std::string& id, const std::string& sha, int64_t size, const std::string& backend)
{
    return "[[profile]]\nid = \"" + id + "\"\nsha256 = \"" + sha + "\"\nsize = " + std::to_string(size) +
           "\nbackend = \"" + backend + "\"\n";
}

// Collects the "arg=" lines in order. After a match the search goes on at the line's end, so
// "arg=" inside an argument is not taken for another one.
std::vector<std::string> args_of(const std::string& out)
{
    std::vector<std::string> args;
    size_t pos = 0;
    while ((pos = out.find("arg=", pos)) != std::string::npos) {
        const size_t end = out.find('\n', pos);
        args.push_back(out.substr(pos + 4, end - pos - 4));
        pos = end;
    }
    return args;
}

// Looks in `dir` itself and not below it, which is enough for leftovers beside the record.
bool has_tmp_file(const fs::path& dir)
{
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".tmp")
            return true;
    return false;
}

// A package with two regional builds (French and German discs) and discs
// outside it: a.iso (SLES-00001, served by fr), b.iso (SLES-00002, by de),
// c.iso (SLES-00003, not in the catalog).
struct RegionalPackage {
    Package pkg; // root holds the catalog; its own copy is not declared
    fs::path fr, de, a, b, c;

    explicit RegionalPackage(const std::string& extra_catalog = "")
    {
        fr = pkg.root() / "fr" / "kelvanite-fr";
        de = pkg.root() / "de" / "kelvanite-de";
        fs::create_directories(fr.parent_path());
        fs::create_directories(de.parent_path());
        // Both builds are copies of the same probe, so the path they are started from is all that
        // tells them apart.
        fs::copy_file(pkg.exe(), fr);
        fs::copy_file(pkg.exe(), de);
        a = pkg.scratch() / "discs" / "a.iso";
        b = pkg.scratch() / "discs" / "b.iso";
        c = pkg.scratch() / "discs" / "c.iso";
        write_file(a, disc_with_serial("SLES_000.01"));
        write_file(b, disc_with_serial("SLES_000.02"));
        write_file(c, disc_with_serial("SLES_000.03"));
        // The discs must be written by now, because their digests and sizes are read back from the
        // files. `extra_catalog` follows the two profiles.
        write_catalog(profile("SLES-00001", sha256_hex(a), int64_t(fs::file_size(a)), "fr/kelvanite-fr") +
                      profile("SLES-00002", sha256_hex(b), int64_t(fs::file_size(b)), "de/kelvanite-de") +
                      extra_catalog);
    }
    // Replaces the whole catalog, so a test can swap it between runs.
    void write_catalog(const std::string& text) const { write_file(pkg.root() / "regional-launch.toml", text); }
    fs::path record() const { return pkg.root() / "europe-selection.toml"; }
    // The working directory is the scratch folder, not the package, so catalog and record have to
    // be found from the executable's place.
    psxtest::ProgramRun run(const fs::path& build, const std::vector<std::string>& args) const
    {
        return psxtest::run_program(build, args, {}, pkg.scratch());
    }
};

} // namespace

TEST(RegionalCatalog, EveryRefusal)
{
    psxtest::TempDir t;
    const fs::path root = t.path();
    write_file(root / "fr" / "game", "");
    // Gives one file two names that differ as text, so the duplicate check has to look at the file
    // itself and not just at the normalised path.
    fs::create_symlink(root / "fr" / "game", root / "alias");
    // "fr/../../game" enters the package and then climbs out, so looking for a leading ".." would
    // miss it. "de/../fr/game" comes down to "fr/game" although there is no "de" folder. In the
    // UTF-8 case the text before the bad byte, "note = '", is 8 characters long, hence column 9.
    struct Case {
        const char* name;
        std::string text;
        std::string error; // "" accepted
    } cases[] = {
        {"accepted", profile("SLES-1", kSha, 10, "fr/game"), ""},
        {"absolute backend", profile("SLES-1", kSha, 10, "/usr/bin/game"), "Profile backend must be relative"},
        {"empty backend", profile("SLES-1", kSha, 10, ""), "Profile backend must be relative"},
        {"escaping backend", profile("SLES-1", kSha, 10, "../outside/game"), "Profile backend escapes package"},
        {"detour escaping", profile("SLES-1", kSha, 10, "fr/../../game"), "Profile backend escapes package"},
        {"empty id", profile("", kSha, 10, "fr/game"), "Invalid regional identity"},
        {"short digest", profile("SLES-1", kSha.substr(1), 10, "fr/game"), "Invalid regional identity"},
        {"zero size", profile("SLES-1", kSha, 0, "fr/game"), "Invalid regional identity"},
        {"same id", profile("SLES-1", kSha, 10, "fr/game") + profile("SLES-1", kSha, 10, "de/game"),
         "Duplicate regional profile"},
        {"same backend through ..", profile("SLES-1", kSha, 10, "fr/game") + profile("SLES-2", kSha, 10, "de/../fr/game"),
         "Duplicate regional profile"},
        {"not UTF-8", "note = '\xff'\n" + profile("SLES-1", kSha, 10, "fr/game"),
         "catalog: invalid UTF-8 byte 0xFF at line 1, column 9"},
        {"same file by link", profile("SLES-1", kSha, 10, "fr/game") + profile("SLES-2", kSha, 10, "alias"),
         "Duplicate regional profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const regional::Catalog cat = regional::parse_catalog(c.text, "catalog", root);
            // Reached when parsing succeeds, so it fails for a case that should have been refused.
            // The handler covers the reverse: an unexpected error is compared with "".
            EXPECT_EQ(c.error, "");
            EXPECT_EQ(cat.profiles.size(), 1u);
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(RegionalCatalog, FieldsAndTheirTypes)
{
    psxtest::TempDir t;
    // The backend comes back joined to the package root with "x/.." resolved, although no "x"
    // exists.
    const regional::Catalog cat = regional::parse_catalog(
        "disc_selection_locked = true\n" + profile("SLES-1", kSha, 123, "x/../game"), "catalog", t.path());
    EXPECT_TRUE(cat.disc_selection_locked);
    ASSERT_EQ(cat.profiles.size(), 1u);
    EXPECT_EQ(cat.profiles[0].id, "SLES-1");
    EXPECT_EQ(cat.profiles[0].size, 123);
    EXPECT_EQ(cat.profiles[0].backend, t.path() / "game");
    // A lock value of the wrong type reads as false, whereas a size of the wrong type, below,
    // refuses the catalog.
    EXPECT_FALSE(regional::parse_catalog("disc_selection_locked = \"yes\"\n" + profile("S", kSha, 1, "g"), "c",
                                         t.path())
                     .disc_selection_locked);
    for (const std::string& bad : {std::string("disc_selection_locked = true\n"), // no profiles
                                  std::string("[[profile]]\nid = \"S\"\nsha256 = \"") + kSha +
                                      "\"\nsize = \"10\"\nbackend = \"g\"\n",
                                  std::string("[[profile]\n")}) {
        EXPECT_THROW(regional::parse_catalog(bad, "c", t.path()), std::exception) << bad;
    }
    EXPECT_EQ(regional::selection_disc_from_text("profile = \"S\"\ndisc = \"/d/a b.iso\"\n", "r"), "/d/a b.iso");
    // A record without a disc throws and does not yield an empty path.
    EXPECT_THROW(regional::selection_disc_from_text("profile = \"S\"\n", "r"), std::exception);
}

TEST(RegionalFrontEnd, WithoutCatalogStartUpGoesOn)
{
    const Package pkg;
    const auto r = pkg.run({"--disc", "/nowhere.iso"});
    EXPECT_EQ(r.exit_code, 0);
    // The empty value means that the line was printed with nothing selected; value() gives
    // "<missing>" when there is no line. The disc does not exist, yet without a catalog nobody
    // complains.
    EXPECT_EQ(value(r.out, "continue selected"), "");
    EXPECT_EQ(r.err, "");
}

TEST(RegionalFrontEnd, UndeclaredExecutableAndBrokenCatalogEndTheRun)
{
    const RegionalPackage rp;
    auto r = rp.pkg.run({}); // the package's own copy is no declared build
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "regional launcher: Executable not declared in regional catalog\n");

    // The running build is missing from this catalog too, but the error is about the path: the
    // catalog is checked before the executable is looked up in it.
    rp.write_catalog(profile("SLES-00001", kSha, 1, "../elsewhere"));
    r = rp.run(rp.fr, {});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "regional launcher: Profile backend escapes package\n");

    rp.write_catalog("[[profile]\n");
    r = rp.run(rp.fr, {});
    EXPECT_EQ(r.exit_code, 1);
    // Tests for the prefix alone, as the rest is the TOML parser's own wording.
    EXPECT_EQ(r.err.rfind("regional launcher: ", 0), 0u) << r.err;
}

TEST(RegionalFrontEnd, ProbesPrintTheirLines)
{
    const RegionalPackage rp;
    // The French build is asked about the German disc: it names the other build without starting
    // it and leaves no record.
    auto r = rp.run(rp.fr, {"--regional-probe", "--disc", rp.b.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "regional profile=SLES-00002 backend=kelvanite-de\n");
    EXPECT_FALSE(fs::exists(rp.record()));

    // Unlike the plain probe, this option writes the record, with both the profile and the disc
    // path.
    r = rp.run(rp.fr, {"--regional-select-only", "--disc", rp.a.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "regional profile=SLES-00001 backend=kelvanite-fr\n");
    const std::string rec = psxtest::read_text_file(rp.record());
    EXPECT_NE(rec.find("profile = \"SLES-00001\""), std::string::npos) << rec;
    EXPECT_EQ(regional::selection_disc_from_text(rec, "rec"), rp.a.string());

    // the same build serving its disc in exec-probe mode
    r = rp.run(rp.fr, {"--regional-exec-probe", "--disc", rp.a.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "regional entered=SLES-00001\n");

    // the launcher route hands over to the other build, which only reports
    r = rp.run(rp.fr, {"--regional-ui-route-probe", "--disc", rp.b.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "regional entered=SLES-00002\n");

    // probes without a disc
    fs::remove(rp.record());
    EXPECT_EQ(rp.run(rp.fr, {"--regional-probe"}).exit_code, 1);
}

TEST(RegionalFrontEnd, UnknownDiscEndsTheRunOnlyWhenAskedForByName)
{
    const RegionalPackage rp;
    auto r = rp.run(rp.fr, {"--disc", rp.c.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Unsupported European disc or missing backend\n");

    // The same unsupported disc, now coming from the record: the message is the same, but start-up
    // goes on with nothing selected. A stale record must not keep the program from starting.
    write_file(rp.record(), "profile = \"SLES-00003\"\ndisc = \"" + rp.c.string() + "\"\n");
    r = rp.run(rp.fr, {});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "Unsupported European disc or missing backend\n");
    EXPECT_EQ(value(r.out, "continue selected"), "");

    write_file(rp.record(), "this is = not a record [");
    r = rp.run(rp.fr, {});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "Ignoring unreadable European selection record\n");
}

TEST(RegionalFrontEnd, UpperCaseDigestNeverMatches)
{
    // The catalog accepts upper-case digits, as the error is not "Invalid regional identity". The
    // digest computed from the disc is lower case and the comparison is exact, so the profile
    // matches no disc.
    RegionalPackage rp;
    std::string upper = sha256_hex(rp.a);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    rp.write_catalog(profile("SLES-00001", upper, int64_t(fs::file_size(rp.a)), "fr/kelvanite-fr"));
    const auto r = rp.run(rp.fr, {"--regional-probe", "--disc", rp.a.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Unsupported European disc or missing backend\n");
}

TEST(RegionalFrontEnd, HandOverPassesTheArgumentsIntact)
{
    const RegionalPackage rp;
    // A space, a quote and a trailing backslash are what gets damaged when arguments are joined
    // into one command line. The last "--game" has no value after it and must survive.
    const std::vector<std::string> extra = {"--renderer", "two words", "quote\"d", "trailing\\", "--game"};
    std::vector<std::string> args = {"--game", "/x/game.toml", "--disc", rp.b.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = rp.run(rp.fr, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // the German build went on with its disc first, without --game and its value
    EXPECT_EQ(value(r.out, "continue selected"), rp.b.string()) << r.out << r.err;
    // The disc comes first, then the remaining arguments in their old order. The leading "--game"
    // is dropped with its value.
    std::vector<std::string> want = {"--disc", rp.b.string()};
    want.insert(want.end(), extra.begin(), extra.end());
    EXPECT_EQ(args_of(r.out), want);
    EXPECT_EQ(regional::selection_disc_from_text(psxtest::read_text_file(rp.record()), "rec"), rp.b.string());

    // a disc of this build goes on here, remembered
    const auto here = rp.run(rp.fr, {"--disc", rp.a.string()});
    EXPECT_EQ(here.exit_code, 0) << here.err;
    EXPECT_EQ(value(here.out, "continue selected"), rp.a.string());
    EXPECT_EQ(regional::selection_disc_from_text(psxtest::read_text_file(rp.record()), "rec"), rp.a.string());
}

TEST(RegionalFrontEnd, LauncherPickAndHandOver)
{
    const RegionalPackage rp;
    // The pick answers 0 when this build serves the disc, 1 when another one does and -1 when none
    // does. For 0 the record is written at once.
    auto r = rp.run(rp.fr, {"pick", rp.a.string()});
    EXPECT_EQ(value(r.out, "picked"), "0") << r.err;
    EXPECT_EQ(regional::selection_disc_from_text(psxtest::read_text_file(rp.record()), "rec"), rp.a.string());

    // Clears the French selection, so that the check for no record below proves something.
    fs::remove(rp.record());
    r = rp.run(rp.fr, {"pick", rp.b.string()});
    EXPECT_EQ(value(r.out, "picked"), "1") << r.err;
    EXPECT_FALSE(fs::exists(rp.record())); // nothing written before the hand-over

    // For another build's disc the record is written as part of the hand-over.
    r = rp.run(rp.fr, {"pick", rp.b.string(), "handoff"});
    EXPECT_EQ(value(r.out, "handoff"), "0") << r.err;
    EXPECT_EQ(regional::selection_disc_from_text(psxtest::read_text_file(rp.record()), "rec"), rp.b.string());

    fs::remove(rp.record());
    r = rp.run(rp.fr, {"pick", rp.c.string()});
    EXPECT_EQ(value(r.out, "picked"), "-1");
}

TEST(RegionalFrontEnd, FailedSelectionWriteLeavesNoTemporary)
{
    const RegionalPackage rp;
    // A folder with something in it stands where the record belongs, so no file can be moved over
    // it and the final step of the write fails.
    fs::create_directories(rp.record() / "occupied");
    const auto r = rp.run(rp.fr, {"--regional-select-only", "--disc", rp.a.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "regional launcher: Cannot commit regional selection\n");
    EXPECT_FALSE(has_tmp_file(rp.pkg.root()));
    // The failed write must also leave what was at the record's path untouched.
    EXPECT_TRUE(fs::is_directory(rp.record() / "occupied"));
}
