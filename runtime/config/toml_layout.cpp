// The statement scanner behind in-place TOML edits: it follows TOML's
// lexical rules (keys bare or quoted and dotted, strings of all four kinds,
// arrays over several lines, inline tables, date-times with a blank) far
// enough to know where every statement starts and ends. It does not judge
// values; the TOML library does that on the text before and after an edit.
#include "config/toml_layout.h"

#include <cstdint>

namespace KelvaniteV4 {

namespace {

bool bare_key_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Appends one code point as UTF-8; the shift binds tighter than the |, so no brackets are needed.
// U+00E9 takes the two-byte branch and gives C3 A9, and U+20AC takes the three-byte branch and
// gives E2 82 AC.
void put_utf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A single cursor, p_, moves forward over the text; the reading methods leave it just past what
// they accepted. Most return false on text they cannot follow and do not rewind, so a failure ends
// the scan. The text is only viewed, so it must outlive the scanner.
class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {}

    // Each statement begins where the previous one ended, so the [begin, end) ranges cover the
    // text without gaps, including blank lines and comments. On failure `out` keeps the statements
    // found before the bad one.
    bool run(std::vector<TomlStatement>& out, std::string* why)
    {
        while (p_ < t_.size()) {
            TomlStatement s;
            s.begin = p_;
            if (!statement(s)) {
                if (why) *why = "cannot follow the TOML text at line " + std::to_string(line_of(p_));
                return false;
            }
            s.end = p_;
            out.push_back(std::move(s));
        }
        return true;
    }

private:
    std::string_view t_;
    size_t p_ = 0;

    bool more() const { return p_ < t_.size(); }
    // Gives '\0' past the end, so look-ahead needs no bounds check. A real zero byte looks the
    // same, which is why loops over content ask more() instead.
    char at(size_t k = 0) const { return p_ + k < t_.size() ? t_[p_ + k] : '\0'; }
    bool ahead(std::string_view s) const { return t_.substr(p_, s.size()) == s; }
    size_t line_of(size_t pos) const
    {
        size_t n = 1;
        for (size_t i = 0; i < pos && i < t_.size(); i++) n += t_[i] == '\n';
        return n;
    }

    void blanks()
    {
        while (at() == ' ' || at() == '\t') p_++;
    }
    bool newline()
    {
        if (at() == '\n') {
            p_++;
            return true;
        }
        // A carriage return counts only in front of a line feed; alone it is not a line end.
        if (at() == '\r' && at(1) == '\n') {
            p_ += 2;
            return true;
        }
        return false;
    }
    void comment()
    {
        // Stops before the line feed, so newline() still sees it. With CRLF, the carriage return
        // is swallowed as part of the comment.
        if (at() != '#') return;
        while (more() && at() != '\n') p_++;
    }
    // Blanks, a comment, then a line feed or the end of the text.
    bool line_end()
    {
        blanks();
        comment();
        return !more() || newline();
    }
    // Blanks, comments and line feeds between array elements.
    void gaps()
    {
        for (;;) {
            blanks();
            comment();
            if (!newline()) return;
        }
    }

    // Needs exactly `digits` digits; the end of the text reads as '\0' and fails. Eight digits
    // just fill the 32 bits of cp.
    bool hex(int digits, uint32_t& cp)
    {
        cp = 0;
        for (int i = 0; i < digits; i++) {
            const char c = at();
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            if (v < 0) return false;
            cp = cp * 16 + uint32_t(v);
            p_++;
        }
        return true;
    }

    // A one-line basic string from its opening quote; its text into `out`.
    bool basic(std::string* out)
    {
        p_++;
        while (more()) {
            const char c = at();
            if (c == '"') {
                p_++;
                return true;
            }
            if (c == '\n') return false;
            if (c != '\\') {
                if (out) *out += c;
                p_++;
                continue;
            }
            const char e = at(1);
            // Steps over the backslash and its letter first, so that hex() starts on the first
            // digit. This may pass the end of the text, but then the switch fails on '\0'.
            p_ += 2;
            uint32_t cp = 0;
            switch (e) {
            case 'b': cp = '\b'; break;
            case 't': cp = '\t'; break;
            case 'n': cp = '\n'; break;
            case 'f': cp = '\f'; break;
            case 'r': cp = '\r'; break;
            case '"': cp = '"'; break;
            case '\\': cp = '\\'; break;
            case 'u':
                if (!hex(4, cp)) return false;
                break;
            case 'U':
                if (!hex(8, cp)) return false;
                break;
            default: return false;
            }
            if (out) put_utf8(*out, cp);
        }
        return false;
    }
    // A one-line literal string from its opening quote.
    bool literal(std::string* out)
    {
        p_++;
        while (more() && at() != '\'' && at() != '\n') {
            // Backslashes are ordinary characters here, so they are copied as they stand.
            if (out) *out += at();
            p_++;
        }
        if (at() != '\'') return false;
        p_++;
        return true;
    }
    // A multi-line string from its three opening quotes (q is '"' or '\'').
    bool multi_line(char q)
    {
        p_ += 3;
        while (more()) {
            // Skips the escaped character, so an escaped quote cannot count towards the closing
            // three. In the literal form a backslash has no such meaning.
            if (q == '"' && at() == '\\') {
                p_ += 2;
                continue;
            }
            if (at() == q && at(1) == q && at(2) == q) {
                p_ += 3;
                // up to two quotes of the content may stand right before the closing three
                for (int extra = 0; extra < 2 && at() == q; extra++) p_++;
                return true;
            }
            p_++;
        }
        return false;
    }

