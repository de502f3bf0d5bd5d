// Toolchain pack archives as the code generator host unpacks them: any
// bytes listed with the pack's limits and extracted into a scratch
// staging folder. Nothing may land beside it, nothing extracted may be a
// link, and a refusal always says why.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <system_error>
#include <vector>

#include "fuzz_scratch.h"
#include "mods/mod_installer.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("toolchain_archive");
    const fs::path dest = scratch.dir / "staging";
    std::error_code ec;
    fs::remove_all(dest, ec);
    fs::create_directories(dest, ec);
    const std::vector<uint8_t> zip(data, data + size);
    std::vector<ZipEntry> entries;
    ZipLimits limits;
    limits.expanded = 8ull << 30;
    limits.entries = 65535;
    std::string error;
    bool ok = read_zip_listing(zip, entries, limits, "empty archive", &error);
    if (ok != error.empty()) abort();
    if (ok) {
        ok = extract_zip_entries(zip, entries, dest, &error);
        if (!ok && error.empty()) abort();
    }
    for (fs::recursive_directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_symlink(ec)) abort();
    for (fs::directory_iterator it(scratch.dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != "staging") abort();
    fs::remove_all(dest, ec);
    return 0;
}
