// The launcher's edit of game.toml as a property: the first byte picks the
// key and the value, the rest is the file. When the text is valid TOML and
// the edit says it was made, the file must read back as the same values
// with controller.<key> set; whenever the edit is refused (or the text was
// never TOML) the file must be left byte for byte.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config_toml.h"
#include "config/toml_layout.h"
#include "config/user_settings.h"
#include "fuzz_scratch.h"

namespace {

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void fail(const char* what, const std::string& before, const std::string& after)
{
    fprintf(stderr, "upsert: %s\n--- before\n%s\n--- after\n%s\n", what, before.c_str(), after.c_str());
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzScratch scratch("upsert_fuzz");
    if (size < 1) return 0;
    // keys the launcher writes, one a dotted or quoted form would need, and one with a blank
    static const char* const kKeys[] = {"multitap_analog", "type", "a.b", "two words"};
    const char* key = kKeys[data[0] & 3];
    const bool value = (data[0] & 4) != 0;
    const std::string before(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::filesystem::path path = scratch.write("game.toml", data + 1, size - 1);

    bool was_toml = KelvaniteV4::utf8_fault(before).empty();
    toml::value want;
    if (was_toml) {
        try {
            want = KelvaniteV4::parse_toml_text(before, path);
        } catch (const std::exception&) {
            was_toml = false;
        }
    }
    std::string why;
    const bool edited = KelvaniteV4::upsert_game_toml_controller_bool(path, key, value, &why);
    const std::string after = slurp(path);
    if (!edited) {
        if (after != before) fail("a refused edit changed the file", before, after);
        if (why.empty()) fail("a refused edit gave no reason", before, after);
        return 0;
    }
    if (!was_toml) fail("a file that is not TOML was edited", before, after);
    toml::value got;
    try {
        got = KelvaniteV4::parse_toml_text(after, path);
    } catch (const std::exception& e) {
        fail(e.what(), before, after);
    }
    auto& root = want.as_table();
    if (!root.count("controller")) root["controller"] = toml::table{};
    toml::value& table = root["controller"];
    if (!table.is_table()) fail("a controller that is no table was edited", before, after);
    table.as_table()[key] = value;
    if (!KelvaniteV4::same_toml_value(got, want)) fail("the edited file holds other values", before, after);
    return 0;
}
