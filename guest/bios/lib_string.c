/* The C library's string, memory and character functions of the A0h table.
   Like the console's, the string functions take a null pointer for an empty
   argument instead of faulting: they answer 0 (or a null pointer). */
#include "lib.h"

void* lib_memcpy(void* dst, const void* src, size_t n)
{
    if (!dst)
        return 0;
    u8* d = dst;
    const u8* s = src;
    if ((((u32)d | (u32)s) & 3) == 0) {
        for (; n >= 4; n -= 4, d += 4, s += 4)
            *(u32*)d = *(const u32*)s;
    }
    while (n--)
        *d++ = *s++;
    return dst;
}

void* lib_memset(void* dst, int c, size_t n)
{
    if (!dst)
        return 0;
    u8* d = dst;
    const u8 b = (u8)c;
    if (((u32)d & 3) == 0) {
        const u32 w = b * 0x01010101u;
        for (; n >= 4; n -= 4, d += 4)
            *(u32*)d = w;
    }
    while (n--)
        *d++ = b;
    return dst;
}

/* what the compiler calls for block copies and clears */
void* memcpy(void* dst, const void* src, size_t n) __attribute__((alias("lib_memcpy")));
void* memset(void* dst, int c, size_t n) __attribute__((alias("lib_memset")));

void* lib_memmove(void* dst, const void* src, size_t n)
{
    if (!dst)
        return 0;
    u8* d = dst;
    const u8* s = src;
    if (d <= s || d >= s + n)
        return lib_memcpy(dst, src, n);
    while (n--)
        d[n] = s[n];
    return dst;
}

int lib_memcmp(const void* a, const void* b, size_t n)
{
    const u8 *x = a, *y = b;
    if (!x || !y)
        return 0;
    for (; n; n--, x++, y++)
        if (*x != *y)
            return *x - *y;
    return 0;
}

void* lib_memchr(const void* p, int c, size_t n)
{
    const u8* s = p;
    if (!s)
        return 0;
    for (; n; n--, s++)
        if (*s == (u8)c)
            return (void*)s;
    return 0;
}

void lib_bcopy(const void* src, void* dst, size_t n) { lib_memmove(dst, src, n); }
void lib_bzero(void* dst, size_t n) { lib_memset(dst, 0, n); }
int lib_bcmp(const void* a, const void* b, size_t n) { return lib_memcmp(a, b, n); }

size_t lib_strlen(const char* s)
{
    if (!s)
        return 0;
    const char* p = s;
    while (*p)
        p++;
    return (size_t)(p - s);
}

char* lib_strcpy(char* dst, const char* src)
{
    if (!dst || !src)
        return 0;
    char* d = dst;
    while ((*d++ = *src++))
        ;
    return dst;
}

char* lib_strncpy(char* dst, const char* src, size_t n)
{
    if (!dst || !src)
        return 0;
    size_t i = 0;
    for (; i < n && src[i]; i++)
        dst[i] = src[i];
    for (; i < n; i++)
        dst[i] = 0;
    return dst;
}

char* lib_strcat(char* dst, const char* src)
{
    if (!dst || !src)
        return 0;
    lib_strcpy(dst + lib_strlen(dst), src);
    return dst;
}

char* lib_strncat(char* dst, const char* src, size_t n)
{
    if (!dst || !src)
        return 0;
    char* d = dst + lib_strlen(dst);
    while (n-- && *src)
        *d++ = *src++;
    *d = 0;
    return dst;
}

int lib_strcmp(const char* a, const char* b)
{
    if (!a || !b)
        return a == b ? 0 : a ? 1 : -1;
    for (; *a == *b; a++, b++)
        if (!*a)
            return 0;
    return (u8)*a - (u8)*b;
}

int lib_strncmp(const char* a, const char* b, size_t n)
{
    if (!a || !b)
        return a == b ? 0 : a ? 1 : -1;
    for (; n; n--, a++, b++) {
        if (*a != *b)
            return (u8)*a - (u8)*b;
        if (!*a)
            break;
    }
    return 0;
}

char* lib_strchr(const char* s, int c)
{
    if (!s)
        return 0;
    for (;; s++) {
        if (*s == (char)c)
            return (char*)s;
        if (!*s)
            return 0;
    }
}

