// The moderation list: reading the file's sections and lines, changing
// entries (each change written at once), the blocked-id list, and the
// mends (control characters leave labels; ids the file cannot hold are
// refused).
#include <string>

#include <gtest/gtest.h>

#include "launcher/deduzo_moderation.h"
#include "launcher_files.h"
#include "support/temp_dir.h"

namespace {

std::string label_of(int i)
{
    char label[64] = {};
    deduzo_moderation_get(i, nullptr, 0, label, sizeof label, nullptr);
    return label;
}

TEST(Moderation, ReadsKnownSectionsOnlyAndTrimsEntries)
{
    psxtest::TempDir dir("moderation");
    lntest::spit(dir / "moderation.ini", "early = skipped\n"
                                         "[Ignored]\ncap = skipped\n"
                                         "[blocked] x\nafter = skipped\n"
                                         "[ignored]\n"
                                         "  idA=   two words  \r\n"
                                         "idB\n"
                                         "=noid\n"
                                         "0123456789012345678901234567890123456789 = forty\n"
                                         "# comment = x\n"
                                         "[blocked]\n"
                                         "idC = Cee\n");
    EXPECT_EQ(deduzo_moderation_load(dir.str().c_str()), 0);
    ASSERT_EQ(deduzo_moderation_count(), 3);
    char id[40];
    int level = 0;
    ASSERT_EQ(deduzo_moderation_get(0, id, sizeof id, nullptr, 0, &level), 1);
    EXPECT_STREQ(id, "idA");
    EXPECT_EQ(label_of(0), "two words");
    EXPECT_EQ(level, 1);
    EXPECT_EQ(label_of(1), "");
    EXPECT_EQ(deduzo_moderation_level("idC"), 2);
    EXPECT_EQ(deduzo_moderation_is_ignored("idC"), 1); // blocked counts as ignored
    EXPECT_EQ(deduzo_moderation_is_blocked("idA"), 0);
    EXPECT_EQ(deduzo_moderation_level("idc"), 0); // ids match exactly
    EXPECT_EQ(deduzo_moderation_get(3, id, sizeof id, nullptr, 0, &level), 0);
}

TEST(Moderation, ChangesAreWrittenAndReadBack)
{
    psxtest::TempDir dir("moderation");
    deduzo_moderation_load(dir.str().c_str()); // no file yet: empty
    EXPECT_EQ(deduzo_moderation_count(), 0);
    deduzo_moderation_set("u1", "One", 1);
    deduzo_moderation_set("u2", "Two", 2);
    deduzo_moderation_set("u3", "Three", 1);
    deduzo_moderation_set("u1", "", 2); // relabelled with nothing: the label stays
    EXPECT_EQ(label_of(0), "One");
    deduzo_moderation_set("u1", nullptr, 0); // removed: the last entry takes its place
    ASSERT_EQ(deduzo_moderation_count(), 2);
    char id[40];
    deduzo_moderation_get(0, id, sizeof id, nullptr, 0, nullptr);
    EXPECT_STREQ(id, "u3");
    deduzo_moderation_set("nobody", "x", 0); // unlisted, level 0: nothing
    EXPECT_EQ(deduzo_moderation_count(), 2);

    const std::string text = lntest::slurp(dir / "moderation.ini");
    EXPECT_EQ(text.rfind("# Players you have chosen not to hear from, or not to meet.\n", 0), 0u);
    EXPECT_NE(text.find("# Written by the launcher; safe to edit by hand while it is closed.\n\n[ignored]\nu3 = "
                        "Three\n\n[blocked]\nu2 = Two\n"),
              std::string::npos);
    deduzo_moderation_load(dir.str().c_str());
    EXPECT_EQ(deduzo_moderation_count(), 2);
    EXPECT_EQ(deduzo_moderation_level("u2"), 2);
    EXPECT_EQ(deduzo_moderation_level("u3"), 1);
}

TEST(Moderation, RefusesIdsTheFileCannotHoldAndCleansLabels)
{
    psxtest::TempDir dir("moderation");
    deduzo_moderation_load(dir.str().c_str());
    for (const char* bad : {"a=b", "[x", "a b", "a\tb", "a\nb", "#c", "a;b", ""})
        deduzo_moderation_set(bad, "x", 2);
    EXPECT_EQ(deduzo_moderation_count(), 0);
    deduzo_moderation_set("0123456789012345678901234567890123456789", "L\x01\x7F"
                                                                      "abel\n",
                          1);
    ASSERT_EQ(deduzo_moderation_count(), 1);
    char id[40];
    deduzo_moderation_get(0, id, sizeof id, nullptr, 0, nullptr);
    EXPECT_STREQ(id, "012345678901234567890123456789012345678"); // cut to 39
    EXPECT_EQ(label_of(0), "Label");
    // what was written reads back as the same entry
    deduzo_moderation_load(dir.str().c_str());
    EXPECT_EQ(deduzo_moderation_level("012345678901234567890123456789012345678"), 1);
    EXPECT_EQ(label_of(0), "Label");
}

TEST(Moderation, HoldsAtMost512Entries)
{
    psxtest::TempDir dir("moderation");
    std::string text = "[ignored]\n";
    for (int i = 0; i < 513; ++i) text += "id" + std::to_string(i) + "\n";
    lntest::spit(dir / "moderation.ini", text);
    deduzo_moderation_load(dir.str().c_str());
    EXPECT_EQ(deduzo_moderation_count(), 512);
    EXPECT_EQ(deduzo_moderation_level("id512"), 0);
    deduzo_moderation_set("fresh", "x", 1);
    EXPECT_EQ(deduzo_moderation_level("fresh"), 0);
}

TEST(Moderation, BlockedListHoldsWholeIdsAndCountsAll)
{
    deduzo_moderation_parse("[blocked]\na\nbb\n[ignored]\nz\n[blocked]\nccc\n", 41);
    char buf[8];
    EXPECT_EQ(deduzo_moderation_blocked_list(buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "a;bb");
    EXPECT_EQ(deduzo_moderation_blocked_list(nullptr, 0), 8);
    char big[16];
    EXPECT_EQ(deduzo_moderation_blocked_list(big, sizeof big), 8);
    EXPECT_STREQ(big, "a;bb;ccc");
}

TEST(Moderation, SavingBeforeAnyLoadIsRefused)
{
    // the table is process-wide: the check runs in a freshly started child
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int r = deduzo_moderation_save();
            exit(r == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
