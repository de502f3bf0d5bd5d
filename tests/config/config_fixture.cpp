/*
 * Gives each test a scratch project on disk and turns the loader's exceptions into strings that
 * tests can compare. SetUp has to make the root before a helper writes below it. load() and
 * fault() both pass through game(), so each call overwrites the same game.toml, and at() builds
 * the expected path prefix from that same root.
 */
#include "config_fixture.h"

#include <cstdlib>
#include <fstream>

namespace cfgtest {

// Ends inside [deduzoiler], so extra text without a table header adds keys to that table.
const char* const kBaseGame = R"(
[game]
name = "Test Title"
exe = "game.exe"
load_address = "80010000"
entry_pc = "80010000"
text_size = "1000"
stack_base = "801FFFF0"

[deduzoiler]
seeds = "seeds.txt"
)";

void Project::SetUp()
{
    char tmpl[] = "/tmp/kv4cfg.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = fs::absolute(tmpl); // on Windows "/tmp" still needs its drive
    write("CMakeLists.txt", "");
}

void Project::TearDown()
{
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ec;
    fs::remove_all(root, ec);
}

fs::path Project::write(const std::string& rel, const std::string& text)
{
    const fs::path p = root / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

void Project::write_bytes(const std::string& rel, const std::string& bytes) { write(rel, bytes); }

fs::path Project::game(const std::string& extra)
{
    return write("game.toml", std::string(kBaseGame) + extra);
}

KelvaniteV4::GameConfig Project::load(const std::string& extra)
{
    return KelvaniteV4::load_game_config(game(extra));
}

std::string Project::fault_file(const fs::path& path)
{
    try {
        KelvaniteV4::load_game_config(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "load succeeded";
    return {};
}

std::string Project::fault(const std::string& extra) { return fault_file(game(extra)); }

std::string Project::at(const std::string& rest) const
{
    return (root / "game.toml").string() + ": " + rest;
}

std::string make_exe(uint32_t entry, uint32_t load, uint32_t text_size, uint32_t stack_base)
{
    // The header takes 2048 bytes, so text_size 0x1000 gives 6144 in all.
    std::string b(2048 + size_t(text_size), '\0');
    b.replace(0, 8, "PS-X EXE");
    const auto put = [&](size_t off, uint32_t v) {
        // Low byte first: 0x80010000 is stored as 00 00 01 80.
        for (int i = 0; i < 4; i++)
            b[off + i] = char(uint8_t(v >> (8 * i)));
    };
    put(0x10, entry);
    put(0x18, load);
    put(0x1C, text_size);
    put(0x30, stack_base);
    return b;
}

} // namespace cfgtest
