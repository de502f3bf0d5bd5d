/* The two memory routines the compiler may call for block copies and
   clears; guest code links no C library. */
typedef unsigned int size_t;

void* memcpy(void* dst, const void* src, size_t n)
{
    unsigned char* d = dst;
    const unsigned char* s = src;
    while (n--) *d++ = *s++;
    return dst;
}

void* memset(void* dst, int c, size_t n)
{
    unsigned char* d = dst;
    while (n--) *d++ = (unsigned char)c;
    return dst;
}