char* lib_strrchr(const char* s, int c)
{
    if (!s)
        return 0;
    const char* hit = 0;
    for (;; s++) {
        if (*s == (char)c)
            hit = s;
        if (!*s)
            return (char*)hit;
    }
}

static int in_set(char c, const char* set)
{
    for (; *set; set++)
        if (*set == c)
            return 1;
    return 0;
}

size_t lib_strspn(const char* s, const char* set)
{
    if (!s || !set)
        return 0;
    size_t n = 0;
    while (s[n] && in_set(s[n], set))
        n++;
    return n;
}

size_t lib_strcspn(const char* s, const char* set)
{
    if (!s || !set)
        return 0;
    size_t n = 0;
    while (s[n] && !in_set(s[n], set))
        n++;
    return n;
}

char* lib_strpbrk(const char* s, const char* set)
{
    if (!s || !set)
        return 0;
    s += lib_strcspn(s, set);
    return *s ? (char*)s : 0;
}

/* The position a null first argument continues from is library data. */
char* lib_strtok(char* s, const char* set)
{
    if (!s)
        s = LIB->strtok_next;
    if (!s || !set)
        return 0;
    s += lib_strspn(s, set);
    if (!*s) {
        LIB->strtok_next = 0;
        return 0;
    }
    char* end = s + lib_strcspn(s, set);
    if (*end)
        *end++ = 0;
    LIB->strtok_next = end;
    return s;
}

char* lib_strstr(const char* s, const char* sub)
{
    if (!s || !sub)
        return 0;
    const size_t n = lib_strlen(sub);
    for (; *s; s++)
        if (lib_strncmp(s, sub, n) == 0)
            return (char*)s;
    return n == 0 ? (char*)s : 0;
}

int lib_toupper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int lib_tolower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

/* The digit's value in any base up to 36; anything else answers 9999999, as
   on the console. */
int lib_todigit(int c)
{
    c &= 0xFF;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 9999999;
}

int lib_abs(int v) { return v < 0 ? -v : v; }

static int is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/* strtoul's digits: base 0 reads 0x... as hex and 0... as octal, base 16
   takes a 0x prefix. *end gets where the number stopped (the start when no
   digit was read). */
static u32 parse_number(const char* s, char** end, int base, int* neg)
{
    const char* p = s;
    *neg = 0;
    while (is_space(*p))
        p++;
    if (*p == '-' || *p == '+')
        *neg = *p++ == '-';
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && lib_todigit(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = *p == '0' ? 8 : 10;
    }
    u32 v = 0;
    const char* digits = p;
    if (base >= 2 && base <= 36) {
        for (int d; (d = lib_todigit(*p)) < base; p++)
            v = v * (u32)base + (u32)d;
    }
    if (end)
        *end = (char*)(p == digits ? s : p);
    return v;
}

u32 lib_strtoul(const char* s, char** end, int base)
{
    if (!s)
        return 0;
    int neg;
    const u32 v = parse_number(s, end, base, &neg);
    return neg ? 0u - v : v;
}

int lib_strtol(const char* s, char** end, int base) { return (int)lib_strtoul(s, end, base); }
int lib_atoi(const char* s) { return lib_strtol(s, 0, 10); }

/* atob: the decimal number at s to *out; answers where it stopped. */
char* lib_atob(const char* s, int* out)
{
    char* end = (char*)s;
    const int v = lib_strtol(s, &end, 10);
    if (out)
        *out = v;
    return end;
}

/* The console's generator: a linear congruence, 15 bits of its high half. */
int lib_rand(void)
{
    LIB->rand_next = LIB->rand_next * 0x41C64E6Du + 0x3039u;
    return (int)((LIB->rand_next >> 16) & 0x7FFFu);
}

void lib_srand(u32 seed) { LIB->rand_next = seed; }

/* std_in_getchar / std_in_gets: there is no keyboard, so input is one end
   of line. */
int lib_getchar(void) { return '\n'; }

char* lib_gets(char* dst)
{
    if (dst)
        dst[0] = 0;
    return dst;
}
