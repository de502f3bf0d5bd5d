// settings.toml: the reader never throws, and what the writer makes of a
// record reads back into the same file: save(load(save(load(x)))) ==
// save(load(x)). A broken file writes nothing.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/user_settings.h"
#include "fuzz_scratch.h"

namespace {

// Leaves the file at path holding s as well as returning its text: the second load in the entry
// point reads what this call wrote, so the save cannot be skipped or sent to another path.
std::string saved(const KelvaniteV4::UserSettings& s, const std::filesystem::path& path)
{
    if (!KelvaniteV4::save_user_settings(path, s)) {
        fprintf(stderr, "settings: save failed\n");
        abort();
    }
    // Binary mode keeps line ends untranslated, so the later comparison is byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using KelvaniteV4::load_user_settings;
    // Static, so one scratch object serves every input in the process.
    static const FuzzScratch scratch("settings_fuzz");
    const std::filesystem::path path = scratch.write("settings.toml", data, size);
    const KelvaniteV4::UserSettings first = load_user_settings(path);
    // Unparsable input is an ordinary outcome here; after our own save the same flag aborts.
    if (first.parse_failed) return 0;
    const std::string once = saved(first, path);
    const KelvaniteV4::UserSettings second = load_user_settings(path);
    if (second.parse_failed) {
        fprintf(stderr, "settings: the written file does not parse:\n%s", once.c_str());
        abort();
    }
    const std::string twice = saved(second, path);
    // The raw input is not compared, because the first load and save may legitimately change its
    // layout; only the second round must change nothing.
    if (once != twice) {
        fprintf(stderr, "settings: not stable\n--- first save\n%s--- second save\n%s", once.c_str(),
                twice.c_str());
        abort();
    }
    return 0;
}