    // Collects decoded parts, so a."b.c" gives the two parts a and b.c. It also eats blanks after
    // the last part and leaves the cursor on the next character, which the caller must check for
    // '=' or ']'.
    bool key(std::vector<std::string>& path)
    {
        for (;;) {
            blanks();
            std::string part;
            if (at() == '"') {
                if (!basic(&part)) return false;
            } else if (at() == '\'') {
                if (!literal(&part)) return false;
            } else {
                const size_t from = p_;
                while (bare_key_char(at())) p_++;
                // A bare part cannot be empty, whereas a quoted one can.
                if (p_ == from) return false;
                part.assign(t_.substr(from, p_ - from));
            }
            path.push_back(std::move(part));
            blanks();
            if (at() != '.') return true;
            p_++;
        }
    }

    // A value; `top` (may be null) learns about an inline table at the top.
    bool value(TomlStatement* top, int depth)
    {
        // Arrays and inline tables recurse, so the limit keeps deeply nested text from exhausting
        // the stack.
        if (depth > 200) return false;
        const char c = at();
        // The triple quotes must be tried before the single ones; otherwise the first two would be
        // read as an empty string and the third would break the line.
        if (ahead("\"\"\"")) return multi_line('"');
        if (ahead("'''")) return multi_line('\'');
        if (c == '"') return basic(nullptr);
        if (c == '\'') return literal(nullptr);
        if (c == '[') {
            p_++;
            for (;;) {
                gaps();
                // Checked at the top of each round, which accepts both an empty array and a
                // trailing comma. [,] fails, because the value before the comma is empty.
                if (at() == ']') {
                    p_++;
                    return true;
                }
                if (!value(nullptr, depth + 1)) return false;
                gaps();
                if (at() == ',') {
                    p_++;
                    continue;
                }
                if (at() != ']') return false;
                p_++;
                return true;
            }
        }
        if (c == '{') {
            p_++;
            blanks();
            // Nested values get a null `top`, so these members describe only the outermost table
            // of the statement. inline_close is the offset of its closing brace.
            if (top) top->inline_table = true;
            if (at() == '}') {
                if (top) {
                    top->inline_close = p_;
                    top->inline_empty = true;
                }
                p_++;
                return true;
            }
            for (;;) {
                std::vector<std::string> ignored;
                // After a comma a key must follow, so a trailing comma is refused here, unlike in
                // an array.
                if (!key(ignored) || at() != '=') return false;
                p_++;
                blanks();
                if (!value(nullptr, depth + 1)) return false;
                blanks();
                if (at() == ',') {
                    p_++;
                    continue;
                }
                if (at() != '}') return false;
                if (top) top->inline_close = p_;
                p_++;
                return true;
            }
        }
        // numbers, booleans, dates and times: up to a delimiter
        const size_t from = p_;
        auto scalar_end = [&] {
            while (more()) {
                const char d = at();
                if (d == ' ' || d == '\t' || d == '\n' || d == '\r' || d == ',' || d == ']' || d == '}' || d == '#')
                    break;
                p_++;
            }
        };
        scalar_end();
        // a date and a time may stand apart by one blank
        const std::string_view token = t_.substr(from, p_ - from);
        // In 1979-05-27 07:32:00 the first part has ten characters and a digit follows the blank,
        // so the time is read too. In 1979-05-27 # note, the blank is followed by '#' and the
        // value stays a date.
        if (token.size() == 10 && digit(token[0]) && token[4] == '-' && token[7] == '-' && at() == ' ' &&
            digit(at(1))) {
            p_++;
            scalar_end();
        }
        // Nothing consumed means the value is missing, as in a key followed by '=' and a line end.
        return p_ > from;
    }

    // Reads one statement through its line end, so a trailing comment belongs to it. The path of a
    // key holds only the parts written on that line, without those of the table header above it.
    bool statement(TomlStatement& s)
    {
        blanks();
        // newline() consumes the line feed as part of the test, so the blank line's range includes
        // it.
        if (!more() || newline()) {
            s.kind = TomlStatement::blank;
            return true;
        }
        if (at() == '#') {
            s.kind = TomlStatement::comment;
            return line_end();
        }
        if (at() == '[') {
            const bool array = at(1) == '[';
            p_ += array ? 2 : 1;
            s.kind = array ? TomlStatement::array_table : TomlStatement::table;
            if (!key(s.path)) return false;
            if (at() != ']' || (array && at(1) != ']')) return false;
            p_ += array ? 2 : 1;
            return line_end();
        }
        s.kind = TomlStatement::key_value;
        if (!key(s.path) || at() != '=') return false;
        p_++;
        blanks();
        return value(&s, 0) && line_end();
    }
};

} // namespace

// Clears `out` first and sets `why`, which may be null, only on failure. The offsets refer to this
// exact text, so after an edit it must be scanned again.
bool scan_toml_layout(std::string_view text, std::vector<TomlStatement>& out, std::string* why)
{
    out.clear();
    return Scanner(text).run(out, why);
}

// The reverse of reading a key part: the result, scanned again, yields the same key. An empty key
// or one with a character such as a dot is quoted, so a.b becomes "a.b" and stays a single part.
std::string toml_key_text(const std::string& key)
{
    bool bare = !key.empty();
    for (char c : key) bare = bare && bare_key_char(c);
    if (bare) return key;
    std::string q = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and mistaken for control
    // characters; they are copied unchanged.
    for (unsigned char c : key) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            static const char* hexd = "0123456789ABCDEF";
            q += "\\u00";
            q += hexd[c >> 4];
            q += hexd[c & 15];
        } else {
            q += char(c);
        }
    }
    return q + "\"";
}

} // namespace KelvaniteV4
