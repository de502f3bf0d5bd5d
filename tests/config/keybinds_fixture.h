// Shared set-up of the keybinds tests: the game's tables back at the
// default map, no session overrides or suppressed controls, a scratch
// folder, and file helpers.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/keybinds.h"
#include "support/temp_dir.h"

namespace kbtest {

inline std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_text(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The game side's 24 default lines of one player section.
constexpr const char kDefaultLines[] =
    "up        = Up\n"
    "down      = Down\n"
    "left      = Left\n"
    "right     = Right\n"
    "cross     = X\n"
    "circle    = S\n"
    "square    = Z\n"
    "triangle  = A\n"
    "l1        = Q\n"
    "r1        = W\n"
    "l2        = E\n"
    "r2        = R\n"
    "l3        = T\n"
    "r3        = Y\n"
    "start     = Return\n"
    "select    = Right Shift\n"
    "ls_up     = None\n"
    "ls_down   = None\n"
    "ls_left   = None\n"
    "ls_right  = None\n"
    "rs_up     = None\n"
    "rs_down   = None\n"
    "rs_left   = None\n"
    "rs_right  = None\n";

class KeybindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int p = 1; p <= 5; ++p) {
            psx_keybinds_reset_player(p);
            for (int code = 1; code <= 517; ++code) psx_keybinds_release_control(p, code);
        }
        psx_keybinds_clear_session_players();
    }
    // Loads `text` as <dir>/keybinds.ini through a program path in the folder.
    void load(const std::string& text)
    {
        write_text(ini(), text);
        testing::internal::CaptureStdout();
        psx_keybinds_init(program().c_str());
        last_stdout = testing::internal::GetCapturedStdout();
    }
    std::filesystem::path ini() const { return dir / "keybinds.ini"; }
    std::string program() const { return dir.str("kelvanite"); }

    psxtest::TempDir dir{"keybinds"};
    std::string last_stdout;
};

}  // namespace kbtest
