// The signal-safe formatter against the C library's, the UTC stamp against
// gmtime_r, the report's text escaping, and the descriptor writer.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "diagnostics/crash_report.h"
#include "diagnostics/diag_format.h"
#include "diagnostics/fd_writer.h"
#include "platform/psx_safe_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Expands its arguments twice, once for each formatter, so they must have no side effects. The
// return values are compared as well as the text, and the stringised arguments identify the
// failing format.
#define SAME_AS_SNPRINTF(...)                                                                  \
    do {                                                                                       \
        char want[256], got[256];                                                              \
        const int wn = std::snprintf(want, sizeof want, __VA_ARGS__);                          \
        const int gn = diag_format(got, sizeof got, __VA_ARGS__);                              \
        EXPECT_EQ(gn, wn) << #__VA_ARGS__;                                                     \
        EXPECT_STREQ(got, want) << #__VA_ARGS__;                                               \
    } while (0)

TEST(DiagFormatTest, MatchesSnprintf) {
    SAME_AS_SNPRINTF("plain %% text");
    SAME_AS_SNPRINTF("0x%08X 0x%08x %X", 0xBEEFu, 0xDEADBEEFu, 0u);
    SAME_AS_SNPRINTF("%d %d %i %u", 0, -1, INT_MIN, UINT_MAX);
    SAME_AS_SNPRINTF("%lld %llu %llX", LLONG_MIN, ULLONG_MAX, 0x123456789ABCDEFull);
    SAME_AS_SNPRINTF("%ld %lu 0x%08lX %zu", -5L, 7UL, 0xC0000005UL, static_cast<size_t>(42));
    // Precision sets a minimum digit count apart from the width: -7 under %8.3d becomes -007,
    // padded on the left with four spaces.
    SAME_AS_SNPRINTF("[%5d] [%-5d] [%05d] [%.3d] [%8.3d]", 42, 42, -42, 7, -7);
    SAME_AS_SNPRINTF("[%s] [%.3s] [%6s] [%-6s] [%*s] [%.*s]", "text", "text", "ab", "ab", 4, "x", 2, "xyz");
    // The length modifiers must narrow the value: 300 prints as 44 through %hhu, and 70000 as 4464
    // through %hu.
    SAME_AS_SNPRINTF("%c%c %04X %o %hhu %hu", 'o', 'k', 0xAu, 8u, 300, 70000);
    SAME_AS_SNPRINTF("%016llX", 0x1234ull);
}

TEST(DiagFormatTest, BoundsAndPointers) {
    char buf[8];
    // The result is the full length, 17, although only seven characters and the terminator fit. A
    // null buffer of size 0 therefore just measures.
    EXPECT_EQ(diag_format(buf, sizeof buf, "%s", "longer than eight"), 17);
    EXPECT_STREQ(buf, "longer ");
    EXPECT_EQ(diag_format(nullptr, 0, "%u", 123456u), 6);
    char p[48];
    // Checked against fixed text because the C library's %p output is implementation-defined. Here
    // it is 16 upper-case digits without a prefix, for null too.
    diag_format(p, sizeof p, "%p|0x%p", reinterpret_cast<void *>(0x7FF6ABCDull), nullptr);
    EXPECT_STREQ(p, "000000007FF6ABCD|0x0000000000000000");
}

TEST(DiagFormatTest, UtcStampMatchesGmtime) {
    // Covers the epoch, the leap day of 2000 and the last second of year 9999, the largest that
    // fits a four-digit year.
    for (int64_t t : {0LL, 951782400LL, 1700000000LL, 4102444799LL, 253402300799LL}) {
        const time_t tt = static_cast<time_t>(t);
        tm parts{};
        gmtime_r(&tt, &parts);
        char want[32], got[32];
        std::strftime(want, sizeof want, "%Y-%m-%dT%H:%M:%SZ", &parts);
        EXPECT_EQ(diag_format_utc(got, sizeof got, t), 20);
        EXPECT_STREQ(got, want) << t;
    }
    // The stamp has 20 characters and needs a 21st byte for the terminator. One byte short gives 0
    // and an empty string, not a cut stamp.
    char small[20] = "x";
    EXPECT_EQ(diag_format_utc(small, sizeof small, 0), 0);
    EXPECT_STREQ(small, "");
    char out[32];
    EXPECT_EQ(diag_format_utc(out, sizeof out, 253402300800LL), 0) << "year 10000";
}

TEST(DiagEscapeTest, ReasonsAndCutCharacters) {
    char out[384];
    // With a last argument of 0, quotes and backslashes gain a backslash while the newline and tab
    // are dropped; with 1, the newline becomes a space.
    diag_escape_text(out, sizeof out, "bad \"quote\"\nand \\ back\ttab", 0);
    EXPECT_STREQ(out, "bad \\\"quote\\\"and \\\\ backtab");
    diag_escape_text(out, sizeof out, "line\none", 1);
    EXPECT_STREQ(out, "line one");
    // a cut never ends inside a character or an escape
    char small[7];
    // Six bytes are usable. After abcd the three-byte character would need seven, so it is left
    // out whole and the z after it is not taken either.
    diag_escape_text(small, sizeof small, "abcd\xE2\x80\x94z", 0);
    EXPECT_STREQ(small, "abcd");
    // The escaped quote needs two bytes and none are left after abcdef, so no lone backslash may
    // appear.
    diag_escape_text(small, sizeof small, "abcdef\"", 0);
    EXPECT_STREQ(small, "abcdef");
    const std::string long_reason(1000, 'r');
    // Unlike diag_format, this returns the length actually stored: 384 less the terminator.
    EXPECT_EQ(diag_escape_text(out, sizeof out, long_reason.c_str(), 0), 383u);
}

TEST(FdWriterTest, BuffersPiecesLargerThanItsBuffer) {
    psxtest::TempDir dir("fd_writer");
    const std::string path = dir.str("out.txt");
    const int fd = psx_safe_create(path.c_str());
    ASSERT_GE(fd, 0);
    // Much smaller than the output, so the 200 bytes of four-character pieces must be flushed many
    // times along the way.
    char buf[16];
    FdWriter s;
    fd_writer_open(&s, fd, buf, sizeof buf);
    std::string want;
    for (int i = 0; i < 50; ++i) {
        fd_writer_printf(&s, "[%02d]", i);
        want += "[" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "]";
    }
    const std::string big(40, 'b');
    fd_writer_puts(&s, big.c_str());
    want += big;
    EXPECT_EQ(fd_writer_flush(&s), 1);
    // A plain string may exceed the buffer, but a formatted piece may not: the flush then reports
    // 0. The piece is not added to want, so the final comparison also proves that none of it
    // reached the file.
    fd_writer_printf(&s, "%s", big.c_str());  // one formatted piece wider than the buffer
    EXPECT_EQ(fd_writer_flush(&s), 0);
    char temp[512];
    ASSERT_EQ(psx_safe_temp_name(temp, sizeof temp, path.c_str()), 1);
    EXPECT_EQ(std::string(temp), path + "." + std::to_string(psx_safe_process_id()) + ".tmp");
    psx_safe_commit(fd, path.c_str(), path.c_str(), 1);
    EXPECT_EQ(psxtest::read_text_file(path), want);
}

}  // namespace
