// Internal to the configuration area: where each statement of a TOML text
// lies, for edits that change one statement and keep every other byte. A
// statement is whole lines: a blank or comment line, a table or array-table
// header, or a key/value pair with all the lines its value spans
// (multi-line strings and arrays included), so text inside a value is never
// taken for a header or a key.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_toml.h"

namespace KelvaniteV4 {

struct TomlStatement {
    enum Kind { blank, comment, table, array_table, key_value } kind = blank;
    size_t begin = 0, end = 0;      // byte range: line start to after its last line feed (or the text's end)
    std::vector<std::string> path;  // header or key, unquoted, one entry per dotted part
    bool inline_table = false;      // a key/value whose value is an inline table
    size_t inline_close = 0;        // that table's closing brace
    bool inline_empty = false;      // ... and whether it holds nothing
};

// The statements of `text` in order, covering it whole. False, with the
// place where it stopped in `why`, for text it cannot follow; callers check
// with the TOML library as well.
bool scan_toml_layout(std::string_view text, std::vector<TomlStatement>& out, std::string* why = nullptr);

// Values equal in content; unlike the library's own comparison a NaN equals
// a NaN (of the same sign), so a file holding one can still be compared.
bool same_toml_value(const toml::value& a, const toml::value& b);

// `key` as a TOML key: bare when it can be, else a quoted basic string.
std::string toml_key_text(const std::string& key);

} // namespace KelvaniteV4
