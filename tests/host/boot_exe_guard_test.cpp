/*
 * Checks which executable arms the text image guard and which address range it reports, by
 * capturing what arm_text_image_guard prints and comparing the whole line. A local executable with
 * a body is used directly; when it is missing or holds only a header, the guard turns to the disc,
 * and when neither can be read it prints the warning. Disc variants are made by overwriting the
 * boot line inside the fixture image. The tests that ask whether an image is registered run in a
 * fresh process, since that state lasts as long as the process.
 */
#include "host/boot_exe_guard.h"

#include "core/dirty_ram.h"
#include "devices/disc_test_images.h"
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
    std::vector<uint8_t> bytes = disctest::fixture_iso();
    const std::string from = "BOOT = cdrom:\\SLUS_123.45;1";
    // The line is overwritten in place. Another length would run into the bytes behind it or leave
    // the tail of the old line, and the file size recorded on the disc would no longer match.
    EXPECT_EQ(line.size(), from.size());
    auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(it, bytes.end());
    std::copy(line.begin(), line.end(), it);
    return bytes;
}

std::string guard(const std::string& local, const std::string& disc)
{
    testing::internal::CaptureStdout();
    arm_text_image_guard(local, 0x80010000u, disc);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(BootExeGuard, NothingToReadArmsNothing)
{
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
    // The 2048-byte header is not counted: the 1000 bytes behind it are 0x3E8, so the range runs
    // from the load address to 0x800103E8, its end exclusive.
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
    // Dropping the space after the equals sign makes room for the second separator, which keeps
    // the line at 27 characters.
    disctest::write_file(t / "two-seps.iso", disc_with_boot_line("BOOT =cdrom:\\/SLUS_123.45;1"));
    // The boot line names a file that this disc does not hold. The image serves two cases: with a
    // matching local file name the executable is still found, without one the guard is not armed.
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
    // All cases run in one process, so each call must report its own result even when an earlier
    // one has already armed the guard; the last expects the warning after five armed cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guard(c.local, c.disc), c.want);
    }
}
