// The check file beside a cached derived disc: any bytes are parsed; what
// is accepted must be exactly the text the writer gives for the parsed
// record, so a damaged file is never half-read.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "mods/mod_derived_sidecar.h"

using namespace KelvaniteV4;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModDerivedSidecar sc;
    if (!mod_derived_sidecar_parse(reinterpret_cast<const char*>(data), size, &sc))
        return 0;
    if (sc.sha256.size() != 64)
        abort();
    const std::string again = mod_derived_sidecar_text(sc);
    if (again.size() != size || again.compare(0, size, reinterpret_cast<const char*>(data), size) != 0)
        abort();
    return 0;
}
