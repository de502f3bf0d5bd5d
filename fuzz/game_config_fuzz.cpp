// game.toml: any bytes load into a GameConfig or fail with a
// std::exception that says why; nothing else escapes, nothing crashes.
#include <stdint.h>
#include <stdlib.h>

#include <exception>
#include <filesystem>

#include "config/game_config.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzScratch scratch("game_config_fuzz");
    const std::filesystem::path path = scratch.write("game.toml", data, size);
    try {
        const KelvaniteV4::GameConfig cfg = KelvaniteV4::load_game_config(path);
        if (cfg.config_path.empty()) abort();
    } catch (const std::exception& e) {
        if (!e.what() || !*e.what()) abort();  // a refusal always says why
    }
    return 0;
}
