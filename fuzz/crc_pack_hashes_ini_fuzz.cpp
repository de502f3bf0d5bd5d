// Hashes.ini of CRC-named packs as outside input: any bytes give only
// rows with a non-empty, trimmed text, and writing those rows out again
// reads back the same map.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <unordered_map>

#include "fuzz_scratch.h"
#include "textures/hd_texture_names.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzScratch scratch("crc_pack_hashes_ini");
    std::unordered_map<uint64_t, std::string> map;
    hd_texture::parse_hashes_ini(scratch.write("Hashes.ini", data, size), map);
    std::string again;
    for (const auto& [key, text] : map) {
        if (text.empty() || blank(text.front()) || blank(text.back()) || text.find('\n') != std::string::npos)
            abort();
        char name[32];
        const uint32_t clut = (uint32_t)key;
        if (clut == hd_texture::kIndexedClut)
            snprintf(name, sizeof name, "%x-index", (unsigned)(key >> 32));
        else
            snprintf(name, sizeof name, "%x-%x", (unsigned)(key >> 32), (unsigned)clut);
        again += std::string(name) + "=" + text + "\n";
    }
    std::unordered_map<uint64_t, std::string> back;
    const std::string copy = again;
    hd_texture::parse_hashes_ini(scratch.write("again.ini", reinterpret_cast<const uint8_t*>(copy.data()), copy.size()),
                                 back);
    if (back != map)
        abort();
    return 0;
}
