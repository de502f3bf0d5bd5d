// keybinds.ini as outside input: both readers' parse yields only players
// 1..5, known inputs and codes 0..517; what the game loads from the text it
// saves and loads again unchanged, and the launcher's store reads the same
// text without harm.
#include <stdint.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "config/keybinds.h"
#include "config/keybinds_ini.h"
#include "config/keybinds_launcher.h"
#include "fuzz_scratch.h"

namespace {

void check_lines(std::string_view text, KeybindDialect dialect)
{
    // The callback runs inside the parse, so a bad line aborts at once. Players count from 1 here,
    // inputs and codes from 0 with exclusive upper limits.
    keybinds_parse(text, dialect, [](const KeybindLine& b) {
        if (b.player < 1 || b.player > kKeybindPlayers) abort();
        if (b.input < 0 || b.input >= kKeybindInputs) abort();
        if (b.primary < 0 || b.primary >= kKeybindCodeLimit || b.alternate < 0 || b.alternate >= kKeybindCodeLimit)
            abort();
    });
}

// Index p holds player p + 1, so row 0 is player 1 and row 4 is player 5.
void snapshot(int32_t primary[5][24], int32_t alternate[5][24])
{
    for (int p = 0; p < 5; ++p)
        for (int i = 0; i < 24; ++i) {
            primary[p][i] = psx_keybinds_get_button(p + 1, i);
            alternate[p][i] = psx_keybinds_get_button_alt(p + 1, i);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("keybinds_fuzz");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_lines(text, KeybindDialect::game);
    check_lines(text, KeybindDialect::launcher);

    const std::string program = (scratch.dir / "kelvanite").string();
    const std::string ini = (scratch.dir / "keybinds.ini").string();
    // Bindings outlive a call, so those of the previous input are cleared before this text loads.
    for (int p = 1; p <= 5; ++p) psx_keybinds_reset_player(p);
    {
        // The inner scope closes the stream, which flushes the text to disk before the init reads
        // it.
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out.write(text.data(), (std::streamsize)text.size());
    }
    psx_keybinds_init(program.c_str());
    int32_t loaded[5][24], loaded_alt[5][24];
    snapshot(loaded, loaded_alt);
    if (!psx_keybinds_save()) abort();
    // Without this reset, values still in memory could hide a binding the save had dropped.
    for (int p = 1; p <= 5; ++p) psx_keybinds_reset_player(p);
    psx_keybinds_init(program.c_str());
    int32_t again[5][24], again_alt[5][24];
    snapshot(again, again_alt);
    if (std::memcmp(loaded, again, sizeof loaded) != 0 || std::memcmp(loaded_alt, again_alt, sizeof loaded) != 0)
        abort();

    {
        // The save may have rewritten the file, so the raw input is put back for the launcher's
        // reader.
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out.write(text.data(), (std::streamsize)text.size());
    }
    rui_psx_binds_init(ini.c_str());
    // Players count from 0 in this store. The slot follows the input's parity: input 6 asks for
    // slot 0, input 7 for slot 1.
    for (int p = 0; p < 5; ++p)
        for (int i = 0; i < 24; ++i) {
            const int32_t c = rui_psx_binds_get_slot(ini.c_str(), p, i, i & 1);
            if (c < 0 || c >= kKeybindCodeLimit) abort();
        }
    return 0;
}
