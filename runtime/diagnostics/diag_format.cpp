// A small printf with no global state: every conversion writes through one
// bounded cursor that keeps counting past the end, as snprintf does.
#include "diagnostics/diag_format.h"

namespace {

// Formatting runs through one cursor on the caller's stack: diag_vformat parses the format and
// sends each character through put, numbers by way of put_number, and diag_format and
// diag_format_utc build on it. The cursor stores only what fits but counts everything, so the
// return value is the full length even when the text is cut.
struct Cursor {
    char *out;
    size_t size, len;
    void put(char c) {
        if (len + 1 < size) out[len] = c;
        ++len;
    }
    void repeat(char c, int n) {
        for (int i = 0; i < n; ++i) put(c);
    }
};

// Writes the digits lowest first, so the caller must emit tmp backwards. The do loop gives zero
// its one digit, and 64 bits in octal need 22 places, within the caller's 32.
int digits_of(unsigned long long v, unsigned base, bool upper, char *tmp) {
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    do {
        tmp[n++] = set[v % base];
        v /= base;
    } while (v);
    return n;
}

void put_number(Cursor &c, unsigned long long v, bool negative, unsigned base, bool upper, int width, int precision,
                bool left, bool zero) {
    char tmp[32];
    // As in printf, zero with an explicit precision of 0 prints no digits at all.
    int n = (v == 0 && precision == 0) ? 0 : digits_of(v, base, upper, tmp);
    const int shown = n > precision ? n : precision;
    const int sign = negative ? 1 : 0;
    const int pad = width > shown + sign ? width - shown - sign : 0;
    // Spaces go before the sign and padding zeros after it, and an explicit precision turns zero
    // padding off. For -42, "%08d" gives "-0000042", while "%8.3d" gives four spaces and "-042".
    if (!left && !(zero && precision < 0)) c.repeat(' ', pad);
    if (negative) c.put('-');
    if (!left && zero && precision < 0) c.repeat('0', pad);
    c.repeat('0', shown - n);
    while (n > 0) c.put(tmp[--n]);
    if (left) c.repeat(' ', pad);
}

}  // namespace

