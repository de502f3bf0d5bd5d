// Chat text from peers through the emoji scanner: every sequence found lies
// inside the text, is not empty, starts at or after the search start, and
// the walk over the whole text ends.
#include <stdint.h>
#include <stdlib.h>

#include "launcher/deduzo_emoji.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0, off = 0, len = 0;
    size_t found = 0;
    while (deduzo_emoji_scan(text, size, start, &off, &len)) {
        if (off < start || len == 0 || off + len > size) abort();
        start = off + len;
        if (++found > size) abort();
    }
    for (size_t i = 0; i < size; ++i)
        if (deduzo_emoji_element(data + i, size - i) > size - i) abort();
    return 0;
}
