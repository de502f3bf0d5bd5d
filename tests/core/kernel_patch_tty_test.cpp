// Kernel RAM/ROM comparison around patch ranges, and the guest TTY ring and
// line printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guest_tty.h"
#include "core/kernel_patch_ranges.h"

namespace {

// RAM bytes 0x100 to 0x1FF mirror ROM offsets 0x200 to 0x2FF, and the two ranges mark the parts of
// RAM that may differ.
struct PatchFixture {
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x200, 0);
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x400, 0);
    PsxKernelPatchRange ranges[2] = {{0x120, 0x130}, {0x160, 0x170}};
    static constexpr uint32_t kLo = 0x100, kRomOff = 0x200;
    PatchFixture() {
        // Multiplying by the odd number 7 gives 256 different byte values over the 256 addresses
        // (0x100 gives 0x00, 0x101 gives 0x07), so a comparison at a wrong ROM offset can't match
        // by accident.
        for (uint32_t a = kLo; a < 0x200; ++a) ram[a] = rom[kRomOff + (a - kLo)] = (uint8_t)(a * 7);
    }
    int cmp(uint32_t start, uint32_t end, uint64_t* skipped = nullptr, uint32_t count = 2) {
        return psx_kernel_patch_cmp(ranges, count, ram.data(), rom.data(), kLo, kRomOff, start, end, skipped);
    }
};

TEST(KernelPatchCompare, PatchRangesAreIgnoredAndCounted) {
    PatchFixture f;
    uint64_t skipped = 0;
    EXPECT_EQ(f.cmp(0x100, 0x200, &skipped), 0);
    // The counter counts ranges passed over, not bytes: the two ranges cover 32 bytes, yet 2 is
    // expected.
    EXPECT_EQ(skipped, 2u);

    f.ram[0x125] ^= 1;
    f.ram[0x16F] ^= 1;
    EXPECT_EQ(f.cmp(0x100, 0x200), 0) << "differences inside patch ranges";
    EXPECT_EQ(f.cmp(0x120, 0x130), 0) << "window fully covered by a patch range";
    EXPECT_EQ(f.cmp(0x125, 0x140), 0) << "window starting inside a patch range";
    EXPECT_EQ(f.cmp(0x100, 0x200, nullptr, 0), 1) << "without ranges the difference counts";

    PatchFixture g;
    // Range ends are exclusive, so 0x130 itself is compared.
    g.ram[0x130] ^= 1;  // first byte after a range
    EXPECT_EQ(g.cmp(0x100, 0x200), 1);
    // The window starts inside the first range, which leaves 0x130 as the only byte compared.
    EXPECT_EQ(g.cmp(0x125, 0x131), 1);
    EXPECT_EQ(g.cmp(0x131, 0x200), 0);
    // A second XOR with 1 restores the byte, so each following group of checks sees a single
    // difference.
    g.ram[0x130] ^= 1;
    g.ram[0x11F] ^= 1;  // last byte before a range
    EXPECT_EQ(g.cmp(0x100, 0x120), 1);
    EXPECT_EQ(g.cmp(0x120, 0x200), 0);
    g.ram[0x11F] ^= 1;
    g.ram[0x1FF] ^= 1;  // the tail after the last range
    skipped = 0;
    EXPECT_EQ(g.cmp(0x100, 0x200, &skipped), 1);
    EXPECT_EQ(skipped, 2u);
    EXPECT_EQ(g.cmp(0x180, 0x180), 0) << "empty window";
    // A start above the end counts as an empty window, although the byte at 0x1FF still differs
    // here.
    EXPECT_EQ(g.cmp(0x1FF, 0x100), 0);
}

TEST(KernelPatchCompare, EndsAt) {
    PatchFixture f;
    EXPECT_EQ(psx_kernel_patch_ends_at(f.ranges, 2, 0x130), 1);
    EXPECT_EQ(psx_kernel_patch_ends_at(f.ranges, 2, 0x170), 1);
    // Only the exclusive end of a range matches, not its start.
    EXPECT_EQ(psx_kernel_patch_ends_at(f.ranges, 2, 0x120), 0);
    EXPECT_EQ(psx_kernel_patch_ends_at(nullptr, 0, 0x130), 0);
}

