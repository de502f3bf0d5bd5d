// PS-X EXE files: parse any bytes; an accepted executable must validate.
// The code generator's reader keeps the runtime's word rule: where the
// runtime refuses a header by that rule, the generator refuses it with the
// same sentence, and an executable the runtime accepts with its entry in
// the text the generator reads too.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cg_image.h"
#include "config/ps1_exe_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    auto exe = KelvaniteV4::PS1ExeParser::parse_buffer(bytes, error);
    if (exe) {
        std::string again;
        if (!exe->validate(again)) abort();
        if (exe->image.size() != exe->header.text_size()) abort();
    } else if (error.empty()) {
        abort();  // a refusal always says why
    }
    if (size < 2048) return 0;
    CgImage image;
    std::string cg_error;
    const bool cg_ok = cg_image_from_exe_bytes(bytes, image, cg_error);
    const auto& h = exe ? exe->header : KelvaniteV4::PS1ExeHeader{};
    if (exe && h.entry_pc() >= h.load_address() && h.entry_pc() - h.load_address() < h.text_size() && !cg_ok) {
        fprintf(stderr, "exe: the runtime accepts, the generator refuses: %s\n", cg_error.c_str());
        abort();
    }
    if (!exe && error.find("must be word aligned") != std::string::npos && cg_error != error) {
        fprintf(stderr, "exe: runtime says '%s', generator '%s'\n", error.c_str(), cg_error.c_str());
        abort();
    }
    return 0;
}
