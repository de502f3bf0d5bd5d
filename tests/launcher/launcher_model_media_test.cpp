// The media operations on the model: nothing happens unless the host
// offered the feature; the password and patch rows follow their files.
#include <string.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_model_media.h"
#include "support/temp_dir.h"

namespace {

// A zeroed model stands for a host that offers nothing, and a case then sets one path or flag at a
// time. The operations are called before and after that, with results read from the model's rows
// and from files in a temporary folder. The model borrows its save paths as raw pointers, so the
// strings behind them must outlive the calls.
std::unique_ptr<LauncherModel> blank_model()
{
    auto m = std::make_unique<LauncherModel>();
    memset(m.get(), 0, sizeof *m);
    return m;
}

TEST(LauncherModelMedia, PasswordRecordThroughTheModel)
{
    psxtest::TempDir dir("modelmedia");
    const std::string save = dir.str("game.sav");
    auto m = blank_model();
    launcher_model_password_commit(m.get(), "1111-2222-3333");  // no file offered: nothing
    EXPECT_STREQ(m->password_text, "");
    m->password_save_path = save.c_str();
    m->password_offset = 4000;
    launcher_model_password_commit(m.get(), "1111-2222-3333");
    EXPECT_STREQ(m->password_text, "1111-2222-3333");
    // The file did not exist, so it is extended up to the offset: 4000 bytes and a record of 22
    // make 4022.
    EXPECT_EQ(lntest::slurp(save).size(), 4022u);
    launcher_model_password_commit(m.get(), "9999-2222-3333");  // refused: the shown one stays
    EXPECT_STREQ(m->password_text, "1111-2222-3333");
    // The shown text is wiped so that the reload can only get it from the file; this also shows
    // that the refused password was not written there.
    m->password_text[0] = 0;
    launcher_model_password_reload(m.get());
    EXPECT_STREQ(m->password_text, "1111-2222-3333");
}

TEST(LauncherModelMedia, RomPatchRowFollowsTheOffer)
{
    auto m = blank_model();
    launcher_model_set_rom_patch(m.get(), "fix.bps");
    EXPECT_STREQ(m->settings.rom_patch_path, "") << "not offered";
    m->rom_patch_offered = 1;
    // A prepared ROM belongs to the patch it was made with, so choosing another patch must forget
    // it.
    snprintf(m->rom_patch_prepared_path, sizeof m->rom_patch_prepared_path, "cache/x.sfc");
    launcher_model_set_rom_patch(m.get(), "fix.bps");
    EXPECT_STREQ(m->settings.rom_patch_path, "fix.bps");
    EXPECT_EQ(m->settings.rom_patch_enabled, 1);
    EXPECT_STREQ(m->rom_patch_prepared_path, "");
    launcher_model_toggle_rom_patch(m.get());
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
    launcher_model_clear_rom_patch(m.get());
    EXPECT_STREQ(m->settings.rom_patch_path, "");
    // Without a file the switch stays off and the status line says why.
    launcher_model_toggle_rom_patch(m.get());
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
    EXPECT_STREQ(m->rom_patch_status, "Select a patch file first.");

    m->msu1_patch_available = 1;
    launcher_model_skip_msu1_patch(m.get());
    EXPECT_EQ(m->msu1_patch_available, 0);
    // Skipping counts as done, so both flags change together.
    EXPECT_EQ(m->msu1_patch_done, 1);
}

TEST(LauncherModelMedia, SramOnlyWithTheHostsPath)
{
    psxtest::TempDir dir("modelmedia");
    const std::string save = dir.str("game.srm"), other = dir.str("other.srm");
    lntest::spit(save, "old");
    lntest::spit(other, "new");
    auto m = blank_model();
    // The model has no target path yet, so the existing save must survive.
    launcher_model_import_sram(m.get(), other.c_str());
    EXPECT_EQ(lntest::slurp(save), "old");
    m->sram_path = save.c_str();
    launcher_model_import_sram(m.get(), other.c_str());
    EXPECT_EQ(lntest::slurp(save), "new");
    // The old save is kept beside the new one, so an import replaces nothing without a copy.
    EXPECT_EQ(lntest::slurp(save + ".bak"), "old");
    launcher_model_clear_sram(m.get());
    EXPECT_FALSE(std::filesystem::exists(save));
}

}  // namespace
