// game_options.toml reader.
#include "config/game_options_config.h"

#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "config/config_toml.h"

namespace KelvaniteV4 {

namespace fs = std::filesystem;

// Turns each [[option]] table into a GameOption, checking its size and range on the way, and
// builds the name of the file that holds the values. The first bad entry throws, so a caller gets
// the whole list or none of it. The two functions share no state and can be called in either
// order.
std::vector<GameOption> load_game_options(const fs::path& path)
{
    std::vector<GameOption> out;
    if (path.empty())
        return out;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st))
        return out;
    const toml::value root = parse_toml_file(path);
    const toml::value* list = toml_opt(root, "option");
    if (!list)
        return out;
    for (const toml::value& e : list->as_array()) {
        GameOption o;
        // The name is read first so that the error texts below can carry it. toml::find throws on
        // a missing key, which makes name, addr and size required.
        o.name = toml::find<std::string>(e, "name");
        o.addr = toml_hex(toml::find(e, "addr"),
                          fmt::format("game_options [[option]] '{}' addr", o.name));
        const int64_t size = toml::find<int64_t>(e, "size");
        if (uint32_t(size) != 1 && uint32_t(size) != 2)
            throw std::runtime_error(
                fmt::format("game_options [[option]] '{}' size must be 1 or 2: {}", o.name, size));
        o.size = uint32_t(size);
        if (const toml::value* v = toml_opt(e, "init_store_pc"))
            o.init_store_pc = toml_hex(*v, fmt::format("game_options '{}' init_store_pc", o.name));
        // The range hangs on max: max = 9 alone gives 0..9, while min alone is not read and leaves
        // has_range false.
        if (const toml::value* max = toml_opt(e, "max")) {
            o.max = toml_int(*max);
            const toml::value* min = toml_opt(e, "min");
            o.min = min ? toml_int(*min) : 0;
            if (o.max < o.min)
                throw std::runtime_error(fmt::format("game_options '{}' max ({}) < min ({})",
                                                     o.name, o.max, o.min));
            o.has_range = true;
        }
        out.push_back(std::move(o));
    }
    return out;
}

std::string game_options_value_file_name(const std::string& id)
{
    // "disc-1.a" gives "disc-1.a.options"; "a/b" and "" both give "game.options".
    bool plain = !id.empty();
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        plain = plain && ok;
    }
    return (plain ? id : std::string("game")) + ".options";
}

} // namespace KelvaniteV4
