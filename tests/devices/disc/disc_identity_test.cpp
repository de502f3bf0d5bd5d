// Boot serial and region rules.
#include <gtest/gtest.h>

#include <string>

#include "devices/disc/disc_identity.h"

using KelvaniteV4::region_from_serial;
using KelvaniteV4::scan_boot_serial;

namespace {

// Passes the string's own length, so text with a NUL inside reaches the scanner whole and the
// scanner gets no help from a terminator.
std::string scan(const std::string& text)
{
    return scan_boot_serial(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace

TEST(DiscIdentity, BootSerial)
{
    // A serial needs four letters and five digits; separators between them are optional and case
    // is folded. A candidate that fails, such as PSX.EXE or AB1D with its digit, does not end the
    // search. The NUL row splits its literal because "\03" would be read as one octal escape. In
    // the last path row the leading backslash is not counted: 21 letters, a backslash and 11
    // characters make exactly 33.
    struct Case {
        std::string text, want;
    } cases[] = {
        {"BOOT = cdrom:\\SLUS_123.45;1\r\n", "SLUS-12345"},
        {"BOOT=CDROM:\\scus_946.00;1", "SCUS-94600"},
        {"BOOT = cdrom://\\ABCD_123.45", "ABCD-12345"},
        {"BOOT = cdrom:\\DIR\\SUB\\SLES_012.34;1", "SLES-01234"},
        {"cdrom:\\PSX.EXE;1 then cdrom:\\SLPS_000.01;1", "SLPS-00001"},
        {"cdrom:\\AB1D_123.45 cdrom:SCES_111.11", "SCES-11111"},
        {"cdrom:\\SLUS_1234", ""},
        {"cdrom:SLUS12345EXTRA", "SLUS-12345"},
        {"cdrom:\\SLUS_123.45", "SLUS-12345"},
        {std::string("cdrom:\\SLUS_12\0" "3.45", 20), ""},
        {"cdrom:\tSLUS_123.45", ""},
        // the path is cut at 33 bytes before the file name is taken
        {"cdrom:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\\SLUS_123.45", ""},
        {"cdrom:\\ABCDEFGHIJKLMNOPQRSTU\\SLUS_123.45", "SLUS-12345"},
        {"xxcdrom:", ""},
        {"cdrom:", ""},
        {"cdrom:X", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(c.text), c.want) << c.text;
    // A null pointer gives an empty result even with a length that is not zero.
    EXPECT_EQ(scan_boot_serial(nullptr, 10), "");
}

TEST(DiscIdentity, RegionFromSerial)
{
    // The first four characters decide, in either case, and what follows may be missing: SCED
    // alone is enough, while SLE is one letter short. LSP9 shows that the third letter cannot
    // serve as the rule, since its P would put it with SLPS.
    struct Case {
        const char *serial, *want;
    } cases[] = {
        {"slus-00001", "NTSC-U"}, {"SCUS-94600", "NTSC-U"}, {"LSP9-12345", "NTSC-U"},
        {"SCES-00001", "PAL"},    {"sles_123.45", "PAL"},   {"SCED", "PAL"},
        {"SLED-1", "PAL"},        {"SCPS-1", "NTSC-J"},     {"SLPS", "NTSC-J"},
        {"SCPM-1", "NTSC-J"},     {"SLPM-1", "NTSC-J"},     {"ESPM-12345", "NTSC-J"},
        {"SLE", ""},              {"SLKA-12345", ""},       {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(region_from_serial(c.serial), c.want) << c.serial;
}
