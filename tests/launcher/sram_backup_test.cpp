// SRAM import and clear: the backup comes first and a failed backup stops
// both, so the save is never lost.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_read_file.h"
#include "launcher/sram_backup.h"
#include "support/temp_dir.h"

namespace {

using lntest::slurp;
using lntest::spit;



struct Sram : ::testing::Test {
    psxtest::TempDir dir{"sram"};
    std::string save = dir.str("game.srm");
    std::string source = dir.str("other.srm");
};

TEST_F(Sram, ImportBacksUpThenReplaces)
{
    // The explicit length of 8 keeps the bytes after the embedded NUL. A plain C string would end
    // at "old", and the backup check below could not tell whether a binary save was copied whole.
    spit(save, std::string("old\0save", 8));
    spit(source, "new save");
    ASSERT_EQ(launcher_sram_import(save.c_str(), source.c_str()), 1);
    EXPECT_EQ(slurp(save), "new save");
    EXPECT_EQ(slurp(save + ".bak"), std::string("old\0save", 8));

    // The .bak of the first import stays on disk; only the save itself goes, so this import has
    // nothing to back up.
    std::filesystem::remove(save);
    ASSERT_EQ(launcher_sram_import(save.c_str(), source.c_str()), 1) << "no save yet: nothing to back up";
    EXPECT_EQ(slurp(save), "new save");
    // A source that cannot be read returns 0 and must leave the present save as it was.
    EXPECT_EQ(launcher_sram_import(save.c_str(), dir.str("missing").c_str()), 0);
    EXPECT_EQ(slurp(save), "new save");
}

TEST_F(Sram, ClearDeletesOnlyAfterTheBackup)
{
    EXPECT_EQ(launcher_sram_clear(save.c_str()), 0) << "nothing to clear";
    spit(save, "keep me");
    ASSERT_EQ(launcher_sram_clear(save.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_EQ(slurp(save + ".bak"), "keep me");
}

TEST_F(Sram, FailedBackupStopsBoth)
{
    spit(save, "keep me");
    spit(source, "new save");
    std::filesystem::remove(save + ".bak");
    // A directory at the backup's path makes the write fail for every user, which permission bits
    // would not do for root.
    std::filesystem::create_directory(save + ".bak");  // the backup cannot be written there
    EXPECT_EQ(launcher_sram_import(save.c_str(), source.c_str()), 0);
    EXPECT_EQ(launcher_sram_clear(save.c_str()), 0);
    EXPECT_EQ(slurp(save), "keep me");
}

}  // namespace
