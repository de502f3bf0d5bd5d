// The [video] fov_scale reader on any text: it never throws and always
// answers a factor in (0, 8].
#include <stdint.h>
#include <stdlib.h>

#include <string_view>

#include "devices/gte/gte_projection_scale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double scale = psx_projection_scale_from_text(text, "fuzz.toml");
    if (!(scale > 0.0 && scale <= 8.0)) abort();
    return 0;
}
