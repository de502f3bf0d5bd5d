// PS-X EXE files: parse any bytes; an accepted executable must validate.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "config/ps1_exe_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    auto exe = Kelvanite::PS1ExeParser::parse_buffer(bytes, error);
    if (exe) {
        std::string again;
        if (!exe->validate(again)) abort();
        if (exe->image.size() != exe->header.text_size()) abort();
    } else if (error.empty()) {
        abort();  // a refusal always says why
    }
    return 0;
}
