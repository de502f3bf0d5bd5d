// The code generator host's setup files and the BIOS module pin: first
// line, disc lines, generate stamp and pin parsed from any text. A parsed
// pin is 64 lower-case hex digits and writes back to a text that parses to
// the same digest.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "codegen/bios_module_pin.h"
#include "codegen/codegen_sidecar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string line;
    if (codegen_sidecar_first_line(text, size, &line) && (line.empty() || line.find('\n') != std::string::npos))
        abort();
    if (codegen_sidecar_lines(text, size, 8).size() > 8)
        abort();
    long long seconds = 0;
    if (codegen_sidecar_stamp(text, size, &seconds) && seconds <= 0)
        abort();
    std::string pin;
    if (bios_module_pin_parse(text, size, &pin)) {
        if (pin.size() != 64 || pin.find_first_not_of("0123456789abcdef") != std::string::npos)
            abort();
        const std::string back = bios_module_pin_text(pin);
        std::string again;
        if (!bios_module_pin_parse(back.data(), back.size(), &again) || again != pin)
            abort();
    }
    return 0;
}
