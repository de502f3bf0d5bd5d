// The code generator's output as the host reads it while generate runs:
// split into lines, each read as a progress line and into the tail notes,
// and the failure sentences worded from the notes. Kept texts stay within
// their bounds.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "codegen/codegen_progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CodegenLineSplitter split;
    CodegenTailNotes notes;
    auto each = [&](const std::string& line) {
        if (line.size() > 16383)
            abort();
        const CodegenProgressLine r = codegen_progress_line(line.c_str());
        if (r.message.size() > 239 || r.toolchain_bin.size() > 1399)
            abort();
        if (r.kind != CodegenProgressLine::none && line.empty())
            abort();
        codegen_tail_note(&notes, line.c_str());
        if (notes.last.size() > 479 || notes.error.size() > 479)
            abort();
    };
    split.feed(reinterpret_cast<const char*>(data), size, each);
    split.finish(each);
    if (codegen_generate_failure(3, notes).rfind("Disc verification failed", 0) != 0)
        abort();
    codegen_generate_failure(1, notes);
    return 0;
}
