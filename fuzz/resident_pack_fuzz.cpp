// The resident pack reader: any bytes, checked against the key and file
// count the bytes themselves name (so the checks past the header are
// reached). An accepted pack must keep every invariant of a complete pack
// and read back the same after writing it again.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "mods/mod_resident_pack.h"

using namespace KelvaniteV4;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 64)
        return 0;
    ResidentDigest key;
    memcpy(key.data(), data + 24, 32);
    const uint32_t count = uint32_t(data[12]) | uint32_t(data[13]) << 8 | uint32_t(data[14]) << 16 |
                           uint32_t(data[15]) << 24;
    const auto pack = resident_parse(data, size, key, count);
    if (!pack)
        return 0;
    uint32_t modified = 0;
    for (const ResidentFileRec& f : pack->files) {
        if (f.blob >= pack->blobs.size() || f.stored % 2048 || f.size > f.stored || f.stored - f.size > 2047)
            abort();
        const ResidentBlob& b = pack->blobs[f.blob];
        if (b.size != f.stored || b.offset + b.size > pack->payload.size())
            abort();
        modified += f.stock == 0;
    }
    for (const ResidentDerivedRec& d : pack->derived)
        if (d.blob >= pack->blobs.size() || d.file >= pack->files.size())
            abort();
    if (modified != pack->modified || pack->lba_index.size() != pack->files.size())
        abort();
    const std::vector<uint8_t> again = resident_serialize(*pack, key);
    if (again.size() != size || !resident_parse(again.data(), again.size(), key, count))
        abort();
    return 0;
}
