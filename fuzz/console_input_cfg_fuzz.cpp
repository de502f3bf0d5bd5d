// The other console profiles' binding files as outside input: the first
// byte picks the file's store, the rest is the file. Each store must read
// it without fault, and what it read must survive its own rewrite: the
// values after a save and a fresh load equal those before.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "launcher/gb_binds.h"
#include "launcher/generic_keybinds.h"
#include "launcher/genesis_binds.h"
#include "launcher/n64_binds.h"
#include "launcher/nes_binds.h"
#include "launcher/snes_pad_map.h"

namespace {

// abort() is what the fuzzer records as a crash, so a mismatch is kept as a finding with the store
// named on stderr.
[[noreturn]] void fail(const char* store)
{
    fprintf(stderr, "%s: the bindings changed through a save and a load\n", store);
    abort();
}

// Flattens the bindings into one vector, device first, then input, then slot, two numbers per
// slot. Two tables can then be compared with !=, and the first two numbers belong to device 0,
// input 0, slot 0.
std::vector<int32_t> n64_table(const char* path)
{
    std::vector<int32_t> v;
    for (int d = 0; d < N64_BIND_DEVICES; d++)
        for (int i = 0; i < N64_BIND_INPUTS; i++)
            for (int s = 0; s < N64_BIND_SLOTS; s++) {
                // Zeroed for each slot, so a get that fills in nothing adds the same numbers to
                // both tables instead of stale ones.
                int32_t kind = 0, value = 0;
                rui_n64_binds_get(path, d, i, s, &kind, &value);
                v.push_back(kind);
                v.push_back(value);
            }
    return v;
}

void n64(const std::string& path)
{
    rui_n64_binds_init(path.c_str());
    const std::vector<int32_t> before = n64_table(path.c_str());
    // Depends on the table order: before[0] and before[1] are the kind and value of the very slot
    // being set.
    rui_n64_binds_set(path.c_str(), 0, 0, 0, before[0], before[1]);  // the same value: a rewrite only
    rui_n64_binds_init(path.c_str());
    if (n64_table(path.c_str()) != before) fail("input.cfg");
}

std::vector<int32_t> generic_table()
{
    std::vector<int32_t> v;
    // Players count from 1 here, buttons from 0.
    for (int p = 1; p <= 2; p++)
        for (int b = 0; b < GENERIC_KEYBINDS_BUTTONS; b++) v.push_back(deduzoui_keybinds_get_button(p, b));
    return v;
}

void generic(const std::string& file)
{
    // The later calls take no path, so this init decides which bindings the table and the save
    // work on. The second init replaces them with what the save left on disk.
    deduzoui_keybinds_init(file.c_str());
    const std::vector<int32_t> before = generic_table();
    deduzoui_keybinds_save();
    deduzoui_keybinds_init(file.c_str());
    if (generic_table() != before) fail("keybinds.ini");
}

std::vector<int32_t> gb_table(const char* path)
{
    std::vector<int32_t> v;
    for (int a = 0; a < GB_BIND_ACTIONS; a++)
        for (int s = 0; s < 2; s++) v.push_back(rui_gb_binds_get_slot(path, a, s));
    return v;
}

void gb(const std::string& path)
{
    rui_gb_binds_init(path.c_str());
    const std::vector<int32_t> before = gb_table(path.c_str());
    rui_gb_binds_set_slot(path.c_str(), 0, 0, before[0]);
    rui_gb_binds_init(path.c_str());
    if (gb_table(path.c_str()) != before) fail("runtime_prefs.ini");
}

std::vector<int32_t> genesis_table(const char* path)
{
    std::vector<int32_t> v;
    for (int p = 0; p < GENESIS_BIND_PLAYERS; p++)
        for (int b = 0; b < GENESIS_BIND_BUTTONS; b++) {
            int32_t kind = 0, code = 0, dir = 0;
            rui_genesis_binds_get_pad(path, p, b, &kind, &code, &dir);
            // Four numbers per button: the key, then the pad's kind, code and direction.
            v.insert(v.end(), {rui_genesis_binds_get_key(path, p, b), kind, code, dir});
        }
    return v;
}

void genesis(const std::string& path, int player)
{
    rui_genesis_binds_init(path.c_str());
    // The table covers every player although one key of one player is set below, so a rewrite that
    // disturbs another binding is caught too.
    const std::vector<int32_t> before = genesis_table(path.c_str());
    rui_genesis_binds_set_key(path.c_str(), player, 0, rui_genesis_binds_get_key(path.c_str(), player, 0));
    rui_genesis_binds_init(path.c_str());
    if (genesis_table(path.c_str()) != before) fail("settings.ini");
}

std::vector<int32_t> nes_table(const char* path)
{
    // The layout is player buttons, camera actions, then mouse and crosshair as the last two.
    // nes() finds its values by these positions, so a new entry here must keep them or change
    // both.
    std::vector<int32_t> v;
    for (int p = 0; p < NES_BIND_PLAYERS; p++)
        for (int b = 0; b < NES_BIND_BUTTONS; b++) v.push_back(rui_nes_binds_get(path, p, b));
    for (int a = 0; a < NES_CAMERA_ACTIONS; a++) v.push_back(rui_nes_camera_bind_get(path, a));
    int mouse = 0, crosshair = 0;
    rui_nes_zapper_get(path, &mouse, &crosshair);
    v.insert(v.end(), {mouse, crosshair});
    return v;
}

void nes(const std::string& path)
{
    rui_nes_binds_init(path.c_str());
    const std::vector<int32_t> before = nes_table(path.c_str());
    rui_nes_binds_set(path.c_str(), 0, 0, before[0]);
    // The camera actions start right after the players' buttons, so this index is action 0.
    rui_nes_camera_bind_set(path.c_str(), 0, before[NES_BIND_PLAYERS * NES_BIND_BUTTONS]);
    // Counted from the end: z is the mouse value and z + 1 the crosshair.
    const size_t z = before.size() - 2;
    rui_nes_zapper_set(path.c_str(), before[z], before[z + 1]);
    rui_nes_binds_init(path.c_str());
    if (nes_table(path.c_str()) != before) fail("NES keybinds.ini");
}

void snes(const std::string& path, int player)
{
    // Only the chosen player's map is read, written and compared, as text and entry by entry.
    SnesPadMap before, after;
    snes_pad_map_read(path.c_str(), player, before);
    snes_pad_map_write(path.c_str(), player, before);
    snes_pad_map_read(path.c_str(), player, after);
    for (int i = 0; i < SNES_PAD_KEYS; i++)
        if (strcmp(before[i], after[i]) != 0) fail("config.ini");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one scratch directory serves all inputs of the process.
    static const FuzzScratch scratch("bindfile_fuzz");
    if (size < 1) return 0;
    const uint8_t* text = data + 1;
    // May be 0: a one-byte input tests an empty file.
    const size_t n = size - 1;
    // The remainder picks the store and the quotient the player, so one byte covers both. Byte 11
    // gives 11 % 6 = 5, the SNES store, and 11 / 6 % 2 + 1 = 2, its second player.
    switch (data[0] % 6) {
    case 0:
        n64(scratch.write("input.cfg", text, n).string());
        break;
    case 1:
        scratch.write("keybinds.ini", text, n);
        // The store is handed the path of a program in the scratch directory, not that of the
        // keybinds.ini just written there.
        generic((scratch.dir / "game.exe").string());
        break;
    case 2:
        gb(scratch.write("runtime_prefs.ini", text, n).string());
        break;
    case 3:
        genesis(scratch.write("settings.ini", text, n).string(), data[0] / 6 % GENESIS_BIND_PLAYERS);
        break;
    case 4:
        nes(scratch.write("nes_keybinds.ini", text, n).string());
        break;
    default:
        snes(scratch.write("config.ini", text, n).string(), data[0] / 6 % 2 + 1);
        break;
    }
    return 0;
}
