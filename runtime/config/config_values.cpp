// Value readers shared by every configuration table, the TOML file parse
// with the path in syntax errors, project-root discovery and the output-stem
// rule.
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "config/host_paths.h"

namespace KelvaniteV4 {

namespace fs = std::filesystem;

namespace {

// Gives 0 to 15 for a hex digit in either case and -1 for anything else. parse_hex uses the -1
// both to check that a digit follows "0x" and to stop reading.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A fixed set: unlike std::isspace it does not depend on the locale, and a negative char is a
// valid argument.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// symlink_status does not follow a link, so a dangling symlink still counts as present. A lookup
// error counts as absent and does not throw.
bool entry_exists(const fs::path& p)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    return !ec && fs::exists(st);
}

} // namespace

uint32_t parse_hex(const std::string& text, const std::string& field)
{
    // strtoul-style base-16 reading with a 32-bit result: magnitude above
    // 32 bits is an overflow, a '-' negates modulo 2^32.
    const auto fail = [&](const char* conversion) -> uint32_t {
        throw std::runtime_error(fmt::format("config field '{}': expected hex string, got '{}' ({})",
                                             field, text, conversion));
    };
    size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        i++;
    }
    // The prefix is skipped only when a hex digit comes after it. For a bare "0x" the index stays
    // on the '0', which is then read as a digit, and the result is 0 instead of an error.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && hex_digit(text[i + 2]) >= 0)
        i += 2;
    uint64_t value = 0;
    bool digits = false, overflow = false;
    for (; i < text.size(); i++) {
        const int d = hex_digit(text[i]);
        // The first non-hex character ends the number and the text after it is ignored, so "1F
        // rest" gives 0x1F.
        if (d < 0)
            break;
        digits = true;
        value = value * 16 + uint64_t(d);
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull; // keep consuming digits without wrapping
        }
    }
    if (!digits)
        return fail("stoul");
    if (overflow)
        return fail("stoul");
    const uint32_t v = uint32_t(value);
    // Unsigned subtraction wraps by definition: "-4" becomes 0xFFFFFFFC, and "-0" stays 0.
    return negative ? uint32_t(0u - v) : v;
}

std::string derive_out_stem(const std::string& name)
{
    // The length test keeps the substr offset in range. Only the copied tail is lower-cased, so
    // "Game.BIN" gives "Game"; a name that is just ".bin" gives an empty stem.
    if (name.size() > 3) {
        std::string tail = lower_ascii(name.substr(name.size() - 4));
        if (tail == ".bin" || tail == ".exe")
            return name.substr(0, name.size() - 4);
    }
    return name;
}

