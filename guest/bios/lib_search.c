/* qsort, bsearch and lsearch of the A0h table: the comparison is the
   caller's function, called as a program calls it (a 3-way answer on two
   element pointers). The sort is a heap sort: in place, with no recursion
   and no memory of its own. */
#include "lib.h"

static void swap(u8* a, u8* b, size_t w)
{
    while (w--) {
        const u8 t = *a;
        *a++ = *b;
        *b++ = t;
    }
}

/* Lets element i sink below its children in the heap of n elements. */
static void sift(u8* base, size_t i, size_t n, size_t w, lib_cmp_fn cmp)
{
    for (;;) {
        size_t big = i;
        const size_t l = 2 * i + 1, r = l + 1;
        if (l < n && cmp(base + l * w, base + big * w) > 0)
            big = l;
        if (r < n && cmp(base + r * w, base + big * w) > 0)
            big = r;
        if (big == i)
            return;
        swap(base + i * w, base + big * w, w);
        i = big;
    }
}

void lib_qsort(void* base, size_t n, size_t w, lib_cmp_fn cmp)
{
    if (!base || n < 2 || !w || !cmp)
        return;
    u8* b = base;
    for (size_t i = n / 2; i-- > 0;)
        sift(b, i, n, w, cmp);
    for (size_t end = n - 1; end > 0; end--) {
        swap(b, b + end * w, w);
        sift(b, 0, end, w, cmp);
    }
}

void* lib_bsearch(const void* key, const void* base, size_t n, size_t w, lib_cmp_fn cmp)
{
    if (!base || !w || !cmp)
        return 0;
    size_t lo = 0, hi = n;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const u8* e = (const u8*)base + mid * w;
        const int c = cmp(key, e);
        if (c == 0)
            return (void*)e;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}

/* The first element equal to key, or null: the count is a value, not a
   pointer, so nothing is appended. */
void* lib_lsearch(const void* key, const void* base, size_t n, size_t w, lib_cmp_fn cmp)
{
    if (!base || !cmp)
        return 0;
    for (size_t i = 0; i < n; i++) {
        const u8* e = (const u8*)base + i * w;
        if (cmp(key, e) == 0)
            return (void*)e;
    }
    return 0;
}