int diag_vformat(char *out, size_t size, const char *fmt, va_list ap) {
    // A null out is treated as size 0, so the call only measures the text.
    Cursor c{out, out ? size : 0, 0};
    for (const char *p = fmt; p && *p; ++p) {
        if (*p != '%') {
            c.put(*p);
            continue;
        }
        ++p;
        bool left = false, zero = false;
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '0') zero = true;
            else if (*p == ' ' || *p == '+' || *p == '#') continue;
            else break;
        }
        int width = 0;
        if (*p == '*') {
            width = va_arg(ap, int);
            // A negative '*' width means left-aligned with the positive width.
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                precision = va_arg(ap, int);
                // A negative '*' precision counts as none given, which differs from a precision of
                // 0.
                if (precision < 0) precision = -1;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
            }
        }
        int length = 0;  // 0 int, -1 char, -2 short, 1 long, 2 long long, 3 size_t, 4 intmax_t
        if (*p == 'h') {
            length = (p[1] == 'h') ? -1 : -2;
            p += (p[1] == 'h') ? 2 : 1;
        } else if (*p == 'l') {
            length = (p[1] == 'l') ? 2 : 1;
            p += (p[1] == 'l') ? 2 : 1;
        } else if (*p == 'z') {
            length = 3;
            ++p;
        } else if (*p == 'j') {
            length = 4;
            ++p;
        }
        const char conv = *p;
        // A format that ends inside a conversion stops here; going on would let the loop step past
        // the terminating zero.
        if (!conv) break;
        switch (conv) {
        case 'd':
        case 'i': {
            long long v;
            switch (length) {
            case 1: v = va_arg(ap, long); break;
            case 2: v = va_arg(ap, long long); break;
            case 3: v = static_cast<long long>(va_arg(ap, size_t)); break;
            case 4: v = static_cast<long long>(va_arg(ap, intmax_t)); break;
            default: v = va_arg(ap, int); break;
            }
            // Variadic char and short arguments arrive promoted to int, so they are read as int
            // and narrowed afterwards: "%hhd" with 200 prints -56.
            if (length == -1) v = static_cast<signed char>(v);
            if (length == -2) v = static_cast<short>(v);
            const bool neg = v < 0;
            // Negating in unsigned arithmetic keeps the lowest long long value defined, where -v
            // would overflow.
            const unsigned long long mag = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            put_number(c, mag, neg, 10, false, width, precision, left, zero);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            unsigned long long v;
            switch (length) {
            case 1: v = va_arg(ap, unsigned long); break;
            case 2: v = va_arg(ap, unsigned long long); break;
            case 3: v = va_arg(ap, size_t); break;
            case 4: v = static_cast<unsigned long long>(va_arg(ap, uintmax_t)); break;
            default: v = va_arg(ap, unsigned); break;
            }
            if (length == -1) v = static_cast<unsigned char>(v);
            if (length == -2) v = static_cast<unsigned short>(v);
            const unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
            put_number(c, v, false, base, conv == 'X', width, precision, left, zero);
            break;
        }
        case 'p': {
            const unsigned long long v = reinterpret_cast<uintptr_t>(va_arg(ap, void *));
            put_number(c, v, false, 16, true, width, 16, left, false);
            break;
        }
        case 'c': {
            const char ch = static_cast<char>(va_arg(ap, int));
            if (!left) c.repeat(' ', width - 1);
            c.put(ch);
            if (left) c.repeat(' ', width - 1);
            break;
        }
        case 's': {
            const char *s = va_arg(ap, const char *);
            if (!s) s = "(null)";
            // The precision is tested before a further byte matters, so "%.4s" can print a
            // four-byte field, though s[4] is still read.
            int n = 0;
            while (s[n] && (precision < 0 || n < precision)) ++n;
            if (!left) c.repeat(' ', width - n);
            for (int i = 0; i < n; ++i) c.put(s[i]);
            if (left) c.repeat(' ', width - n);
            break;
        }
        case '%': c.put('%'); break;
        // No argument is consumed, and flags, width and precision are dropped: "%-5q" comes out as
        // "%q".
        default:  // unknown conversion: shown as written
            c.put('%');
            c.put(conv);
            break;
        }
    }
    // With size 4 and the text "abcdef", put stored three characters, the zero lands at index 3
    // and the result is 6.
    if (c.size) c.out[c.len < c.size ? c.len : c.size - 1] = 0;
    return static_cast<int>(c.len);
}

int diag_format(char *out, size_t size, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = diag_vformat(out, size, fmt, ap);
    va_end(ap);
    return n;
}

int diag_format_utc(char *out, size_t size, int64_t epoch) {
    // The stamp takes 20 characters plus its zero, so a smaller buffer is refused instead of
    // getting a cut stamp.
    if (!out || size < 21) {
        if (out && size) out[0] = 0;
        return 0;
    }
    // days to civil date (proleptic Gregorian), after H. Hinnant
    int64_t days = epoch / 86400, secs = epoch % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: epoch -1 becomes day -1,
    // second 86399, which is 1969-12-31T23:59:59Z.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Days are now counted from 0000-03-01. Starting years in March puts the leap day last, so it
    // shifts no other month.
    const int64_t z = days + 719468;
    // Floors for negative z, keeping doe within 0 to 146096, one 400-year cycle.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // Month index 0 is March, so 10 and 11 are January and February of the next civil year, which
    // the year line adds. Epoch 0 gives yoe 369, doy 306 and mp 10, hence 1970-01-01.
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999) {
        out[0] = 0;
        return 0;
    }
    return diag_format(out, size, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(year), static_cast<int>(month),
                       static_cast<int>(day), static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                       static_cast<int>(secs % 60));
}
