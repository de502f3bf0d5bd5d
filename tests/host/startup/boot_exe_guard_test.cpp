/*
 * Checks which executable the text image guard arms itself with, and for which address range. Each
 * case writes a local file, a disc image or both into a scratch folder, calls guard() and compares
 * the one line printed on stdout. The discs are either the shared fixture with its boot line
 * patched or small volumes laid out by disc_of. Arming leaves process-wide state behind, so the
 * tests that read the registered count run in a fresh process, while the others look at the
 * printed line alone.
 */
#include "host/startup/boot_exe_guard.h"

#include "core/dirty_ram.h"
#include "devices/disc/disc_test_images.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kNotArmed =
    "kelvanite: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) \xE2\x80\x94 "
    "native text dispatch will be conservative\n";

// The fixture disc with its SYSTEM.CNF boot line replaced by one of the same length.
std::vector<uint8_t> disc_with_boot_line(const std::string& line)
{
    // The patch goes straight into the finished image. An equal length keeps the file size in the
    // directory record and the position of everything after the line valid, so no other byte has
    // to change.
    std::vector<uint8_t> bytes = disctest::fixture_iso();
    const std::string from = "BOOT = cdrom:\\SLUS_123.45;1";
    EXPECT_EQ(line.size(), from.size());
    auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(it, bytes.end());
    std::copy(line.begin(), line.end(), it);
    return bytes;
}

// A hand-made volume: root files, and files in one folder DIR, each an
// executable image of its own byte (2048 header bytes, then `text` bytes).
struct DiscFile {
    std::string id; // "NAME;1", or "DIR/NAME;1"
    std::string bytes;
};
std::vector<uint8_t> disc_of(const std::vector<DiscFile>& files)
{
    // Sector 18 holds the root directory and 19 holds DIR, one sector each, so file data starts at
    // 20. The records of a directory have to fit into its 2048 bytes.
    uint32_t next = 20;
    std::vector<uint32_t> at;
    for (const DiscFile& f : files) {
        at.push_back(next);
        // Rounds up to whole sectors: 2148 bytes give (2148 + 2047) / 2048 = 2. The first loop
        // only places the files, because the image needs its total sector count before anything is
        // written.
        next += uint32_t((f.bytes.size() + 2047) / 2048);
    }
    disctest::IsoImage img(next);
    img.pvd("GUARD", 18, 2048);
    // record returns the offset for the next entry, so the calls must chain. ISO 9660 names a
    // directory's own entry with byte 0 and its parent's with byte 1; the root is its own parent,
    // so both point to sector 18.
    size_t root = img.record(18u * 2048, 18, 2048, true, std::string(1, '\0'));
    root = img.record(root, 18, 2048, true, std::string(1, '\1'));
    root = img.record(root, 19, 2048, true, "DIR");
    size_t sub = img.record(19u * 2048, 19, 2048, true, std::string(1, '\0'));
    sub = img.record(sub, 18, 2048, true, std::string(1, '\1'));
    for (size_t i = 0; i < files.size(); i++) {
        const std::string& id = files[i].id;
        const bool in_dir = id.rfind("DIR/", 0) == 0;
        // A reference, so that the write offset of the chosen directory moves on and the other one
        // stays put.
        size_t& where = in_dir ? sub : root;
        where = img.record(where, at[i], uint32_t(files[i].bytes.size()), false, in_dir ? id.substr(4) : id);
        std::copy(files[i].bytes.begin(), files[i].bytes.end(), img.sector(at[i]));
    }
    return img.bytes;
}

// The header is plain filler. The guard leaves out the first 2048 bytes and arms without any valid
// header field, so `text` alone sets the length of the range.
std::string exe(char fill, size_t text) { return std::string(2048, 'H') + std::string(text, fill); }

