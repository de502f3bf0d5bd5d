// Regional catalogs and selection records: any text is either read or
// refused with a reason; an accepted catalog holds only checked profiles.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "host/startup/regional_front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path root = "/nonexistent-kelvanite-package";
    try {
        const auto cat = KelvaniteV4::regional::parse_catalog(text, "fuzz", root);
        for (const auto& p : cat.profiles) {
            if (p.id.empty() || p.sha256.size() != 64 || p.size == 0)
                abort();
            const auto rel = p.backend.lexically_relative(root);
            if (rel.empty() || *rel.begin() == "..")
                abort();
        }
    } catch (const std::exception& e) {
        if (!*e.what())
            abort(); // a refusal always says why
    }
    try {
        (void)KelvaniteV4::regional::selection_disc_from_text(text, "fuzz");
    } catch (const std::exception&) {
    }
    return 0;
}
