// The one in-place edit of game.toml: one boolean key of the controller
// table set in the text, every other byte kept. The statements are found by
// the layout scanner, so headers spelled with blanks or quotes, text inside
// strings, multi-line values, dotted keys and inline tables are each seen
// for what they are; the TOML library then reads the edited text, which is
// written (atomically) only when it holds exactly the old values plus the
// new key. Anything else is refused with the reason and the file is left.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_toml.h"
#include "config/toml_layout.h"
#include "config/user_settings.h"
#include "platform/psx_files.h"

namespace KelvaniteV4 {

namespace {

const char* const kTable = "controller";

} // namespace

bool same_toml_value(const toml::value& a, const toml::value& b)
{
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case toml::value_t::floating: {
        const double x = a.as_floating(), y = b.as_floating();
        return x == y ? std::signbit(x) == std::signbit(y) : (std::isnan(x) && std::isnan(y));
    }
    case toml::value_t::array: {
        const auto &x = a.as_array(), &y = b.as_array();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); i++)
            if (!same_toml_value(x[i], y[i])) return false;
        return true;
    }
    case toml::value_t::table: {
        const auto &x = a.as_table(), &y = b.as_table();
        if (x.size() != y.size()) return false;
        for (const auto& [k, v] : x) {
            const auto it = y.find(k);
            if (it == y.end() || !same_toml_value(v, it->second)) return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

namespace {

const char* type_name(const toml::value& v)
{
    switch (v.type()) {
    case toml::value_t::boolean: return "a boolean";
    case toml::value_t::integer: return "an integer";
    case toml::value_t::floating: return "a number";
    case toml::value_t::string: return "a string";
    case toml::value_t::array: return "an array";
    default: return "a date or time";
    }
}

bool is(const TomlStatement& s, TomlStatement::Kind kind, std::initializer_list<const char*> path)
{
    if (s.kind != kind || s.path.size() != path.size()) return false;
    size_t i = 0;
    for (const char* part : path)
        if (s.path[i++] != part) return false;
    return true;
}

// The line ending the file uses (its first one), for the lines put in.
std::string eol_of(const std::string& text)
{
    const size_t lf = text.find('\n');
    return lf != std::string::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

struct Edit {
    size_t at = 0, erase = 0; // bytes [at, at + erase) become `insert`
    std::string insert;
};

// Where the key goes in `text`; false with the reason when it cannot go in.
bool plan_edit(const std::string& text, const std::vector<TomlStatement>& st, const toml::value& doc,
               const std::string& key, bool value, Edit& e, std::string& why)
{
    const std::string eol = eol_of(text);
    const std::string k = toml_key_text(key);
    const std::string b = value ? "true" : "false";
    // a text that does not end its last line gets a line feed before anything added at its end
    const std::string lead = !text.empty() && text.back() != '\n' ? eol : std::string();

    const auto& root = doc.as_table();
    const auto found = root.find(kTable);
    if (found == root.end()) {
        e.at = text.size();
        e.insert = lead + (text.empty() ? "" : eol) + "[" + kTable + "]" + eol + k + " = " + b + eol;
        return true;
    }
    if (found->second.type() != toml::value_t::table) {
        why = std::string("its \"") + kTable + "\" is " + type_name(found->second) + ", not a table";
        return false;
    }

    // 1. a [controller] header: the key's own line, or a new one after the section's last key
    for (size_t h = 0; h < st.size(); h++) {
        if (!is(st[h], TomlStatement::table, {kTable})) continue;
        size_t after = st[h].end;
        for (size_t i = h + 1; i < st.size(); i++) {
            const TomlStatement& s = st[i];
            if (s.kind == TomlStatement::table || s.kind == TomlStatement::array_table) break;
            if (s.kind != TomlStatement::key_value) continue;
            if (s.path.size() == 1 && s.path[0] == key) {
                e.at = s.begin;
                e.erase = s.end - s.begin;
                const bool ends_line = s.end > s.begin && text[s.end - 1] == '\n';
                e.insert = k + " = " + b + (ends_line ? (s.end >= 2 && text[s.end - 2] == '\r' ? "\r\n" : "\n") : "");
                return true;
            }
            after = s.end;
        }
        e.at = after;
        e.insert = (after == text.size() ? lead : std::string()) + k + " = " + b + eol;
        return true;
    }

    // 2. dotted keys at the top (before any header) that make the table
    const std::string dotted = toml_key_text(kTable) + "." + k;
    size_t last_dotted = std::string::npos;
    for (const TomlStatement& s : st) {
        if (s.kind == TomlStatement::table || s.kind == TomlStatement::array_table) break;
        if (s.kind != TomlStatement::key_value || s.path.empty() || s.path[0] != kTable) continue;
        if (s.path.size() == 1) {
            // an inline table: the key goes in before its closing brace
            if (!s.inline_table) break;
            if (found->second.as_table().count(key)) {
                why = std::string("its \"") + kTable + "\" is an inline table that holds \"" + key +
                      "\" already; change it there by hand";
                return false;
            }
            e.at = s.inline_close;
            e.insert = (s.inline_empty ? " " : ", ") + k + " = " + b + (s.inline_empty ? " " : "");
            if (!s.inline_empty) {
                // keep "{ a = 1 }" spaced as it was: the new pair before the blank that precedes the brace
                size_t at = s.inline_close;
                while (at > s.begin && (text[at - 1] == ' ' || text[at - 1] == '\t')) at--;
                e.at = at;
            }
            return true;
        }
        if (s.path.size() == 2 && s.path[1] == key) {
            e.at = s.begin;
            e.erase = s.end - s.begin;
            const bool ends_line = s.end > s.begin && text[s.end - 1] == '\n';
            e.insert = dotted + " = " + b + (ends_line ? (s.end >= 2 && text[s.end - 2] == '\r' ? "\r\n" : "\n") : "");
            return true;
        }
        last_dotted = s.end;
    }
    if (last_dotted != std::string::npos) {
        e.at = last_dotted;
        e.insert = (last_dotted == text.size() ? lead : std::string()) + dotted + " = " + b + eol;
        return true;
    }

    // 3. the table made only by headers below it ([controller.x]): its own header before the first of them
    for (const TomlStatement& s : st) {
        if ((s.kind == TomlStatement::table || s.kind == TomlStatement::array_table) && !s.path.empty() &&
            s.path[0] == kTable) {
            e.at = s.begin;
            e.insert = std::string("[") + kTable + "]" + eol + k + " = " + b + eol + eol;
            return true;
        }
    }
    why = std::string("its \"") + kTable + "\" table is written in a form this edit does not know";
    return false;
}

bool refuse(std::string* error, const std::string& why)
{
    if (error) *error = why;
    return false;
}

} // namespace

bool upsert_game_toml_controller_bool(const std::filesystem::path& path, const char* key, bool value,
                                      std::string* error)
{
    if (!key || !*key) return refuse(error, "no key was given");
    std::string text;
    if (!read_toml_bytes(path, text)) return refuse(error, "it cannot be read");
    const std::string bad = utf8_fault(text);
    if (!bad.empty()) return refuse(error, "it is not valid UTF-8 (" + bad + ")");

    toml::value before;
    try {
        before = parse_toml_text(text, path);
    } catch (const std::exception& ex) {
        return refuse(error, std::string("it is not valid TOML: ") + ex.what());
    }
    std::vector<TomlStatement> statements;
    std::string why;
    if (!scan_toml_layout(text, statements, &why)) return refuse(error, why);
    Edit e;
    if (!plan_edit(text, statements, before, key, value, e, why)) return refuse(error, why);
    const std::string out = text.substr(0, e.at) + e.insert + text.substr(e.at + e.erase);

    // the edited text must read back as the old values with the key set
    toml::value want = before;
    toml::value& table = want.as_table()[kTable];
    if (!table.is_table()) table = toml::table{};
    table.as_table()[key] = value;
    try {
        if (!same_toml_value(parse_toml_text(out, path), want))
            return refuse(error, "the edited text would not hold the same values (the edit is left out)");
    } catch (const std::exception& ex) {
        return refuse(error, std::string("the edited text would not be valid TOML (") + ex.what() + ")");
    }
    std::string write_error;
    if (!psx::atomic_write_file(path, out, &write_error)) return refuse(error, "it cannot be written: " + write_error);
    return true;
}

} // namespace KelvaniteV4
