// state.toml: any bytes are refused with "<path>: <message>" or give
// choices that save and read back to the same file.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "fuzz_scratch.h"
#include "mods/mod_package_manager.h"

using namespace KelvaniteV4;

namespace {

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("mod_state");
    const std::filesystem::path file = scratch.write("state.toml", data, size);
    ModPackageManager m(scratch.dir);
    std::string error;
    if (!m.load_state(&error)) {
        if (error.rfind(file.string() + ": ", 0) != 0) abort();
        return 0;
    }
    if (!error.empty()) abort();
    // what was read is written in full and reads back unchanged
    if (!m.save_state(nullptr)) abort();
    const std::string first = slurp(file);
    ModPackageManager again(scratch.dir);
    if (!again.load_state(nullptr)) abort();
    if (again.selections.size() != m.selections.size() || again.quick_overrides != m.quick_overrides ||
        again.source_bindings != m.source_bindings)
        abort();
    if (!again.save_state(nullptr) || slurp(file) != first) abort();
    return 0;
}
