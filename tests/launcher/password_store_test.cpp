// The password store: the record inside a save file (growth, placement,
// every damage that must hide it), the accepted and refused texts, and the
// plain text file.
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_read_file.h"
#include "launcher/password_store.h"
#include "support/temp_dir.h"

namespace {

using lntest::slurp;
using lntest::spit;



std::string reload(const PasswordStorePaths& paths)
{
    char text[PASSWORD_TEXT_SIZE];
    memset(text, 'x', sizeof text);
    password_store_reload(&paths, text, sizeof text);
    return text;
}

TEST(PasswordStore, RecordGrowsTheSaveFileAndReadsBack)
{
    psxtest::TempDir dir("pwstore");
    const std::string save = dir.str("game.sav");
    std::string before(100, '\0');
    for (size_t i = 0; i < before.size(); i++) before[i] = char(i + 1);
    spit(save, before);
    const PasswordStorePaths paths{save.c_str(), 2048, 4000, nullptr};

    ASSERT_EQ(password_store_commit(&paths, " 1234-5678\t1234\n"), 1);
    const std::string after = slurp(save);
    ASSERT_EQ(after.size(), 4022u);
    EXPECT_EQ(after.substr(0, 100), before);
    EXPECT_EQ(after.substr(100, 3900), std::string(3900, '\0'));
    EXPECT_EQ(after.substr(4000, 8), std::string("TQZPASS\0", 8));
    EXPECT_EQ(reload(paths), "1234-5678-1234");

    // a second commit rewrites the record in place, the size stays
    ASSERT_EQ(password_store_commit(&paths, "888877776666"), 1);
    EXPECT_EQ(slurp(save).size(), 4022u);
    EXPECT_EQ(reload(paths), "8888-7777-6666");
}

TEST(PasswordStore, MissingSaveFileIsCreatedAtItsLeastSize)
{
    psxtest::TempDir dir("pwstore");
    const std::string save = dir.str("new.sav");
    const PasswordStorePaths none{save.c_str(), 0, -5, nullptr};
    EXPECT_EQ(reload(none), "");
    ASSERT_EQ(password_store_commit(&none, "111122223333"), 1);
    EXPECT_EQ(slurp(save).size(), 2048u);  // no least size: 2048; a negative offset is 0
    EXPECT_EQ(slurp(save).substr(0, 7), "TQZPASS");
    EXPECT_EQ(reload(none), "1111-2222-3333");
}

TEST(PasswordStore, RefusedTextsLeaveTheFileAlone)
{
    psxtest::TempDir dir("pwstore");
    const std::string save = dir.str("game.sav");
    const PasswordStorePaths paths{save.c_str(), 64, 10, nullptr};
    ASSERT_EQ(password_store_commit(&paths, "1234-1234-1234"), 1);
    const std::string kept = slurp(save);
    for (const char* bad : {"1234-1234-123", "1234-1234-1239", "1234-1234-12345", "1234_1234_1234", "0234-1234-1234",
                            "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(password_store_commit(&paths, bad), 0) << (bad ? bad : "(null)");
        EXPECT_EQ(slurp(save), kept);
    }
}

TEST(PasswordStore, DamagedRecordsShowNothing)
{
    const uint8_t digits[PASSWORD_DIGITS] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};
    uint8_t good[PASSWORD_RECORD_SIZE];
    password_record_encode(digits, good);
    char text[32];
    ASSERT_EQ(password_record_decode(good, sizeof good, text, sizeof text), 1);
    EXPECT_STREQ(text, "1234-5678-1234");
    struct Damage {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {{"magic", 3, 'X'}, {"magic terminator", 7, 'S'}, {"version", 8, 2}, {"digit 0", 9, 0},
                 {"digit 9", 20, 9}, {"check byte", 21, uint8_t(good[21] + 1)}};
    for (const Damage& d : cases) {
        uint8_t rec[PASSWORD_RECORD_SIZE];
        memcpy(rec, good, sizeof rec);
        rec[d.at] = d.value;
        EXPECT_EQ(password_record_decode(rec, sizeof rec, text, sizeof text), 0) << d.what;
        EXPECT_STREQ(text, "") << d.what;
    }
    // any digit change must change the check byte, or a misread goes unseen
    uint8_t swapped[PASSWORD_RECORD_SIZE];
    memcpy(swapped, good, sizeof swapped);
    std::swap(swapped[9], swapped[10]);
    EXPECT_EQ(password_record_decode(swapped, sizeof swapped, text, sizeof text), 0);
    EXPECT_EQ(password_record_decode(good, 21, text, sizeof text), 0) << "short record";
}

TEST(PasswordStore, RecordCutOffByTheFileEndShowsNothing)
{
    psxtest::TempDir dir("pwstore");
    const std::string save = dir.str("game.sav");
    const PasswordStorePaths paths{save.c_str(), 0, 30, nullptr};
    ASSERT_EQ(password_store_commit(&paths, "123412341234"), 1);
    std::string cut = slurp(save).substr(0, 51);
    spit(save, cut);
    EXPECT_EQ(reload(paths), "");
}

TEST(PasswordStore, TextFileHoldsOneLine)
{
    psxtest::TempDir dir("pwstore");
    const std::string file = dir.str("password.txt");
    const PasswordStorePaths paths{nullptr, 0, 0, file.c_str()};
    EXPECT_EQ(reload(paths), "");
    ASSERT_EQ(password_store_commit(&paths, "ANY TEXT 9"), 1);
    EXPECT_EQ(slurp(file), "ANY TEXT 9\n");
    spit(file, "first\r\nsecond\n");
    EXPECT_EQ(reload(paths), "first");
    spit(file, std::string(200, 'p'));
    EXPECT_EQ(reload(paths), std::string(127, 'p'));
    ASSERT_EQ(password_store_commit(&paths, nullptr), 1);
    EXPECT_EQ(slurp(file), "\n");
}

}  // namespace
