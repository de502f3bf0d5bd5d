// Package archives: any bytes go through the DEFLATE decoder (the first
// two bytes give the expected length) and through a whole install into a
// private scratch mods root. Nothing may land outside installed/, no
// staging folder may survive, and decoded output keeps its length.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <system_error>

#include "fuzz_scratch.h"
#include "mods/mod_inflate.h"
#include "mods/mod_package_manager.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("mod_archive");
    if (size >= 2) {
        const size_t expected = size_t(data[0]) | size_t(data[1]) << 8;
        std::vector<uint8_t> out;
        if (inflate_deflate(data + 2, size - 2, expected, out) && out.size() != expected) abort();
        if (out.size() > expected) abort();
    }
    const fs::path archive = scratch.write("a.zip", data, size);
    const fs::path root = scratch.dir / "mods";
    ModPackageManager m(root);
    std::string id, version, error;
    const bool ok = m.install_archive(archive, &id, &version, &error);
    if (ok != error.empty()) abort();
    if (ok && !fs::exists(m.installed_root() / id / version / "manifest.toml")) abort();
    std::error_code ec;
    for (fs::directory_iterator it(root / ".staging", ec), end; !ec && it != end; it.increment(ec)) abort();
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != "installed" && name != ".staging") abort();
    }
    for (fs::directory_iterator it(scratch.dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != "mods" && name != "a.zip") abort();
    }
    fs::remove_all(root, ec);
    return 0;
}
