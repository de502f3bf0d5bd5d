// URLs reach the desktop's opener as one argument: a stand-in xdg-open on
// PATH writes what it was given to a log (through a rename, so a partly
// written log is never read). Schemes other than file:, http: and https:
// never reach it.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "launcher/launcher_open_folder.h"
#include "platform/psx_sdl_url.h"
#include "support/temp_dir.h"

namespace {

// SetUp puts a private folder first on PATH with a script named xdg-open in it; logged and
// opener_ran then look for that script's log in the same folder.
class FakeOpener : public ::testing::Test {
protected:
    psxtest::TempDir dir{"url"};
    std::string old_path;

    void SetUp() override
    {
        old_path = getenv("PATH") ? getenv("PATH") : "";
        // The system folders stay on PATH because the script itself needs mv.
        setenv("PATH", (dir.str() + ":/usr/bin:/bin").c_str(), 1);
        const std::string script = dir.str("xdg-open");
        // The stream is a temporary, closed when the statement ends, so the script is complete
        // before chmod makes it runnable. printf repeats its format for each argument: one
        // argument U gives "1|U|", while two words would give "2|a|b|".
        std::ofstream(script) << "#!/bin/sh\n"
                              << "printf '%s|' \"$#\" \"$@\" > " << dir.str("log.tmp") << "\n"
                              << "mv " << dir.str("log.tmp") << " " << dir.str("log") << "\n";
        chmod(script.c_str(), 0755);
    }
    void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

    // The opener runs detached from the caller; wait for its log.
    std::string logged()
    {
        const std::string log = dir.str("log");
        // At most 500 waits of 20 ms, about 10 s; if no log appears the result is an empty string
        // and the caller's comparison fails.
        for (int i = 0; i < 500 && access(log.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool opener_ran()
    {
        // That nothing ran can only be seen by giving a detached opener time to write its log.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return access(dir.str("log").c_str(), F_OK) == 0;
    }
};

TEST(UrlScheme, OnlyFileAndWebSchemesPass)
{
    // Letter case is ignored and nothing need follow the colon, but the whole scheme must match
    // from the first character: "httpx:", a leading space and a leading dash all fail.
    const struct {
        const char* url;
        int ok;
    } cases[] = {
        {"file:///home/a/b", 1}, {"FILE:///x", 1},      {"http://x.org", 1}, {"HTTPS://x.org/a?b", 1},
        {"https:", 1},           {nullptr, 0},          {"", 0},             {"file", 0},
        {" file:///x", 0},       {"javascript:alert", 0}, {"ftp://x.org", 0}, {"smb://host/share", 0},
        {"/home/a/b", 0},        {"httpx://x", 0},      {"-file:///x", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(psx_url_scheme_allowed(c.url), c.ok) << (c.url ? c.url : "(null)");
}

TEST_F(FakeOpener, UrlArrivesAsOneArgumentUnparsed)
{
    const char* url = "https://example.org/a b;$(touch pwned)`id`'q'\"&x=1";
    ASSERT_EQ(psx_sdl_open_url(url), 1);
    EXPECT_EQ(logged(), std::string("1|") + url + "|");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

TEST_F(FakeOpener, RefusedSchemesNeverReachTheOpener)
{
    EXPECT_EQ(psx_sdl_open_url("smb://host/share"), 0);
    EXPECT_EQ(psx_sdl_open_url(nullptr), 0);
    EXPECT_FALSE(opener_ran());
}

TEST_F(FakeOpener, FolderIsMadeAndOpenedAsFileUrl)
{
    // Neither level of this path exists yet, and the space must come out as %20 while the slashes
    // stay.
    const std::string folder = dir.str("assets/sha ders");
    std::string error;
    ASSERT_TRUE(launcher_open_folder(folder.c_str(), true, error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(logged(), "1|file://" + dir.str() + "/assets/sha%20ders|");
}

TEST_F(FakeOpener, MissingFolderIsReportedWithoutOpening)
{
    std::string error;
    EXPECT_FALSE(launcher_open_folder(dir.str("absent").c_str(), false, error));
    EXPECT_FALSE(error.empty());
    // An empty path is refused even when creating the folder is allowed.
    EXPECT_FALSE(launcher_open_folder("", true, error));
    EXPECT_FALSE(opener_ran());
}

} // namespace
