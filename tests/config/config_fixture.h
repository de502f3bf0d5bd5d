// Fixture for the configuration tests: a scratch project folder under /tmp
// with its own repository marker, small TOML files written into it, and
// helpers that load a game.toml and return its record or its fault text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <toml.hpp>

#include "config/game_config.h"
#include "config/host_paths.h"

namespace cfgtest {

namespace fs = std::filesystem;

// Minimal identity and [deduzoiler] tables: every layout key is given, so
// no executable is opened.
extern const char* const kBaseGame;

// One table row of fault tests: extra game.toml text and the message it
// must give ("@" at the start stands for "<path>: ").
struct FaultCase {
    const char* name;
    std::string extra;
    std::string message;
};

class Project : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `text` to root/rel (folders created) and returns the path.
    fs::path write(const std::string& rel, const std::string& text);
    void write_bytes(const std::string& rel, const std::string& bytes);

    // root/game.toml holding kBaseGame followed by `extra`.
    fs::path game(const std::string& extra);
    KelvaniteV4::GameConfig load(const std::string& extra);
    // The fault text of loading kBaseGame + `extra`; fails the test when the
    // load succeeds.
    std::string fault(const std::string& extra);
    // The same for a whole file of our own.
    std::string fault_file(const fs::path& path);

    // "<absolute game.toml path>: " + rest.
    std::string at(const std::string& rest) const;

    void expect_faults(const std::vector<FaultCase>& cases)
    {
        for (const FaultCase& c : cases) {
            std::string want = c.message;
            if (!want.empty() && want[0] == '@')
                want = at(want.substr(1));
            EXPECT_EQ(fault(c.extra), want) << c.name;
        }
    }

    fs::path root;
};

// A valid PS-X EXE with the given header words; image bytes are zero.
std::string make_exe(uint32_t entry, uint32_t load, uint32_t text_size, uint32_t stack_base);

} // namespace cfgtest
