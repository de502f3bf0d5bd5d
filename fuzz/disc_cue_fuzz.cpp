// Cue sheets: parse any text; tracks point at files that exist in the sheet
// and every FILE name resolves below the sheet's folder or not at all.
#include <stdint.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "devices/disc/disc_cue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path kFolder = "/nonexistent-cue-folder/disc";
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const KelvaniteV4::CueSheet sheet = KelvaniteV4::parse_cue_sheet_stream(in, kFolder);
    if (!sheet.ok) abort();
    for (const KelvaniteV4::CueTrack& t : sheet.tracks) {
        if (t.file_index >= sheet.files.size()) abort();
        if (t.sector_size != 0 && t.sector_size != 2048 && t.sector_size != 2336 && t.sector_size != 2352) abort();
        if (t.number <= 0) abort();
    }
    for (const KelvaniteV4::CueFileRef& f : sheet.files) {
        if (f.name.empty()) abort();
        if (f.path.empty()) continue;
        const std::filesystem::path rel = f.path.lexically_normal().lexically_relative(kFolder);
        if (rel.empty() || *rel.begin() == "..") abort();
    }
    if (!sheet.files.empty() && sheet.data_file_index() >= sheet.files.size()) abort();
    return 0;
}
