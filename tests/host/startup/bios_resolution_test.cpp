/*
 * Pins down which BIOS image the host starts with and the exact text a player gets when one is
 * refused. The BiosVerdict tests call the checking functions in this process, so they share the
 * registered backends, psx_bios_active and g_headless; the one that registers a further backend
 * runs in a fresh process. The BiosResolution tests lay out a scratch package, run a probe program
 * on it and read named values from its output. Messages arrive on stderr and are often compared
 * whole, so a changed word or newline fails here.
 */
#include "host/startup/bios_resolution.h"
#include "host/startup/bundled_bios.h"

#include "host/startup/session_flags.h"
#include "probe_package.h"
#include "support/crc_forge.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

using hostprobe::kDash;
using hostprobe::Package;
using hostprobe::value;
using hostprobe::write_file;
namespace fs = std::filesystem;

namespace {

// This program links the compiled-in backend and registers it, as the game
// host does at start.
const int s_bundled = psx_register_bundled_bios();

const std::string kStandinId = "KELVANITE-STANDIN";
// Accepted list when no retail backend is registered but modules can be built. The suffix marks an
// image that has no backend yet; once one is registered under the same id, the entry appears once
// and without the suffix.
const std::string kFourBuilt =
    "SCPH-1001 (512 KB, built on first use), SCPH-5500 (512 KB, built on first use), "
    "SCPH-5501 (512 KB, built on first use), SCPH-5552 (512 KB, built on first use)";

// The complete refusal text, compared byte for byte. size is decimal and crc is eight zero-padded
// hex digits without 0x, so both come in as strings: a missing file gives "0" and "00000000".
std::string mismatch(const std::string& size, const std::string& crc, const std::string& accepted)
{
    return "BIOS Mismatch: That BIOS (" + size + " bytes, CRC32 " + crc +
           ") is not an image this build was compiled from.\n\nThis build accepts: " + accepted +
           "\n\nThe compiled-in code would execute against mismatched data and crash.\n";
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A package whose built-in image lies in bios/ as the build puts it.
void add_openbios(const Package& pkg)
{
    // copy_file does not create the folder, and it throws if the target already exists, so call
    // this once per package.
    fs::create_directories(pkg.root() / "bios");
    fs::copy_file(BIOS_ROM, pkg.root() / "bios" / "OpenBIOS.BIN");
}

} // namespace

// The table separates three stages: the size is set once the file opens, the CRC once the whole
// file is read, and a backend comes back only on a match. small.bin gives size 1000, an untouched
// CRC and null; scph1001.bin gets its real CRC and still null.
TEST(BiosVerdict, BackendOfAFileBySizeAndCrc)
{
    psxtest::TempDir t;
    write_file(t / "standin.bin", psxtest::read_text_file(BIOS_ROM));
    write_file(t / "scph1001.bin", psxtest::made_up_bios(1, 0x37157331u));
    write_file(t / "small.bin", std::string(1000, 'x'));
    write_file(t / "empty.bin", std::string());
    fs::create_directory(t / "folder");
    {
        // a disc image chosen by mistake: several GiB, never read
        std::ofstream(t / "huge.bin");
        // 3 << 30 is 3221225472 bytes, more than a signed 32-bit size can hold. The stream above
        // is a temporary, so the file is already closed when it is resized.
        fs::resize_file(t / "huge.bin", 3ull << 30);
    }
    const PsxBiosBackend* bundled = psx_bios_bundled();
    ASSERT_NE(bundled, nullptr);
    struct Case {
        const char* file;
        const PsxBiosBackend* want;
        uint64_t size;
        uint32_t crc;
    } cases[] = {
        {"standin.bin", bundled, 524288, bundled->image->crc32},
        {"scph1001.bin", nullptr, 524288, 0x37157331u},
        {"small.bin", nullptr, 1000, 0xDEADBEEFu},
        {"huge.bin", nullptr, 3ull << 30, 0xDEADBEEFu},
        {"empty.bin", nullptr, 0, 0xDEADBEEFu},
        {"missing.bin", nullptr, 77, 0xDEADBEEFu},
        {"folder", nullptr, 77, 0xDEADBEEFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        uint32_t crc = 0xDEADBEEFu; // left alone unless the whole file was read
        uint64_t size = 77;         // left alone unless the file opened
        EXPECT_EQ(bios_backend_for_file(t / c.file, &crc, &size), c.want);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(crc, c.crc);
    }
    EXPECT_EQ(bios_backend_for_file(t / "standin.bin", nullptr, nullptr), bundled);
}

// Refusals are read from stderr with g_headless on, and the flag is reset afterwards because it is
// shared by the process. Values that were not read print as zero: small.bin shows its 1000 bytes
// but CRC 00000000, and missing.bin shows zero for both.
TEST(BiosVerdict, ValidationActivatesOrTellsWhy)
{
    psxtest::TempDir t;
    write_file(t / "standin.bin", psxtest::read_text_file(BIOS_ROM));
    write_file(t / "other.bin", psxtest::made_up_bios(2, 0x12345678u));
    write_file(t / "small.bin", std::string(1000, 'x'));
    g_headless = 1;
    struct Case {
        const char* file;
        bool ok;
        std::string err;
    } cases[] = {
        {"standin.bin", true, ""},
        {"other.bin", false, mismatch("524288", "12345678", "(this build ships its own BIOS)")},
        {"small.bin", false, mismatch("1000", "00000000", "(this build ships its own BIOS)")},
        {"missing.bin", false, mismatch("0", "00000000", "(this build ships its own BIOS)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(validate_bios_for_launch(t / c.file), c.ok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    }
    g_headless = 0;
    // The accepted case ran first, so this shows that the three refusals after it left the active
    // backend alone.
    EXPECT_EQ(psx_bios_active, psx_bios_bundled());
}

TEST(BiosVerdict, RegisteredRetailBackendIsAcceptedAndListed)
{
    // Registration is process-wide, so a child process keeps this backend away from the tests that
    // expect the "ships its own BIOS" text. The backend and its image are static because the
    // registry keeps their address and exposes it as psx_bios_active. The list shows 524288 / 1024
    // = 512 KB and leaves out the bundled image.
    EXPECT_IN_FRESH_PROCESS({
        psxtest::TempDir t;
        write_file(t / "retail.bin", psxtest::made_up_bios(3, 0x0BADF00Du));
        static const PsxBiosImage img = {0, 0, 0, 0, 0, 524288, 0x0BADF00Du, 0, "", "SCPH-1001", 0};
        static const PsxBiosBackend retail = {&img, nullptr, nullptr, nullptr, 0, nullptr, 0};
        ASSERT_EQ(psx_bios_register(&retail), 1);
        EXPECT_TRUE(validate_bios_for_launch(t / "retail.bin"));
        EXPECT_EQ(psx_bios_active, &retail);
        EXPECT_EQ(bios_accepted_images(), "SCPH-1001 (512 KB)");
    });
}

// CRC and size must both match: 0x37157331 is SCPH-1001 at 524288 bytes and unknown at 524287.
TEST(BiosVerdict, KnownRetailImagesBySizeAndCrc)
{
    struct Case {
        uint32_t crc, size;
        const char* id;
    } cases[] = {
        {0x37157331u, 524288, "SCPH-1001"}, {0xFF3EEB8Cu, 524288, "SCPH-5500"},
        {0x8D8CB7E4u, 524288, "SCPH-5501"}, {0xD786F0B9u, 524288, "SCPH-5552"},
        {0x37157331u, 524287, nullptr},     {0x12345678u, 524288, nullptr},
    };
    for (const Case& c : cases) {
        const PsxKnownBiosImage* k = psx_known_bios_image(c.crc, c.size);
        // EXPECT_STREQ takes two null pointers as equal, so a null id means that the lookup must
        // find nothing.
        EXPECT_STREQ(k ? k->id : nullptr, c.id) << std::hex << c.crc;
    }
    EXPECT_STREQ(psx_expected_bios_label(), "SCPH1001.BIN");
}

// With no retail backend, the retail file is passed over without a message, though both the
// command line and bios.cfg name it. The package's own image is still checked by content: the
// right name with another CRC ends the start.
TEST(BiosResolution, OpenBiosBuildIgnoresOtherChoicesAndChecksItsImage)
{
    Package pkg;
    add_openbios(pkg);
    write_file(pkg.scratch() / "retail.bin", psxtest::made_up_bios(4, 0x37157331u));
    write_file(pkg.root() / "bios.cfg", (pkg.scratch() / "retail.bin").string() + "\n");
    const std::string retail = (pkg.scratch() / "retail.bin").string();

    auto r = pkg.run({"bios", "--cli", retail, "--explicit"}, {}, pkg.scratch());
    EXPECT_EQ(value(r.out, "bios"), (pkg.root() / "bios" / "OpenBIOS.BIN").string()) << r.err;
    EXPECT_EQ(value(r.out, "active"), kStandinId);
    EXPECT_EQ(r.err, "");

    // the current folder is looked at first
    fs::create_directories(pkg.scratch() / "bios");
    // The name is lower case here and OpenBIOS.BIN in the package; both spellings have to be
    // found.
    fs::copy_file(BIOS_ROM, pkg.scratch() / "bios" / "openbios.bin");
    r = pkg.run({"bios"}, {}, pkg.scratch());
    EXPECT_EQ(value(r.out, "bios"), (pkg.scratch() / "bios" / "openbios.bin").string()) << r.err;
    fs::remove_all(pkg.scratch() / "bios");

    write_file(pkg.root() / "bios" / "OpenBIOS.BIN", psxtest::made_up_bios(5, 0x11111111u));
    r = pkg.run({"bios"}, {}, pkg.scratch());
    EXPECT_EQ(value(r.out, "bios"), "");
    EXPECT_EQ(r.err, "Bundled BIOS Missing: This build ships its own BIOS (" + kStandinId +
                         "), but the bundled image is missing or does not match.\n\n"
                         "Expected next to the executable:\nbios/openbios.bin\n\nReinstall or rebuild.\n");
}

// --decisive makes the typed path the final word. Unlike the --explicit run in the test above, a
// refused file is not replaced by the good OpenBIOS.BIN in the package: bios stays empty and the
// verdict gives the typed file's size and CRC.
TEST(BiosResolution, ABiosTypedOnTheCommandLineWinsOrEndsWithItsVerdict)
{
    Package pkg;
    add_openbios(pkg);
    write_file(pkg.scratch() / "retail.bin", psxtest::made_up_bios(4, 0x37157331u));
    fs::copy_file(BIOS_ROM, pkg.scratch() / "copy.bin");
    struct Case {
        std::string file, bios, err;
    } cases[] = {
        // our own image under another name boots, not the bundled file
        {(pkg.scratch() / "copy.bin").string(), (pkg.scratch() / "copy.bin").string(), ""},
        // a retail image this build has no backend for
        {(pkg.scratch() / "retail.bin").string(), "", mismatch("524288", "37157331", "(this build ships its own BIOS)")},
        // a file that is not there: nothing was read
        {(pkg.scratch() / "none.bin").string(), "", mismatch("0", "00000000", "(this build ships its own BIOS)")},
    };
    for (const Case& c : cases) {
        const auto r = pkg.run({"bios", "--cli", c.file, "--decisive"}, {}, pkg.scratch());
        EXPECT_EQ(value(r.out, "bios"), c.bios) << c.file << "\n" << r.err;
        EXPECT_EQ(r.err, c.err) << c.file;
    }
}

TEST(BiosResolution, WithoutOpenBiosARememberedMismatchEndsWithoutAsking)
{
    Package pkg;
    add_openbios(pkg);
    write_file(pkg.root() / "bios" / "mine.bin", psxtest::made_up_bios(6, 0x12345678u));
    write_file(pkg.root() / "bios.cfg", "bios/mine.bin\n");
    // The CRC 12345678 in the message proves that the relative path from bios.cfg was found and
    // read. Nothing may follow the verdict, so a prompt after it would fail the comparison.
    const auto r = pkg.run({"bios", "--no-openbios"});
    EXPECT_EQ(value(r.out, "bios"), "");
    EXPECT_EQ(r.err, mismatch("524288", "12345678", "(this build ships its own BIOS)"));
}

// An empty package leaves nothing to judge, so the host goes on to ask. Being headless, it writes
// the notice, the step 1 instructions and then the refused prompt with its --bios hint, in that
// order.
TEST(BiosResolution, WithoutOpenBiosOrChoiceThePlayerIsAsked)
{
    Package pkg;
    const auto r = pkg.run({"bios", "--no-openbios", "--game-name", "Iron Lantern"});
    EXPECT_EQ(value(r.out, "bios"), "");
    const std::string accepted = "(this build ships its own BIOS)";
    EXPECT_EQ(r.err,
              "Iron Lantern " + kDash + " PlayStation BIOS needed: Iron Lantern requires a PlayStation BIOS.\n\n"
              "Step 1 of 2 " + kDash + " PlayStation BIOS\n\nIn the next window, select your PlayStation BIOS "
              "dump. This build requires the exact image it was compiled from: " + accepted +
              ". Usually named SCPH1001.BIN and exactly 512 KB. Dump from your own console or otherwise legally "
              "obtain it.\n\n(This is NOT the game disc " + kDash + " that is asked for next.)\n"
              "kelvanite: headless " + kDash + " cannot prompt for 'Iron Lantern " + kDash +
              " Step 1 of 2: select PlayStation BIOS (" + accepted + ")'.\n"
              "  Supply it on the command line:  --bios <path>   (or set it in game.toml).\n");
}

TEST(BiosResolution, SetupHostHasNoBackend)
{
    Package pkg(HOST_PROBE_SETUP);
    const auto r = pkg.run({"bios"});
    EXPECT_EQ(value(r.out, "bios"), "");
    // rfind with start 0 can match at position 0 only, so this tests the beginning and leaves the
    // rest of the message open.
    EXPECT_EQ(r.err.rfind("Setup host " + kDash + " finish Generate & rebuild: This executable is the first-run "
                          "setup host (no game/BIOS code linked).\n\n",
                          0),
              0u)
        << r.err;
}

// --retail gives the probe a backend for the named file. That changes the outcome of the
// OpenBIOS-only test: an explicit command-line image now wins, then the remembered one, and
// OpenBIOS.BIN comes last.
TEST(BiosResolution, RetailBackendFromCommandLineOrRememberedFile)
{
    Package pkg;
    add_openbios(pkg);
    const fs::path retail = pkg.root() / "bios" / "SCPH1001.BIN";
    write_file(retail, psxtest::made_up_bios(7, 0x0BADF00Du));
    write_file(pkg.root() / "bios" / "wrong.bin", psxtest::made_up_bios(8, 0x22222222u));

    auto r = pkg.run({"bios", "--retail", retail.string(), "--cli", retail.string(), "--explicit"});
    EXPECT_EQ(value(r.out, "bios"), retail.string()) << r.err;
    EXPECT_EQ(value(r.out, "active"), "SCPH-1001");

    // a command-line BIOS that was not given explicitly is not used
    write_file(pkg.root() / "bios.cfg", "bios/SCPH1001.BIN\r\n");
    // bios.cfg ends in CR LF here, and the CR must not become part of the path. The empty stderr
    // shows that wrong.bin was not judged, since its CRC would have brought a mismatch message.
    r = pkg.run({"bios", "--retail", retail.string(), "--cli", "bios/wrong.bin"});
    EXPECT_EQ(value(r.out, "bios"), retail.string()) << r.err;
    EXPECT_EQ(r.err, "");

    // a remembered image that fails falls back to the usable OpenBIOS
    write_file(pkg.root() / "bios.cfg", "bios/wrong.bin\n");
    r = pkg.run({"bios", "--retail", retail.string()});
    EXPECT_EQ(value(r.out, "bios"), (pkg.root() / "bios" / "OpenBIOS.BIN").string()) << r.err;
    EXPECT_EQ(value(r.out, "active"), kStandinId);
    EXPECT_EQ(r.err, mismatch("524288", "22222222", "SCPH-1001 (512 KB)"));
}

// 0x8D8CB7E4 at 512 KB is known as SCPH-5501 but has no backend, so one must be built; --module
// sets whether that works. On success the player's own file is the chosen BIOS. On failure the
// start ends under --no-openbios and otherwise goes on with OpenBIOS.
TEST(BiosResolution, KnownImageGetsAModuleBuiltAfterTellingThePlayer)
{
    Package pkg;
    add_openbios(pkg);
    const fs::path mine = pkg.root() / "bios" / "SCPH5501.BIN";
    write_file(mine, psxtest::made_up_bios(9, 0x8D8CB7E4u));
    write_file(pkg.root() / "bios.cfg", "bios/SCPH5501.BIN\n");

    auto r = pkg.run({"bios", "--module", "ok"});
    EXPECT_EQ(value(r.out, "bios"), mine.string()) << r.err;
    EXPECT_EQ(value(r.out, "active"), "SCPH-5501");
    EXPECT_EQ(value(r.out, "acquire"), mine.string() + " build=1");
    EXPECT_EQ(r.err, "Preparing your BIOS: SCPH-5501 is not part of this build, so it will be compiled from "
                     "your own image now. This happens once and can take a minute; the game starts when it "
                     "finishes.\n");

    r = pkg.run({"bios", "--module", "fail", "--no-openbios"});
    EXPECT_EQ(value(r.out, "bios"), "");
    EXPECT_TRUE(has(r.err, "BIOS Not Prepared: Could not build a backend for this BIOS: builder exploded\n\n"
                           "See the log beside the executable. Clear the BIOS field to play on the bundled "
                           "OpenBIOS.\n"))
        << r.err;
    EXPECT_EQ(value(r.out, "accepted"), kFourBuilt);

    // the same id is never listed twice
    write_file(pkg.root() / "bios" / "x.bin", psxtest::made_up_bios(10, 0x0BADF00Du));
    // bios.cfg still names the SCPH-5501 image, so its build is tried and fails again. The
    // --retail backend has the id SCPH-1001 and takes the place of the known image with that id.
    r = pkg.run({"bios", "--module", "fail", "--retail", (pkg.root() / "bios" / "x.bin").string()});
    EXPECT_EQ(value(r.out, "accepted"),
              "SCPH-1001 (512 KB), SCPH-5500 (512 KB, built on first use), SCPH-5501 (512 KB, built on "
              "first use), SCPH-5552 (512 KB, built on first use)");
    // the failed build falls back to the usable OpenBIOS
    EXPECT_EQ(value(r.out, "active"), kStandinId);
}

// Lookup goes by file name alone: these files hold 12 bytes of text and are still found. The model
// token is compared without regard to case or extension, so scph5501.bin finds SCPH5501.rom. A
// name without a match comes back as typed.
TEST(BiosResolution, TypedNamesFoundByModelToken)
{
    Package pkg;
    const std::string bin = "retail image";
    write_file(pkg.root() / "bios" / "SCPH1001.BIN", bin);
    write_file(pkg.root() / "bios" / "SCPH5501.rom", bin);
    write_file(pkg.root() / "bios" / "SCPH5500.img", bin);
    struct Case {
        const char* typed;
        std::string want;
    } cases[] = {
        {"scph1001.rom", (pkg.root() / "bios" / "SCPH1001.BIN").string()},
        {"SCPH1001.bin", (pkg.root() / "bios" / "SCPH1001.BIN").string()},
        {"bios/scph1001", (pkg.root() / "bios" / "SCPH1001.BIN").string()},
        {"scph5501.bin", (pkg.root() / "bios" / "SCPH5501.rom").string()},
        {"scph-1001.bin", "scph-1001.bin"}, // token 1001 is another model
        {"scph5500.bin", "scph5500.bin"},   // .img is never a BIOS file
        {"bios/SCPH1001.BIN", (pkg.root() / "bios" / "SCPH1001.BIN").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Started from / so that bios/scph1001 cannot be found from the current folder and has to
        // be looked up beside the executable.
        EXPECT_EQ(value(pkg.run({"bios-path", c.typed}, {}, "/").out, "path"), c.want);
    }
    // a path that exists from the current folder is taken as it is
    EXPECT_EQ(value(pkg.run({"bios-path", "bios/SCPH5500.img"}).out, "path"),
              (pkg.root() / "bios" / "SCPH5500.img").string());
}

TEST(BiosResolution, RetailImageDiscoveredNearTheExecutable)
{
    const auto image = psxtest::made_up_bios(11, 0x0BADF00Du);
    {
        // Placed two levels deep so that the package has a parent folder, up, inside the scratch
        // area for the search to climb into.
        Package pkg(HOST_PROBE, "up/pkg");
        write_file(pkg.root() / "SCPH1001.BIN", image);
        write_file(pkg.root() / "bios" / "scph-1001.bin", image);
        const std::string any = (pkg.root() / "SCPH1001.BIN").string();
        // Both files have the backend's CRC, so the search order alone decides: bios/ comes before
        // the folder that holds it.
        EXPECT_EQ(value(pkg.run({"discover-bios", "--retail", any}).out, "found"),
                  (pkg.root() / "bios" / "scph-1001.bin").string());
        // every sub-folder of a folder before its parent
        fs::remove(pkg.root() / "SCPH1001.BIN");
        fs::remove(pkg.root() / "bios" / "scph-1001.bin");
        write_file(pkg.root() / "kelvanite-v4" / "bios" / "SCPH-1001.BIN", image);
        write_file(pkg.scratch() / "up" / "bios" / "SCPH1001.BIN", image);
        const std::string ref = (pkg.scratch() / "up" / "bios" / "SCPH1001.BIN").string();
        EXPECT_EQ(value(pkg.run({"discover-bios", "--retail", ref}).out, "found"),
                  (pkg.root() / "kelvanite-v4" / "bios" / "SCPH-1001.BIN").string());
        // the built-in image is no retail image
        EXPECT_EQ(value(pkg.run({"discover-bios"}).out, "found"), "");
    }
    {
        // without any backend only the first known image is taken
        Package setup(HOST_PROBE_SETUP);
        write_file(setup.root() / "firmware" / "scph1001.bin", psxtest::made_up_bios(12, 0x37157331u));
        EXPECT_EQ(value(setup.run({"discover-bios"}).out, "found"),
                  (setup.root() / "firmware" / "scph1001.bin").string());
        // Same file name, but now the CRC of SCPH-5500. That image is known too and still not
        // taken, so content decides here and not the name.
        write_file(setup.root() / "firmware" / "scph1001.bin", psxtest::made_up_bios(12, 0xFF3EEB8Cu));
        EXPECT_EQ(value(setup.run({"discover-bios"}).out, "found"), "");
    }
}
