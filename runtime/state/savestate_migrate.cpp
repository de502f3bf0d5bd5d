// The one-time move of state files from the older single-folder layout into
// per-BIOS folders, and the notice about files that predate disc tokens.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/psx_files.h"
#include "state/boot_state.h"
#include "state/boot_state_internal.h"
#include "state/savestate.h"
#include "state/savestate_internal.h"

namespace fs = std::filesystem;

namespace savestate {

namespace {

// Picks files out of the state root by strict name, reads the header of each to choose its folder,
// and renames it there under the same name. A marker file in the root ends later runs early. The
// OpenBIOS word sum comes from the shared configuration, so it has to be set before the migration
// runs. The notice is separate: it only counts and prints, and changes no file.
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "state_" + 1 to 8 hex digits + "_slot" + two digits + ".pst", nothing else.
bool is_legacy_name(const std::string& name)
{
    if (name.compare(0, 6, "state_") != 0)
        return false;
    size_t i = 6, hex = 0;
    // Stops after nine digits, which is enough to tell that a name has too many.
    while (i < name.size() && is_hex(name[i]) && hex < 9)
        ++i, ++hex;
    if (hex < 1 || hex > 8)
        return false;
    // The 11 is "_slot" (5), two digits and ".pst" (4). For "state_1A2B_slot03.pst" i is 10 and
    // the size 21, so it matches; a name with a disc token is longer and does not. The size test
    // comes first and keeps the indexing in range.
    return name.size() == i + 11 && name.compare(i, 5, "_slot") == 0 && is_digit(name[i + 5]) &&
           is_digit(name[i + 6]) && name.compare(i + 7, 4, ".pst") == 0;
}

bool is_state_file(const std::string& name)
{
    // Ten characters are prefix plus extension, so the two cannot overlap and size() - 4 cannot
    // wrap.
    return name.size() >= 10 && name.compare(0, 6, "state_") == 0 && name.compare(name.size() - 4, 4, ".pst") == 0;
}

// "openbios" when the header names the OpenBIOS by its word sum.
const char* target_folder(const fs::path& file, uint32_t word_sum)
{
    uint8_t h[12];
    FILE* f = fopen(file.string().c_str(), "rb");
    const bool read = f && fread(h, 1, sizeof h, f) == sizeof h;
    if (f)
        fclose(f);
    // A file that cannot be read, is shorter than 12 bytes, or has another magic, version or word
    // sum falls through to the default folder. A word sum of 0 means none is known and matches
    // nothing.
    if (read && word_sum != 0 && boot_state::get_u32(h) == BOOT_STATE_MAGIC) {
        const uint32_t version = boot_state::get_u32(h + 4);
        if (version >= BOOT_STATE_VERSION_MIN && version <= BOOT_STATE_VERSION && boot_state::get_u32(h + 8) == word_sum)
            return "openbios";
    }
    return "scph1001";
}

} // namespace

void migrate_legacy_layout(const std::string& root)
{
    const fs::path marker = fs::path(root) / SAVESTATE_MIGRATION_MARKER;
    std::error_code ec;
    if (fs::exists(marker, ec))
        return;
    ensure_dir(root);
    int moved = 0, skipped = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
        std::error_code fe;
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file(fe) || !is_legacy_name(name))
            continue;
        const fs::path folder = fs::path(root) / target_folder(e.path(), config().openbios_word_sum);
        ensure_dir(folder.string());
        const fs::path dest = folder / name;
        // An existing file in the target folder wins; the one in the root stays where it is and
        // counts as skipped.
        if (fs::exists(dest, fe)) {
            ++skipped;
            continue;
        }
        fs::rename(e.path(), dest, fe);
        if (fe)
            ++skipped;
        else
            ++moved;
    }
    char text[128];
    snprintf(text, sizeof text, "kelvanite-pst-bios-isolated-v1\nmoved=%d\nskipped=%d\n", moved, skipped);
    // Written even when nothing was moved, so the scan is not repeated at the next start. If this
    // write fails, the next call scans again and meets only what is still in the root.
    psx::atomic_write_file(marker, text, strlen(text));
    if (moved || skipped)
        printf("kelvanite: savestate BIOS isolate \xe2\x80\x94 migrated %d legacy .pst (skipped %d) under %s\n", moved,
               skipped, root.c_str());
}

void note_legacy_files(const std::string& dir)
{
    int count = 0;
    std::error_code ec;
    // A folder that cannot be opened gives an empty range, so the count stays 0 and nothing is
    // printed.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (is_state_file(name) && name.find("_disc") == std::string::npos)
            ++count;
    }
    if (count)
        printf("kelvanite: %d savestate(s) in %s predate per-disc naming and are not listed; nothing in them says "
               "which disc they were taken on, so rename with the disc token to use one.\n",
               count, dir.c_str());
}

} // namespace savestate
