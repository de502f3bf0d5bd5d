// The inspection server's decimal and preset-name member readers: any bytes
// as a request line and as a name. A decimal read is finite; an accepted
// preset name never climbs out of the presets folder nor names an absolute
// path.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "diagnostics/debug_member_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
    for (const char *key : {"tolerance", "strength", "threshold"}) {
        double v = 0;
        if (debug_member_decimal(text.c_str(), key, &v) && !isfinite(v)) abort();
    }
    if (debug_preset_name_ok(text.c_str())) {
        if (!text.empty() && text[0] == '/') abort();
        if (text.find('\\') != std::string::npos || text.find(':') != std::string::npos) abort();
        const std::string wrapped = "/" + text + "/";
        if (wrapped.find("/../") != std::string::npos || wrapped.find("/./") != std::string::npos) abort();
    }
    return 0;
}