// The load address is fixed at 0x80010000, so the end address in the captured line shows how many
// text bytes were used.
std::string guard(const std::string& local, const std::string& disc)
{
    testing::internal::CaptureStdout();
    arm_text_image_guard(local, 0x80010000u, disc);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(BootExeGuard, NothingToReadArmsNothing)
{
    // A count of 0 holds only if nothing was armed earlier in the same process.
    EXPECT_IN_FRESH_PROCESS({
        psxtest::TempDir t;
        disctest::write_text(t / "not-a-disc.iso", "plain text");
        EXPECT_EQ(guard("", ""), kNotArmed);
        EXPECT_EQ(guard(t.str("missing.exe"), t.str("not-a-disc.iso")), kNotArmed);
        EXPECT_EQ(dirty_ram_text_image_registered(), 0);
    });
}

TEST(BootExeGuard, LocalExecutableWithoutItsHeader)
{
    // 1000 text bytes are 0x3E8, so the range ends at 0x800103E8, one past the last byte.
    EXPECT_IN_FRESH_PROCESS({
        psxtest::TempDir t;
        disctest::write_file(t / "game.exe", std::vector<uint8_t>(2048 + 1000, 0x11));
        EXPECT_EQ(guard(t.str("game.exe"), ""),
                  "kelvanite: text image guard armed (0x80010000..0x800103E8, local EXE)\n");
        EXPECT_EQ(dirty_ram_text_image_registered(), 1);
    });
}

TEST(BootExeGuard, DiscBootExecutable)
{
    psxtest::TempDir t;
    disctest::write_file(t / "disc.iso", disctest::fixture_iso());
    disctest::write_file(t / "PSX.EXE", std::vector<uint8_t>(2048, 0x22)); // header only: not used
    disctest::write_file(t / "upper.iso", disc_with_boot_line("BOOT = CDROM:\\SLUS_123.45;1"));
    // The space after = is dropped to make room for the second separator, which keeps the length
    // equal.
    disctest::write_file(t / "two-seps.iso", disc_with_boot_line("BOOT =cdrom:\\/SLUS_123.45;1"));
    disctest::write_file(t / "other-boot.iso", disc_with_boot_line("BOOT = cdrom:\\SLUS_999.99;1"));
    const uint32_t text = uint32_t(disctest::fixture_exe().size() - 2048);
    char armed[128];
    std::snprintf(armed, sizeof armed,
                  "kelvanite: text image guard armed (0x80010000..0x%08X, disc SLUS_123.45)\n",
                  0x80010000u + text);
    struct Case {
        const char* name;
        std::string local, disc, want;
    } cases[] = {
        {"no local executable", "", t.str("disc.iso"), armed},
        {"header-only local executable", t.str("PSX.EXE"), t.str("disc.iso"), armed},
        {"upper-case CDROM:", "", t.str("upper.iso"), armed},
        {"two separators", "", t.str("two-seps.iso"), armed},
        // the local file is missing, but its name is on the disc
        {"local name on the disc", t.str("gone/SLUS_123.45"), t.str("other-boot.iso"), armed},
        {"boot file not on the disc", "", t.str("other-boot.iso"), kNotArmed},
    };
    // other-boot.iso names a file that is not on the disc. Alone it arms nothing; with the missing
    // local path gone/SLUS_123.45, the last part of that path is looked up on the disc and found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guard(c.local, c.disc), c.want);
    }
}

// The guard arms the executable the console boots: SYSTEM.CNF's BOOT line
// (not the first "cdrom:" anywhere), its whole path, PSX.EXE without
// SYSTEM.CNF, the last of several BOOT lines, and nothing when the BIOS
// would boot nothing.
TEST(BootExeGuard, TheDiscExecutableIsTheOneTheBiosBoots)
{
    psxtest::TempDir t;
    // Two lengths tell the files apart by end address: 100 is 0x64 and gives 0x80010064, 300 is
    // 0x12C and gives 0x8001012C. In the folder case both files are called MAIN.EXE, so the
    // address is the only sign of which one was armed.
    const std::string a = exe('a', 100), b = exe('b', 300);
    const struct {
        const char* name;
        std::vector<DiscFile> files;
        const char* want; // the line's "disc ..." part and its end address, or null when nothing is armed
    } cases[] = {
        {"a cdrom: before the BOOT line",
         {{"SYSTEM.CNF;1", "TCB = 4 ; cdrom:\\OTHER.EXE\r\nBOOT = cdrom:\\MAIN.EXE;1\r\n"},
          {"OTHER.EXE;1", a},
          {"MAIN.EXE;1", b}},
         "0x8001012C, disc MAIN.EXE"},
        {"the path into a folder, a namesake at the root",
         {{"SYSTEM.CNF;1", "BOOT=cdrom:DIR\\MAIN.EXE;1\n"}, {"MAIN.EXE;1", a}, {"DIR/MAIN.EXE;1", b}},
         "0x8001012C, disc MAIN.EXE"},
        {"two BOOT lines: the last one, as the BIOS reads them",
         {{"SYSTEM.CNF;1", "BOOT = cdrom:\\OTHER.EXE;1\nboot=CDROM:\\MAIN.EXE;1\n"},
          {"OTHER.EXE;1", a},
          {"MAIN.EXE;1", b}},
         "0x8001012C, disc MAIN.EXE"},
        {"an empty BOOT line after a good one: nothing boots",
         {{"SYSTEM.CNF;1", "BOOT = cdrom:\\MAIN.EXE;1\nBOOT = cdrom:\n"}, {"MAIN.EXE;1", b}}, nullptr},
        {"no SYSTEM.CNF: PSX.EXE", {{"PSX.EXE;1", a}, {"MAIN.EXE;1", b}}, "0x80010064, disc PSX.EXE"},
        {"a BOOT line indented: nothing boots",
         {{"SYSTEM.CNF;1", "  BOOT = cdrom:\\MAIN.EXE;1\n"}, {"MAIN.EXE;1", b}}, nullptr},
        {"no BOOT line: nothing boots, PSX.EXE or not",
         {{"SYSTEM.CNF;1", "EXE = cdrom:\\PSX.EXE;1\n"}, {"PSX.EXE;1", a}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        disctest::write_file(t / "disc.iso", disc_of(c.files));
        EXPECT_EQ(guard("", t.str("disc.iso")),
                  c.want ? std::string("kelvanite: text image guard armed (0x80010000..") + c.want + ")\n" : kNotArmed);
    }
}
