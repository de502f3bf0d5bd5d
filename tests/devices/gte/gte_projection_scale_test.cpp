// The title's `[video] fov_scale`: accepted values, rejected values with
// their message line, and documents that say nothing.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "devices/gte/gte_projection_scale.h"
#include "support/temp_dir.h"

namespace {

// Feeds TOML text to the loader, as a file or directly as a string, and checks the returned number
// together with what was printed to standard error. A rejected value gives 1.0 and one line built
// from this prefix, a reason and kSuffix, so a change to the loader's wording must be made here
// too. Accepted values and documents without the key must print nothing. read_file joins the
// write, the capture and the load; the other cases start and end the capture by hand, and one
// capture has to end before the next begins.
const std::string kPrefix = "kelvanite: [video] fov_scale ignored (";
const std::string kSuffix = "); using 1.0 (faithful)\n";

struct Read {
    double value;
    std::string err;
};

Read read_file(const psxtest::TempDir& dir, const std::string& text) {
    const std::filesystem::path path = dir / "game.toml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load opens it. Opening truncates, so text from the previous case does not
    // remain.
    std::ofstream(path) << text;
    testing::internal::CaptureStderr();
    const double v = psx_projection_scale_load_config(path);
    return {v, testing::internal::GetCapturedStderr()};
}

TEST(GteProjectionScale, AcceptedValues) {
    psxtest::TempDir dir("gte-fov");
    const struct { const char* toml; double value; } cases[] = {
        {"[video]\nfov_scale = 1.25\n", 1.25},
        {"[video]\nfov_scale = 2\n", 2.0},
        {"[video]\nfov_scale = 8.0\n", 8.0},
        {"[game]\nname = \"x\"\n", 1.0},
        {"[video]\nrenderer = \"software\"\n", 1.0},
        {"", 1.0},
    };
    for (const auto& c : cases) {
        const Read r = read_file(dir, c.toml);
        EXPECT_EQ(r.value, c.value) << c.toml;
        EXPECT_EQ(r.err, "") << c.toml;
    }
}

TEST(GteProjectionScale, RejectedValuesPrintOneLineAndGiveOne) {
    psxtest::TempDir dir("gte-fov");
    // 8.01 lies just past the accepted bound of 8.0. nan compares false with every number, so a
    // range check has to accept what is inside rather than reject what is outside.
    const struct { const char* toml; const char* why; } cases[] = {
        {"[video]\nfov_scale = 8.01\n", "must be > 0 and <= 8"},
        {"[video]\nfov_scale = 0\n", "must be > 0 and <= 8"},
        {"[video]\nfov_scale = -1\n", "must be > 0 and <= 8"},
        {"[video]\nfov_scale = inf\n", "must be > 0 and <= 8"},
        {"[video]\nfov_scale = nan\n", "must be > 0 and <= 8"},
        {"[video]\nfov_scale = \"wide\"\n", "must be a number"},
        {"[video]\nfov_scale = true\n", "must be a number"},
    };
    for (const auto& c : cases) {
        const Read r = read_file(dir, c.toml);
        EXPECT_EQ(r.value, 1.0) << c.toml;
        EXPECT_EQ(r.err, kPrefix + c.why + kSuffix) << c.toml;
    }
}

TEST(GteProjectionScale, LibraryErrorsAreReportedWithTheirText) {
    psxtest::TempDir dir("gte-fov");
    for (const char* toml : {"[video\nfov_scale = 2\n", "video = 3\n"}) {
        const Read r = read_file(dir, toml);
        EXPECT_EQ(r.value, 1.0) << toml;
        // Matches at position 0 only. The prefix is longer than the suffix, so once this holds the
        // substr below cannot start before the text.
        ASSERT_EQ(r.err.rfind(kPrefix, 0), 0u) << r.err;
        EXPECT_GT(r.err.size(), kPrefix.size() + kSuffix.size() + 5) << "carries the library's message";
        EXPECT_EQ(r.err.substr(r.err.size() - kSuffix.size()), kSuffix);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_projection_scale_load_config(dir / "missing.toml"), 1.0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("missing.toml"), std::string::npos) << err;

    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_projection_scale_load_config(dir.path()), 1.0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is a folder"), std::string::npos);

    // text that is not UTF-8 never reaches the parser (which would read past its end)
    for (const char* bad : {"'\xda'", "[video]\nfov_scale = 2 # \xc0\xaf\n", "x = \"\xed\xa0\x80\"\n"}) {
        // The inputs are a lead byte without its continuation byte, an overlong form and an
        // encoded surrogate.
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_projection_scale_from_text(bad, "bad.toml"), 1.0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kPrefix + "bad.toml is not valid UTF-8 text" + kSuffix);
    }
    const Read utf8 = read_file(dir, "# caf\xc3\xa9 \xf0\x9f\x8e\xae\n[video]\nfov_scale = 3\n");
    EXPECT_EQ(utf8.value, 3.0);
    EXPECT_EQ(utf8.err, "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_projection_scale_from_text("[video]\nfov_scale = 0.5\n", "inline"), 0.5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
