// The check file kept beside a cached derived disc: the SHA-256 the image
// was verified with and the size and modification time it had then, so that
// a later start trusts the image without hashing it again only while both
// are unchanged. Text, one "key value" line each; anything else is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace KelvaniteV4 {

struct ModDerivedSidecar {
    std::string sha256; // 64 lower-case hexadecimal characters
    uint64_t size = 0;
    int64_t mtime = 0; // the file clock's ticks
};

// False for anything but the exact form mod_derived_sidecar_text writes.
bool mod_derived_sidecar_parse(const char* data, size_t size, ModDerivedSidecar* out);
std::string mod_derived_sidecar_text(const ModDerivedSidecar& sidecar);

} // namespace KelvaniteV4
