// BIOS CRC texts as players send them: any bytes parse to 0 or to a value
// that formats back to the eight digits the text held.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "state/netplay_bios_settle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint32_t crc = netplay_bios_parse_crc(text.c_str());
    if (crc == 0) return 0;
    char again[16];
    netplay_bios_format_crc(crc, again, sizeof again);
    const char* digits = text.c_str();
    while (*digits == ' ' || *digits == '\t') ++digits;
    if (strlen(again) != 8 || strncasecmp(again, digits, 8) != 0) abort();
    if (netplay_bios_parse_crc(again) != crc) abort();
    return 0;
}
