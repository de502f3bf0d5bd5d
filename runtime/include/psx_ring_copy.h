/* Copy-out of the trace rings: the newest min(n, total, size) records of a
   ring indexed by a running sequence modulo its size, oldest first. */
#ifndef PSX_RING_COPY_H
#define PSX_RING_COPY_H

#ifdef __cplusplus
#include <stdint.h>

template <class T>
uint32_t psx_ring_copy_newest(const T* ring, uint64_t size, uint64_t total, T* dst, uint32_t n)
{
    if (!dst || n == 0) return 0;
    uint64_t k = n;
    if (k > total) k = total;
    if (k > size) k = size;
    const uint64_t first = total - k;
    for (uint64_t i = 0; i < k; ++i) dst[i] = ring[(first + i) % size];
    return (uint32_t)k;
}
#endif

#endif /* PSX_RING_COPY_H */
