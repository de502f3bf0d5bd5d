// Memory cards, multitap and player counts of the model.
#include "launcher/launcher_memcards.h"

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "devices/cards/memcard_files.h"
#include "launcher/launcher_values.h"
#include "platform/psx_files.h"

namespace {

// Manages the two memory card slots, the multitap and stylus switches and the player counts
// derived from them. Choosing or creating a card stores its path, clears what was known about the
// old card and then asks the host's inspector for the new one. The block count shown later depends
// on the flags left by those steps. The multitap setting feeds the visible player count, while an
// availability test guards each toggle.
bool slot_ok(int slot) { return slot == 0 || slot == 1; }

bool is_psx(const LauncherModel* m) { return m->profile && m->profile->id && strcmp(m->profile->id, "psx") == 0; }

int most_players(const LauncherModel* m) { return m->player_count > 8 ? 8 : m->player_count; }

// The three flags describe the previous card, so they fall together with its path. Callers inspect
// the new card after this.
void store_path(LauncherModel* m, int slot, const char* path)
{
    launcher_values::put(m->settings.memcard_path[slot], path);
    m->memcard_fresh[slot] = m->memcard_inspected[slot] = m->memcard_valid[slot] = 0;
}

} // namespace

// Returns 0 when the card was written and -1 for a missing path, lack of memory or a failed write.
extern "C" int deduzoui_memcard_format_file(const char* path)
{
    if (!path || !*path) return -1;
    std::vector<uint8_t> image;
    try {
        // The allocation failure is caught here so that it becomes a return code and does not
        // leave a function with C linkage as an exception.
        image.resize(kMemcardBytes);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // the console's own blank card, the same bytes the emulated slots format
    memcard_format(image.data());
    std::string error;
    if (psx::create_file_exclusive(std::filesystem::u8path(path), image.data(), image.size(), &error)) return 0;
    fprintf(stderr, "[launcher] new memory card %s not written: %s\n", path, error.c_str());
    return -1;
}

void launcher_model_inspect_memcard(LauncherModel* m, int slot)
{
    if (!m || !slot_ok(slot) || !m->memcard_inspect || !m->settings.memcard_path[slot][0]) return;
    DeduzoLauncherCMemcard card;
    memset(&card, 0, sizeof card);
    // A failed inspection changes nothing, so after store_path the card stays marked as not
    // inspected.
    if (!m->memcard_inspect(m->settings.memcard_path[slot], &card)) return;
    uint16_t mask = 0;
    // Bit b stands for block b of 15: with blocks 0 and 3 used the mask is 1 + 8 = 9.
    for (int b = 0; b < 15; ++b)
        if (card.used[b]) mask = uint16_t(mask | (1u << b));
    m->memcard_blocks[slot] = mask;
    m->memcard_inspected[slot] = 1;
    m->memcard_valid[slot] = card.valid ? 1 : 0;
}

void launcher_model_set_memcard_path(LauncherModel* m, int slot, const char* path)
{
    if (!m || !slot_ok(slot)) return;
    store_path(m, slot, path);
    launcher_model_inspect_memcard(m, slot);
}

void launcher_model_new_memcard(LauncherModel* m, int slot, const char* path)
{
    if (!m || !slot_ok(slot) || !path || !*path) return;
    // If the card cannot be written, the slot keeps its old path and flags.
    if (deduzoui_memcard_format_file(path) != 0) return;
    store_path(m, slot, path);
    launcher_model_inspect_memcard(m, slot);
    // Set last, because store_path clears this flag.
    m->memcard_fresh[slot] = 1;
}

// A setting of 0 counts as not inserted, so the first toggle from there gives 1.
void launcher_model_toggle_memcard(LauncherModel* m, int slot)
{
    if (!m || !slot_ok(slot)) return;
    // the host reads 1 inserted, -1 ejected
    int32_t& in = m->settings.memcard_inserted[slot];
    in = in > 0 ? -1 : 1;
}

uint16_t launcher_model_memcard_blocks_used(const LauncherModel* m, int slot)
{
    if (!m || !slot_ok(slot)) return 0;
    // An inspected card answers with its real mask. A fresh card, or one the inspector has not
    // answered for, shows as empty.
    if (m->memcard_inspected[slot]) return m->memcard_blocks[slot];
    if (m->memcard_fresh[slot] || m->memcard_inspect) return 0;
    if (m->profile && m->profile->memcard_summary && m->settings.memcard_path[slot][0]) {
        char text[64];
        if (m->profile->memcard_summary(m->settings.memcard_path[slot], text, sizeof text))
            return m->memcard_blocks[slot];
    }
    // nothing can inspect cards: a plausible grid for the saves page
    return slot == 0 ? 37 : 9;
}

int launcher_model_multitap_available(const LauncherModel* m) { return m && m->player_count > 2 && is_psx(m); }

int launcher_model_multitap_enabled(const LauncherModel* m)
{
    return launcher_model_multitap_available(m) && m->settings.multitap;
}

void launcher_model_toggle_multitap(LauncherModel* m)
{
    if (!launcher_model_multitap_available(m)) return;
    m->settings.multitap = m->settings.multitap ? 0 : 1;
    // config_player counts from 0 and must stay below the number of players that can be set up. If
    // it is 4 when the multitap is switched off, the limit of 2 moves it to 1.
    const int limit = m->settings.multitap ? most_players(m) : 2;
    if (m->config_player >= limit) m->config_player = limit - 1;
}

int launcher_model_multitap_analog_available(const LauncherModel* m)
{
    // Unlike the plain multitap, this is also refused when no multitap is offered and the default
    // pad mode is 2; either condition alone does not refuse it.
    return m && m->player_count > 2 && is_psx(m) && !(!m->multitap_offered && m->default_pad_mode == 2);
}

int launcher_model_multitap_analog_enabled(const LauncherModel* m)
{
    return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog;
}

void launcher_model_toggle_multitap_analog(LauncherModel* m)
{
    if (launcher_model_multitap_analog_available(m)) m->settings.multitap_analog = m->settings.multitap_analog ? 0 : 1;
}

int launcher_model_visible_player_count(const LauncherModel* m)
{
    if (!m) return 1;
    const int n = m->player_count < 1 ? 1 : most_players(m);
    // With player_count 5 on the psx profile this gives 2 while the multitap is off and 5 while it
    // is on; other profiles get 5 either way. The count is held between 1 and 8.
    return is_psx(m) && n > 2 && !m->settings.multitap ? 2 : n;
}

int launcher_model_netplay_room_max_players(const LauncherModel* m, int multitap)
{
    if (!m) return 2;
    const DeduzoLauncherCNetplayCallbacks* np = m->netplay;
    if (m->netplay_enabled && np && np->room_max_players) {
        const int answer = np->room_max_players(np->context, multitap ? 1 : 0, m->player_count > 0 ? m->player_count : 0);
        // The host's answer counts only from 2 upwards, and 12 would be lowered to 8. An answer of
        // 1 or less falls through to the model's own count.
        if (answer > 1) return answer > 8 ? 8 : answer;
    }
    // A room has at least two places, even for a game with one player.
    return m->player_count <= 1 ? 2 : most_players(m);
}

int launcher_model_virtual_stylus_available(const LauncherModel* m) { return m && m->virtual_stylus_offered; }

int launcher_model_virtual_stylus_enabled(const LauncherModel* m)
{
    // Zero counts as on, so a setting that was never toggled leaves the stylus enabled; only a
    // negative value switches it off.
    return launcher_model_virtual_stylus_available(m) && m->settings.virtual_stylus >= 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* m)
{
    if (!launcher_model_virtual_stylus_available(m)) return;
    // Writes -1 or 1 and never 0, so after a toggle the choice is explicit.
    m->settings.virtual_stylus = launcher_model_virtual_stylus_enabled(m) ? -1 : 1;
}
