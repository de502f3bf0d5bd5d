/* printf (A0h 3Fh): the console's conversions %c %s %d %i %u %o %x %X %p
   %% (and %D %U %O, the long forms of old), the flags - + space # 0, a
   width and a precision (digits or *), the sizes h and l. It has no
   floating point: any other conversion character is printed as it stands
   and takes no argument. Output goes through the kernel's putchar, one
   character at a time. */
#include "lib.h"

enum { F_LEFT = 1, F_PLUS = 2, F_SPACE = 4, F_ALT = 8, F_ZERO = 16 };

/* Running total for one printf call, passed by pointer down to put so that padding, prefixes and
   digits are all counted. */
typedef struct {
    int count;
} Out;

static void put(Out* o, char c)
{
    /* The cast keeps bytes from 0x80 up as 128 to 255 instead of sign-extending them. */
    rom_putchar((u8)c);
    o->count++;
}

/* A zero or negative n writes nothing, so callers pass width minus length without checking it. */
static void pad(Out* o, char c, int n)
{
    while (n-- > 0)
        put(o, c);
}

/* One integer: sign or prefix, zeros up to the precision, then the digits,
   padded to the width. */
static void integer(Out* o, u32 v, int neg, u32 base, int upper, int flags, int width, int prec, int force_prefix)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    /* The longest case is octal: 0xFFFFFFFF takes 11 digits. */
    char buf[12];
    int n = 0;
    /* Zero with an explicit precision of 0 yields no digits, leaving n at 0; the loop otherwise
       stores the lowest digit first. */
    if (!(v == 0 && prec == 0)) {
        do {
            buf[n++] = digits[v % base];
            v /= base;
        } while (v);
    }
    char pre[3];
    int np = 0;
    if (neg)
        pre[np++] = '-';
    else if (flags & F_PLUS)
        pre[np++] = '+';
    else if (flags & F_SPACE)
        pre[np++] = ' ';
    /* The # flag gives no 0x to a zero value, while %p forces it, so a null pointer prints as 0x0. */
    if (base == 16 && (force_prefix || ((flags & F_ALT) && n && !(n == 1 && buf[0] == '0')))) {
        pre[np++] = '0';
        pre[np++] = upper ? 'X' : 'x';
    }
    int zeros = prec > n ? prec - n : 0;
    /* Octal # needs just one leading zero: 8 prints as 010, and a precision that already adds
       zeros is enough. */
    if (base == 8 && (flags & F_ALT) && (n == 0 || buf[n - 1] != '0') && zeros == 0)
        zeros = 1;
    int fill = width - np - zeros - n;
    /* Width padding becomes zeros after the sign: %05d of -42 has fill 2 and prints -0042. A
       precision or the - flag turns this off. */
    if ((flags & F_ZERO) && !(flags & F_LEFT) && prec < 0 && fill > 0) {
        zeros += fill;
        fill = 0;
    }
    if (!(flags & F_LEFT))
        pad(o, ' ', fill);
    for (int i = 0; i < np; i++)
        put(o, pre[i]);
    pad(o, '0', zeros);
    while (n)
        put(o, buf[--n]);
    if (flags & F_LEFT)
        pad(o, ' ', fill);
}

/* The length comes from the caller, so s needs no terminator here. */
static void text(Out* o, const char* s, int len, int flags, int width)
{
    const int fill = width - len;
    if (!(flags & F_LEFT))
        pad(o, ' ', fill);
    for (int i = 0; i < len; i++)
        put(o, s[i]);
    if (flags & F_LEFT)
        pad(o, ' ', fill);
}

static int vformat(Out* o, const char* f, va_list ap)
{
    if (!f)
        return 0;
    while (*f) {
        if (*f != '%') {
            put(o, *f++);
            continue;
        }
        f++;
        int flags = 0;
        /* Flags are taken before the width, so in %08x the 0 is a flag and the 8 is the width. */
        for (;; f++) {
            if (*f == '-')
                flags |= F_LEFT;
            else if (*f == '+')
                flags |= F_PLUS;
            else if (*f == ' ')
                flags |= F_SPACE;
            else if (*f == '#')
                flags |= F_ALT;
            else if (*f == '0')
                flags |= F_ZERO;
            else
                break;
        }
        int width = 0;
        if (*f == '*') {
            width = va_arg(ap, int);
            /* A negative * width means left-justified: -5 acts as width 5 with the - flag. */
            if (width < 0) {
                flags |= F_LEFT;
                width = -width;
            }
            f++;
        } else {
            while (*f >= '0' && *f <= '9')
                width = width * 10 + (*f++ - '0');
        }
        /* -1 means no precision was given, which differs from 0; a lone dot gives 0. */
        int prec = -1;
        if (*f == '.') {
            f++;
            prec = 0;
            if (*f == '*') {
                prec = va_arg(ap, int);
                if (prec < 0)
                    prec = -1;
                f++;
            } else {
                while (*f >= '0' && *f <= '9')
                    prec = prec * 10 + (*f++ - '0');
            }
        }
        int half = 0;
        /* The last size letter decides; l changes nothing because the arguments are read as 32
           bits either way. */
        for (; *f == 'h' || *f == 'l'; f++)
            half = *f == 'h';
        const char c = *f;
        /* A format that ends inside a conversion stops here without printing the unfinished part. */
        if (!c)
            break;
        f++;
        switch (c) {
        case 'd':
        case 'i':
        case 'D': {
            int v = va_arg(ap, int);
            /* h keeps the low 16 bits, signed: 40000 prints as -25536. */
            if (half && c != 'D')
                v = (short)v;
            /* Negating as unsigned gives the most negative int its magnitude, 2147483648, without
               signed overflow. */
            integer(o, v < 0 ? 0u - (u32)v : (u32)v, v < 0, 10, 0, flags, width, prec, 0);
            break;
        }
        case 'u':
        case 'U':
        case 'o':
        case 'O':
        case 'x':
        case 'X': {
            u32 v = va_arg(ap, u32);
            if (half && c != 'U' && c != 'O')
                v &= 0xFFFFu;
            const u32 base = c == 'o' || c == 'O' ? 8 : c == 'x' || c == 'X' ? 16 : 10;
            /* Signs belong to the signed conversions, so + and space are dropped. */
            integer(o, v, 0, base, c == 'X', flags & ~(F_PLUS | F_SPACE), width, prec, 0);
            break;
        }
        case 'p':
            integer(o, (u32)va_arg(ap, void*), 0, 16, 0, flags & ~(F_PLUS | F_SPACE), width, prec, 1);
            break;
        case 'c': {
            const char ch = (char)va_arg(ap, int);
            /* The length is fixed at 1, so a zero character is output and counted too. */
            text(o, &ch, 1, flags, width);
            break;
        }
        case 's': {
            const char* s = va_arg(ap, const char*);
            if (!s)
                s = "(null)";
            int len = 0;
            /* The precision caps the text: %.3s of abcdef prints abc. */
            while (s[len] && (prec < 0 || len < prec))
                len++;
            text(o, s, len, flags, width);
            break;
        }
        default: /* %% and everything the console does not convert */
            /* Flags, width and precision are ignored here, though a * has already used up its
               argument. */
            put(o, c);
            break;
        }
    }
    return o->count;
}

int lib_printf(const char* fmt, ...)
{
    Out o = {0};
    va_list ap;
    va_start(ap, fmt);
    const int n = vformat(&o, fmt, ap);
    va_end(ap);
    return n;
}