std::string file_name_as_written(const std::string& text)
{
    // Both separators count on every host, so a path written with backslashes splits the same way
    // on POSIX. Text ending in a separator yields an empty name.
    const size_t sep = text.find_last_of("/\\");
    std::string name = sep == std::string::npos ? text : text.substr(sep + 1);
    // "C:game.bin" has a drive prefix but no separator, and dropping two characters leaves
    // "game.bin". When there is a separator, the prefix has already gone with the folder part.
    if (sep == std::string::npos && name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name = name.substr(2);
    return name;
}

std::string lower_ascii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

fs::path normalize_config_path(const fs::path& path)
{
    return host_path_is_absolute(path) ? path : fs::absolute(path);
}

fs::path find_project_root(const fs::path& path)
{
    const fs::path folder = normalize_config_path(path).parent_path();
    // This test must come before the climb: a folder with the licence file but no marker would
    // otherwise lose to a marked ancestor.
    if (entry_exists(folder / "licenses" / "kelvanite-LICENSE"))
        return folder;
    fs::path d = folder;
    for (int n = 0; n < 8; n++) {
        for (const char* marker : {".gitignore", ".git", "CMakeLists.txt"})
            if (entry_exists(d / marker))
                return d;
        const fs::path up = d.parent_path();
        // The parent of a filesystem root is the root itself, so an unchanged path means there is
        // nothing further up.
        if (up == d)
            break;
        d = up;
    }
    return folder;
}

toml::value parse_toml_file(const fs::path& path)
{
    // A folder opens as a stream on POSIX; refuse it the way the library
    // refuses a file it cannot open.
    std::error_code ec;
    std::string text;
    if (fs::is_directory(path, ec) || !read_toml_bytes(path, text))
        throw std::runtime_error("toml::parse: file open error -> " + path.string());
    // An empty result means no fault. Testing before the parse reports bad encoding in the same
    // form, path included, as a syntax error.
    const std::string bad = utf8_fault(text);
    if (!bad.empty())
        throw std::runtime_error(fmt::format("TOML syntax error in {}: {}", path_utf8(path), bad));
    try {
        return parse_toml_text(text, path);
    } catch (const toml::syntax_error& e) {
        throw std::runtime_error(
            fmt::format("TOML syntax error in {}: {}", path_utf8(path), e.what()));
    }
}

double toml_number(const toml::value& table, const std::string& key)
{
    // A missing key throws from toml::find. Integers are widened, so 2 and 2.0 read alike;
    // as_floating throws for other types.
    const toml::value& v = toml::find(table, key);
    if (v.is_integer())
        return double(v.as_integer());
    return v.as_floating();
}

// Returns null for an absent key, otherwise a pointer into the table itself, valid only while that
// table lives unchanged.
const toml::value* toml_opt(const toml::value& table, const std::string& key)
{
    if (!table.contains(key))
        return nullptr;
    return &table.as_table().at(key);
}

std::vector<uint32_t> toml_hex_list(const toml::value& v, const std::string& field)
{
    std::vector<uint32_t> out;
    for (const toml::value& e : v.as_array())
        out.push_back(toml_hex(e, field));
    return out;
}

std::vector<uint32_t> opt_hex_list(const toml::value& table, const std::string& key,
                                   const std::string& field)
{
    // An absent key and an empty array give the same empty list; a caller that must tell them
    // apart needs toml_opt.
    const toml::value* v = toml_opt(table, key);
    return v ? toml_hex_list(*v, field) : std::vector<uint32_t>{};
}

// Appends to the list instead of replacing it, so entries already in it stay and duplicates are
// kept.
void read_hex_list(const toml::value& cull, const std::string& key, std::vector<uint32_t>& out)
{
    if (const toml::value* v = toml_opt(cull, key))
        for (uint32_t x : toml_hex_list(*v, "widescreen.cull." + key))
            out.push_back(x);
}

namespace {

// Returns a reference into the cone table, so nothing is copied. The key is required here:
// toml::find throws when it is missing.
const toml::array& triple_array(const toml::value& cone, const std::string& key,
                                const std::string& path_text)
{
    const toml::array& a = toml::find(cone, key).as_array();
    if (a.size() != 3)
        throw std::runtime_error(fmt::format(
            "{}: [widescreen.cull.aspect_cone] {} must contain exactly three values", path_text,
            key));
    return a;
}

} // namespace

std::array<uint32_t, 3> read_hex_triple(const toml::value& cone, const std::string& key,
                                        const std::string& path_text)
{
    const toml::array& a = triple_array(cone, key, path_text);
    std::array<uint32_t, 3> out{};
    for (size_t i = 0; i < 3; i++)
        out[i] = toml_hex(a[i], "widescreen.cull.aspect_cone." + key);
    return out;
}

std::array<uint32_t, 3> read_int_triple(const toml::value& cone, const std::string& key,
                                        const std::string& path_text)
{
    const toml::array& a = triple_array(cone, key, path_text);
    std::array<uint32_t, 3> out{};
    for (size_t i = 0; i < 3; i++) {
        const int64_t v = toml_int(a[i]);
        // Tested while still 64-bit and signed, since the cast below would turn -1 into
        // 0xFFFFFFFF.
        if (v < 0)
            throw std::runtime_error(fmt::format(
                "{}: [widescreen.cull.aspect_cone] {} values must be non-negative", path_text, key));
        out[i] = uint32_t(v);
    }
    return out;
}

uint32_t read_register_index(const toml::value& site, const std::string& key, uint32_t fallback,
                             const std::string& path_text)
{
    const toml::value* v = toml_opt(site, key);
    if (!v)
        return fallback;
    const int64_t r = toml_int(*v);
    // The limit matches the 32 general registers of the guest CPU. The fallback is returned above
    // without this check, so callers must pass a usable one.
    if (r < 0 || r > 31)
        throw std::runtime_error(fmt::format(
            "{}: [[widescreen.cull.aspect_cone.sites]] {} must be in [0, 31]", path_text, key));
    return uint32_t(r);
}

uint32_t read_positive_u32(const toml::value& bg2d, const std::string& key, uint32_t fallback)
{
    const toml::value* v = toml_opt(bg2d, key);
    if (!v)
        return fallback;
    const int64_t n = toml_int(*v);
    // The range is checked before narrowing: 4294967296 would otherwise become 0, the very value
    // this reader excludes.
    if (n < 1 || n > 0xFFFFFFFFll)
        throw std::runtime_error(
            fmt::format("widescreen.bg2d.{} must be a positive 32-bit integer", key));
    return uint32_t(n);
}

uint32_t read_optional_hex(const toml::value& bg2d, const std::string& key)
{
    const toml::value* v = toml_opt(bg2d, key);
    // 0 stands for "not set", so a key written as "0" reads the same as an absent one.
    return v ? toml_hex(*v, "widescreen.bg2d." + key) : 0u;
}

} // namespace KelvaniteV4
