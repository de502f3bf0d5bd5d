// The launcher's remembered-choice files (rom.cfg, disc.cfg, bios.cfg) as
// outside input. The value read is one stripped line of at most 1023
// bytes; the text's lines taken as the discs of a set and joined again
// read back as the same lines; a value written through the file layer
// reads back unchanged.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "codegen/codegen_sidecar.h"
#include "fuzz_scratch.h"
#include "launcher/media_sidecars.h"

namespace {

void drop_trailing_empty(std::vector<std::string>& lines)
{
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("media_sidecar");
    const char* text = reinterpret_cast<const char*>(data);
    std::string value;
    if (media_sidecar_value(text, size, &value)) {
        if (value.empty() || value.size() > 1023 || value.find('\n') != std::string::npos) abort();
        const char last = value.back();
        if (last == '\r' || last == ' ' || last == '\t') abort();
    } else if (!value.empty()) {
        abort();
    }

    std::vector<std::string> lines = codegen_sidecar_lines(text, size, 8);
    const std::string joined = media_sidecar_disc_text(lines, "media");
    if (joined.size() > kDiscSetTextMax) abort();
    if (joined != "media") {
        std::vector<std::string> again = codegen_sidecar_lines(joined.data(), joined.size(), 8);
        drop_trailing_empty(lines);
        drop_trailing_empty(again);
        if (again != lines) abort();
    }

    if (!value.empty()) {
        media_sidecar_write_in(scratch.dir.string(), "rom.cfg", value);
        std::string back;
        if (!codegen_read_line_file((scratch.dir / "rom.cfg").string(), &back) || back != value) abort();
        media_sidecar_write_in(scratch.dir.string(), "rom.cfg", "");
        if (std::filesystem::exists(scratch.dir / "rom.cfg")) abort();
    }
    return 0;
}
