// The screenshot commands of the inspection server over a started server:
// a path that leaves the screenshots folder is refused with the folder
// rule's reason; a staged shot reports the sequence before it, and once a
// present has written the file the sequence rises and says it wrote.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/debug_server_fixture.h"
#include "host/present/present_shot.h"
#include "host/present/present_shot_commands.h"
#include "support/temp_dir.h"

namespace {

class PresentShotCommands : public psxtest::DebugServerFixture {
protected:
    psxtest::TempDir shots{"shot_cmds"};
    void SetUp() override
    {
        present_shot_commands_install();
        present_shot_set_folder(shots.path().string().c_str());
        start();
    }
    void TearDown() override
    {
        stop();
        present_shot_set_folder(nullptr);
        debug_commands_unregister(g_host_present_shot_commands);
    }
};

TEST_F(PresentShotCommands, RefusesPathsOutsideTheFolderAndReportsTheShot)
{
    for (const char* bad : {"../x.png", "/tmp/x.png"}) {
        const std::string r = ask(std::string("{\"cmd\":\"present_shot\",\"path\":\"") + bad + "\"}");
        EXPECT_NE(r.find("\"ok\":false"), std::string::npos) << bad << " " << r;
        EXPECT_EQ(r.find("unavailable"), std::string::npos) << "the folder rule answers, not the back end: " << r;
    }
    const uint32_t before = present_shot_seq();
    const std::string staged = ask(R"({"cmd":"present_shot","path":"a/shot.png"})");
    EXPECT_NE(staged.find("\"staged\":true"), std::string::npos) << staged;
    EXPECT_NE(staged.find("\"seq\":" + std::to_string(before)), std::string::npos) << staged;

    // the presenter's side at its next present
    char path[512];
    ASSERT_TRUE(present_shot_take(path, sizeof path));
    EXPECT_STREQ(path, "a/shot.png");
    const uint8_t rgb[6] = {255, 0, 0, 0, 255, 0};
    char err[160];
    ASSERT_TRUE(present_shot_write_png(path, 2, 1, rgb, err, sizeof err)) << err;
    present_shot_done(1);

    const std::string seq = ask(R"({"cmd":"present_shot_seq"})");
    EXPECT_NE(seq.find("\"seq\":" + std::to_string(before + 1)), std::string::npos) << seq;
    EXPECT_NE(seq.find("\"wrote\":1"), std::string::npos) << seq;
    EXPECT_TRUE(std::filesystem::exists(shots.path() / "a" / "shot.png"));
}

} // namespace
