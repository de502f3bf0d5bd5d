#include "platform/psx_process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

std::vector<std::string> read_args(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    const std::string all(std::istreambuf_iterator<char>(f), {});
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i] == '\0') {
            out.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

} // namespace

TEST(Process, ArgumentsArriveWordForWordWithoutAShell)
{
    psxtest::TempDir t;
    const std::string out = t.str("args");
    const std::vector<std::string> tricky = {
        "two words", "quote\"inside", "trailing\\", "back\\\\slashes\\\"", "", "$(touch pwned)",
        "; rm -rf x", "*", "caf\xC3\xA9",
    };
    std::vector<std::string> args = {out, "7"};
    args.insert(args.end(), tricky.begin(), tricky.end());
    long pid = 0;
    std::string err;
    ASSERT_EQ(psx_process_spawn(ARGV_DUMP, args, &pid, &err), 1) << err;
    int code = -1;
    ASSERT_EQ(psx_process_wait(pid, &code), 1);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(read_args(out), tricky);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Process, ChildInheritsEnvironmentSetHere)
{
    psxtest::TempDir t;
    ASSERT_EQ(psx_env_set("KELVANITE_TEST_VAR", "from parent"), 1);
    long pid = 0;
    ASSERT_EQ(psx_process_spawn(ARGV_DUMP, {t.str("args"), "0"}, &pid, nullptr), 1);
    int code = -1;
    ASSERT_EQ(psx_process_wait(pid, &code), 1);
    unsetenv("KELVANITE_TEST_VAR");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_args(t.path() / "args"), std::vector<std::string>{"env=from parent"});
    EXPECT_EQ(psx_env_set("", "x"), 0);
}

TEST(Process, MissingProgramIsAnErrorNotAChild)
{
    psxtest::TempDir t;
    long pid = -5;
    std::string err;
    EXPECT_EQ(psx_process_spawn(t.str("no-such-program"), {}, &pid, &err), 0);
    EXPECT_EQ(pid, -5);
    EXPECT_NE(err.find("no-such-program"), std::string::npos) << err;
    EXPECT_EQ(psx_process_spawn("", {}, &pid, &err), 0);
}

TEST(Process, RelaunchStartsThisProgramAgain)
{
    // this test program, listing its tests into a file, is proof enough
    psxtest::TempDir t;
    std::string err;
    const std::string out = "--gtest_output=json:" + t.str("list.json");
    ASSERT_EQ(psx_process_relaunch({"--gtest_list_tests", "--gtest_filter=None.None", out}, &err), 1) << err;
    for (int i = 0; i < 500 && !std::filesystem::exists(t.path() / "list.json"); i++)
        usleep(10000);
    EXPECT_TRUE(std::filesystem::exists(t.path() / "list.json"));
}
