// The derived disc's check file: the writer's form is read back; damaged
// or foreign forms are refused whole.
#include <gtest/gtest.h>

#include <string>

#include "mods/mod_derived_sidecar.h"

using namespace KelvaniteV4;

namespace {

// The digest length and alphabet the parser accepts: 64 lower-case hex digits.
const std::string kSha(64, 'c');

TEST(ModDerivedSidecar, WriterFormRoundTrips)
{
    // The time is negative and far outside 32 bits, so both the sign and the full 64-bit range
    // must survive the round trip.
    ModDerivedSidecar sc{kSha, 734003200, -1766900000123456789};
    const std::string text = mod_derived_sidecar_text(sc);
    ModDerivedSidecar back;
    ASSERT_TRUE(mod_derived_sidecar_parse(text.data(), text.size(), &back)) << text;
    EXPECT_EQ(back.sha256, kSha);
    EXPECT_EQ(back.size, 734003200u);
    EXPECT_EQ(back.mtime, -1766900000123456789);
}

TEST(ModDerivedSidecar, DamagedFormsAreRefused)
{
    // Most cases below are a valid text with one thing changed, so a refusal can be traced to that
    // change.
    const std::string head = "kelvanite derived disc 1\n";
    const std::string sha = "sha256 " + kSha + "\n";
    std::vector<std::string> cases = {"", "kelvanite derived disc 2\n"};
    cases.push_back(head + sha + "size 5\nmtime 9"); // cut before the last line end
    cases.push_back(head + "sha256 " + std::string(64, 'C') + "\nsize 5\nmtime 9\n");
    cases.push_back(head + "sha256 " + std::string(63, 'c') + "\nsize 5\nmtime 9\n");
    // Numbers have one accepted spelling: no leading zero here, no minus zero below.
    cases.push_back(head + sha + "size 05\nmtime 9\n");
    // This is 2^64, one more than an unsigned 64-bit size can hold. The mtime of 2^63 below is
    // likewise one past the signed range.
    cases.push_back(head + sha + "size 18446744073709551616\nmtime 9\n");
    cases.push_back(head + sha + "size -5\nmtime 9\n");
    cases.push_back(head + sha + "size 5\nmtime -0\n");
    cases.push_back(head + sha + "size 5\nmtime 9223372036854775808\n");
    // The order of the lines is fixed, and nothing may follow the mtime line.
    cases.push_back(head + sha + "mtime 9\nsize 5\n");
    cases.push_back(head + sha + "size 5\nmtime 9\nsize 5\n");
    cases.push_back(head + sha + "size  5\nmtime 9\n");
    for (const std::string& c : cases) {
        ModDerivedSidecar out;
        // A marker value: a parser that stored fields as it went would overwrite it before finding
        // the damage.
        out.size = 77;
        EXPECT_FALSE(mod_derived_sidecar_parse(c.data(), c.size(), &out)) << c;
        EXPECT_EQ(out.size, 77u) << "a refusal leaves the record alone: " << c;
    }
}

} // namespace
