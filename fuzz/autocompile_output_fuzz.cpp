// The compile command's output as the autocompile runner reads it: every
// line through the result-line grammar, and the whole text as an output
// tail searched for its last result line. A line that parses must start
// with the result tag.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "overlay/autocompile_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    AutocompileResult r;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && text[i] != '\n') continue;
        if (autocompile_parse_result_line(text + start, i - start, &r) &&
            (i - start < 16 || memcmp(text + start, "PSX_SHARD_RESULT", 16) != 0))
            abort();
        start = i + 1;
    }
    autocompile_find_result_in_tail(text, size, &r);
    return 0;
}
