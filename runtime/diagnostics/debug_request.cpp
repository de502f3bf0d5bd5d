// The request readers of the inspection server. A request is read as one
// flat JSON object so that a key is only ever found at a key's place (never
// inside another member's text) and escapes are honoured; every reader
// parses the line again, which costs nothing next to the command it serves.
#include "diagnostics/debug_request.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

namespace {

struct Cursor {
    const char *p;
    const char *end;
};

void skip_blanks(Cursor &c)
{
    while (c.p < c.end && (*c.p == ' ' || *c.p == '\t' || *c.p == '\r' || *c.p == '\n')) c.p++;
}

int hex_digit(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool read_hex4(Cursor &c, uint32_t &v)
{
    if (c.end - c.p < 4) return false;
    v = 0;
    for (int i = 0; i < 4; i++) {
        const int d = hex_digit(c.p[i]);
        if (d < 0) return false;
        v = (v << 4) | uint32_t(d);
    }
    c.p += 4;
    return true;
}

// Output that cuts at size - 1 bytes; out may be null (only parsing).
struct Sink {
    char *out;
    size_t size, len;
    void put(char ch)
    {
        if (out && len + 1 < size) out[len] = ch;
        len++;
    }
    void finish()
    {
        if (out && size) out[len < size ? len : size - 1] = 0;
    }
};

void put_utf8(Sink &s, uint32_t cp)
{
    if (cp < 0x80) {
        s.put(char(cp));
    } else if (cp < 0x800) {
        s.put(char(0xC0 | (cp >> 6)));
        s.put(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.put(char(0xE0 | (cp >> 12)));
        s.put(char(0x80 | ((cp >> 6) & 0x3F)));
        s.put(char(0x80 | (cp & 0x3F)));
    } else {
        s.put(char(0xF0 | (cp >> 18)));
        s.put(char(0x80 | ((cp >> 12) & 0x3F)));
        s.put(char(0x80 | ((cp >> 6) & 0x3F)));
        s.put(char(0x80 | (cp & 0x3F)));
    }
}

// A string at c.p (on its opening quote), decoded into s. NUL, raw control
// characters and lone surrogates make the request malformed.
bool read_string(Cursor &c, Sink &s)
{
    c.p++;
    while (c.p < c.end) {
        const unsigned char ch = static_cast<unsigned char>(*c.p++);
        if (ch == '"') return true;
        if (ch < 0x20) return false;
        if (ch != '\\') {
            s.put(char(ch));
            continue;
        }
        if (c.p >= c.end) return false;
        const char e = *c.p++;
        switch (e) {
        case '"': s.put('"'); break;
        case '\\': s.put('\\'); break;
        case '/': s.put('/'); break;
        case 'b': s.put('\b'); break;
        case 'f': s.put('\f'); break;
        case 'n': s.put('\n'); break;
        case 'r': s.put('\r'); break;
        case 't': s.put('\t'); break;
        case 'u': {
            uint32_t cp;
            if (!read_hex4(c, cp) || cp == 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint32_t lo;
                if (c.end - c.p < 2 || c.p[0] != '\\' || c.p[1] != 'u') return false;
                c.p += 2;
                if (!read_hex4(c, lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            }
            put_utf8(s, cp);
            break;
        }
        default: return false;
        }
    }
    return false;
}

bool bare_char(char ch)
{
    return ch != ',' && ch != '}' && ch != '"' && ch != '{' && ch != '[' && ch != ']' && ch != ':' && ch != ' ' &&
           ch != '\t' && ch != '\r' && ch != '\n';
}

// Walks the members of the object; when key is given, stops at its first
// occurrence with the value in out. Returns the shape, and the member kind
// in *kind.
int walk(const char *request, const char *key, char *out, size_t size, int *kind)
{
    *kind = DEBUG_MEMBER_ABSENT;
    if (out && size) out[0] = 0;
    if (!request) return DEBUG_REQUEST_BARE;
    const size_t n = strnlen(request, DEBUG_REQUEST_MAX + 1);
    Cursor c{request, request + n};
    skip_blanks(c);
    if (c.p >= c.end || *c.p != '{') return DEBUG_REQUEST_BARE;
    if (n > DEBUG_REQUEST_MAX) return DEBUG_REQUEST_MALFORMED;
    c.p++;
    skip_blanks(c);
    const size_t key_len = key ? strlen(key) : 0;
    bool first = true;
    for (;;) {
        skip_blanks(c);
        if (c.p >= c.end) return DEBUG_REQUEST_MALFORMED;
        if (*c.p == '}') {
            if (!first) return DEBUG_REQUEST_MALFORMED; // a trailing comma
            break;
        }
        if (*c.p != '"') return DEBUG_REQUEST_MALFORMED;
        char name[64];
        Sink ks{name, sizeof name, 0};
        if (!read_string(c, ks)) return DEBUG_REQUEST_MALFORMED;
        ks.finish();
        skip_blanks(c);
        if (c.p >= c.end || *c.p != ':') return DEBUG_REQUEST_MALFORMED;
        c.p++;
        skip_blanks(c);
        const bool wanted = key && *kind == DEBUG_MEMBER_ABSENT && ks.len == key_len && ks.len < sizeof name &&
                            memcmp(name, key, key_len) == 0;
        Sink vs{wanted ? out : nullptr, size, 0};
        int this_kind;
        if (c.p < c.end && *c.p == '"') {
            if (!read_string(c, vs)) return DEBUG_REQUEST_MALFORMED;
            this_kind = DEBUG_MEMBER_STRING;
        } else {
            while (c.p < c.end && bare_char(*c.p)) vs.put(*c.p++);
            this_kind = DEBUG_MEMBER_BARE;
            if (c.p < c.end && (*c.p == '{' || *c.p == '[' || *c.p == ':' || *c.p == ']'))
                return DEBUG_REQUEST_MALFORMED; // only flat objects
        }
        if (wanted) {
            vs.finish();
            *kind = this_kind;
        }
        first = false;
        skip_blanks(c);
        if (c.p < c.end && *c.p == ',') {
            c.p++;
            skip_blanks(c);
            if (c.p < c.end && *c.p == '}') return DEBUG_REQUEST_MALFORMED;
            continue;
        }
        if (c.p < c.end && *c.p == '}') break;
        return DEBUG_REQUEST_MALFORMED;
    }
    c.p++;
    skip_blanks(c);
    return c.p == c.end ? DEBUG_REQUEST_OBJECT : DEBUG_REQUEST_MALFORMED;
}

bool same_ascii_nocase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool loopback_host(const char *p, const char *end)
{
    // host[:port] with host localhost, 127.0.0.1 or [::1]
    static const char *const kHosts[] = {"localhost", "127.0.0.1", "[::1]"};
    for (const char *h : kHosts) {
        const size_t hl = strlen(h);
        if (size_t(end - p) < hl || !same_ascii_nocase(p, h, hl)) continue;
        const char *q = p + hl;
        if (q == end) return true;
        if (*q != ':') continue;
        q++;
        const char *digits = q;
        while (q < end && *q >= '0' && *q <= '9') q++;
        if (q == end && q > digits && q - digits <= 5) return true;
    }
    return false;
}

bool loopback_origin(const char *p, const char *end)
{
    for (const char *scheme : {"http://", "https://"}) {
        const size_t sl = strlen(scheme);
        if (size_t(end - p) > sl && same_ascii_nocase(p, scheme, sl)) {
            const char *q = end;
            if (q[-1] == '/') q--; // some clients end the origin with a slash
            return loopback_host(p + sl, q);
        }
    }
    return false;
}

bool http_request_line(const char *p, const char *end)
{
    const char *q = p;
    while (q < end && *q >= 'A' && *q <= 'Z') q++;
    if (q == p || q >= end || *q != ' ') return false;
    static const char kVersion[] = " HTTP/";
    const size_t vl = sizeof kVersion - 1;
    for (; q + vl <= end; q++)
        if (memcmp(q, kVersion, vl) == 0) return true;
    return false;
}

}  // namespace

extern "C" {

int debug_request_shape(const char *request)
{
    int kind;
    return walk(request, nullptr, nullptr, 0, &kind);
}

int debug_request_member(const char *request, const char *key, char *out, size_t size)
{
    int kind;
    if (walk(request, key, out, size, &kind) != DEBUG_REQUEST_OBJECT) {
        if (out && size) out[0] = 0;
        return DEBUG_MEMBER_ABSENT;
    }
    return kind;
}

int json_get_int(const char *request, const char *key, int fallback)
{
    char value[64];
    if (!debug_request_member(request, key, value, sizeof value)) return fallback;
    if (!(isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-')) return fallback;
    errno = 0;
    const long long v = strtoll(value, nullptr, 0);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

char *json_get_str(const char *request, const char *key, char *out, size_t size)
{
    if (!out || !size) return nullptr;
    const int kind = debug_request_member(request, key, out, size);
    if (!kind) return nullptr;
    if (kind == DEBUG_MEMBER_BARE && out[0]) {
        bool digits = true;
        for (const char *p = out; *p && digits; p++) digits = *p >= '0' && *p <= '9';
        if (digits) {
            // the whole token, even when out cut it
            char token[64];
            debug_request_member(request, key, token, sizeof token);
            const unsigned long long v = strtoull(token, nullptr, 10);
            snprintf(out, size, "0x%llX", v);
        }
    }
    return out;
}

int json_get_hex(const char *request, const char *key, uint32_t *out)
{
    char text[32];
    if (!json_get_str(request, key, text, sizeof text)) return 0;
    const char *p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint32_t v = 0;
    for (int d; (d = hex_digit(*p)) >= 0; p++) v = (v << 4) | uint32_t(d);
    if (out) *out = v;
    return 1;
}

void json_escape_string(char *out, size_t size, const char *text)
{
    if (!out || !size) return;
    size_t pos = 0;
    out[0] = 0;
    if (!text) return;
    for (const char *p = text; *p; p++) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        char piece[8];
        size_t len;
        if (ch == '"' || ch == '\\') {
            piece[0] = '\\';
            piece[1] = char(ch);
            len = 2;
        } else if (ch < 0x20) {
            snprintf(piece, sizeof piece, "\\u%04X", ch);
            len = 6;
        } else {
            piece[0] = char(ch);
            len = 1;
        }
        if (pos + len + 1 > size) break;
        memcpy(out + pos, piece, len);
        pos += len;
    }
    out[pos] = 0;
}

void append_word_array(char *buf, size_t size, size_t *pos, const uint32_t *values, unsigned count)
{
    if (!buf || !pos || *pos + 2 > size) return;
    size_t at = *pos;
    buf[at++] = '[';
    for (unsigned i = 0; i < count && at + 16 < size; i++)
        at += size_t(snprintf(buf + at, size - at, "%s\"0x%08X\"", i ? "," : "", values[i]));
    if (at + 1 < size) buf[at++] = ']';
    buf[at < size ? at : size - 1] = 0;
    *pos = at;
}

int debug_request_http_verdict(const char *data, size_t len, size_t *body)
{
    if (len > DEBUG_REQUEST_MAX) len = DEBUG_REQUEST_MAX;
    const char *end = data + len;
    const char *nl = static_cast<const char *>(memchr(data, '\n', len));
    const char *line_end = nl ? nl : end;
    if (line_end > data && line_end[-1] == '\r') line_end--;
    // only a complete first line is judged: a line cut at the limit has no
    // headers and no body, so it is a plain request
    if (!nl || !http_request_line(data, line_end)) return DEBUG_HTTP_NONE;
    const char *p = nl + 1;
    for (;;) {
        const char *e = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        if (!e) return len < DEBUG_REQUEST_MAX ? DEBUG_HTTP_MORE : DEBUG_HTTP_REFUSE;
        const char *le = e;
        if (le > p && le[-1] == '\r') le--;
        if (le == p) {
            if (body) *body = size_t(e + 1 - data);
            return DEBUG_HTTP_ALLOW;
        }
        // a folded continuation could carry another host: refuse it
        if (*p == ' ' || *p == '\t') return DEBUG_HTTP_REFUSE;
        const char *colon = static_cast<const char *>(memchr(p, ':', size_t(le - p)));
        if (!colon) return DEBUG_HTTP_REFUSE;
        const size_t name_len = size_t(colon - p);
        const char *v = colon + 1;
        const char *ve = le;
        while (v < ve && (*v == ' ' || *v == '\t')) v++;
        while (ve > v && (ve[-1] == ' ' || ve[-1] == '\t')) ve--;
        if (name_len == 4 && same_ascii_nocase(p, "host", 4)) {
            if (!loopback_host(v, ve)) return DEBUG_HTTP_REFUSE;
        } else if (name_len == 6 && same_ascii_nocase(p, "origin", 6)) {
            if (!loopback_origin(v, ve)) return DEBUG_HTTP_REFUSE;
        }
        p = e + 1;
    }
}

long debug_request_http_body_length(const char *data, size_t head)
{
    const char *end = data + head;
    const char *p = static_cast<const char *>(memchr(data, '\n', head));
    while (p && ++p < end) {
        const char *e = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        if (!e) break;
        static const char kName[] = "content-length:";
        const size_t nl = sizeof kName - 1;
        if (size_t(e - p) > nl && same_ascii_nocase(p, kName, nl)) {
            const char *v = p + nl;
            while (v < e && (*v == ' ' || *v == '\t')) v++;
            long n = 0;
            const char *d = v;
            while (d < e && *d >= '0' && *d <= '9' && n <= DEBUG_REQUEST_MAX) n = n * 10 + (*d++ - '0');
            while (d < e && (*d == ' ' || *d == '\t' || *d == '\r')) d++;
            return (d == e && d > v) ? n : -1;
        }
        p = e;
    }
    return -1;
}

}  // extern "C"