// Copies up to n of the newest ring characters. The buffer is allocated at full size first, then
// cut to the count returned.
std::string snapshot(size_t n, uint64_t* total = nullptr) {
    std::string s(n, '\0');
    s.resize(psx_guest_tty_snapshot(s.data(), n, total));
    return s;
}

TEST(GuestTty, LinesAreSplitAtLineFeedsAndAt256Characters) {
    psx_guest_tty_reset();
    ::testing::internal::CaptureStderr();
    for (char c : std::string("hello\r\nworld\n")) psx_guest_tty_putchar(c);
    for (int i = 0; i < 300; ++i) psx_guest_tty_putchar('a' + i % 26);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string line256;
    for (int i = 0; i < 256; ++i) line256 += (char)('a' + i % 26);
    EXPECT_EQ(err, "tty: hello\ntty: world\ntty: " + line256 + "\n");

    ::testing::internal::CaptureStderr();
    psx_guest_tty_putchar('\n');
    err = ::testing::internal::GetCapturedStderr();
    // The 256-character line has already been printed, so the line feed flushes the other 300 -
    // 256 = 44, between the 5-character prefix and the newline.
    EXPECT_EQ(err.size(), 5u + 44u + 1u) << "44 characters were kept";
}

TEST(GuestTty, ControlBytesAreEscapedAndABackslashPrintsAsItself) {
    psx_guest_tty_reset();
    ::testing::internal::CaptureStderr();
    for (char c : std::string("cdrom:\\MAIN.EXE;1\n")) psx_guest_tty_putchar(c);
    for (char c : std::string("a\x1b[2J\\\x7f\xff\tz\n")) psx_guest_tty_putchar(c);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // As a backslash isn't doubled, the one before byte 0x7F gives two in a row: the literal one,
    // then the start of the escape.
    EXPECT_EQ(err, R"(tty: cdrom:\MAIN.EXE;1
tty: a\x1B[2J\\x7F\xFF\x09z
)");
    EXPECT_EQ(snapshot(64), "cdrom:\\MAIN.EXE;1\na\x1b[2J\\\x7f\xff\tz\n") << "the ring keeps the raw bytes";
}

TEST(GuestTty, SnapshotReturnsTheNewestCharactersInOrder) {
    psx_guest_tty_reset();
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) psx_guest_tty_putchar('0' + i);
    uint64_t total = 0;
    EXPECT_EQ(snapshot(100, &total), "0123456789");
    EXPECT_EQ(total, 10u);
    EXPECT_EQ(snapshot(3), "789");
    // A null buffer only asks for the count, here the 10 characters held rather than the 100
    // requested.
    EXPECT_EQ(psx_guest_tty_snapshot(nullptr, 100, nullptr), 10u);

    for (int i = 0; i < 70000; ++i) psx_guest_tty_putchar(i == 69999 ? '!' : 'x');
    ::testing::internal::GetCapturedStderr();
    std::string big(70000, '\0');
    const size_t n = psx_guest_tty_snapshot(big.data(), big.size(), &total);
    // The ring holds 65536 characters while the total keeps counting: 10 + 70000 = 70010. The
    // oldest 4474 are gone, the ten digits among them, so the snapshot begins with an 'x'.
    EXPECT_EQ(n, 65536u);
    EXPECT_EQ(total, 70010u);
    EXPECT_EQ(big[n - 1], '!');
    EXPECT_EQ(big[0], 'x');

    psx_guest_tty_reset();
    EXPECT_EQ(psx_guest_tty_snapshot(nullptr, 100, &total), 0u);
    EXPECT_EQ(total, 0u);
}

TEST(GuestTty, CarriageReturnAtAFullLineOnlyEmptiesIt) {
    psx_guest_tty_reset();
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 256; ++i) psx_guest_tty_putchar('b');
    psx_guest_tty_putchar('\r');
    psx_guest_tty_putchar('\n');
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The full line is printed once. The carriage return adds neither a line nor a visible
    // character, so the line feed then prints an empty line.
    EXPECT_EQ(err, "tty: " + std::string(256, 'b') + "\ntty: \n");
}

}  // namespace
