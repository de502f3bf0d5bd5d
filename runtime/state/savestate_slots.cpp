// Where slot files live and how they are named: the saves root, a folder per
// BIOS, the disc and mod-set scopes in the file name, and the small slot
// queries of the save-state panel and the inspection server.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/psx_files.h"
#include "state/boot_state.h"
#include "state/savestate.h"
#include "state/savestate_internal.h"

namespace fs = std::filesystem;

namespace savestate {

namespace {

// Builds slot paths from one shared Config, which the configure and scope calls fill, and reads,
// writes and queries the files at those paths. Each path comes from slot_file, which refuses while
// the Config is not configured or its content scope is invalid. The queries and the reader go
// through pst_size first, so a missing or non-regular file is refused before anything is opened.
// The scope calls change only the file name and leave the folder as savestate_configure chose it.
constexpr size_t kPathMax = 511;
constexpr size_t kNameMax = 600;
// 16 MiB, the largest slot file savestate_read_slot will allocate for.
constexpr size_t kReadMax = 16u << 20;

Config s_config;

std::string strip_separators(std::string s)
{
    // Stops at one character, so "saves//" becomes "saves" while a lone "/" stays the filesystem
    // root.
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}

bool is_hex_id(const char* id)
{
    // The id ends up in a file name: exactly 64 lowercase hex digits are taken, so no separator,
    // dot or upper-case variant gets through.
    if (strlen(id) != 64)
        return false;
    for (const char* p = id; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')))
            return false;
    return true;
}

// Size of the slot's "pst" file, -1 when it cannot be read.
int64_t pst_size(int slot, std::string* path_out = nullptr)
{
    std::string path;
    if (!slot_file(slot, "pst", path))
        return -1;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return -1;
    const auto n = fs::file_size(path, ec);
    if (ec)
        return -1;
    // Written on success only; after a -1 the caller's string is as it was.
    if (path_out)
        *path_out = path;
    return (int64_t)n;
}

} // namespace

Config& config() { return s_config; }

// An invalid content scope turns off every slot, not only those saved with mods.
bool slot_valid(int slot) { return slot >= 0 && slot < SAVESTATE_SLOTS && s_config.configured && s_config.content_valid; }

bool slot_file(int slot, const char* ext, std::string& out)
{
    // Cleared before the checks, so a failed call never leaves an earlier path in out.
    out.clear();
    if (!slot_valid(slot))
        return false;
    const Config& c = s_config;
    char name[kNameMax + 8];
    // The tokens bring their own leading underscore, so an empty one leaves no gap. Folder
    // "saves", entry pc 0x80010000, disc 2, no mods and slot 3 give
    // saves/state_80010000_disc2_slot03.pst. With an empty folder the name is relative to the
    // working directory.
    const int n = snprintf(name, sizeof name, "%s%sstate_%08X%s%s_slot%02d.%s", c.dir.c_str(),
                           c.dir.empty() ? "" : "/", c.entry_pc, c.disc_token.c_str(), c.content_token.c_str(), slot,
                           ext);
    // snprintf returns the length it wanted to write, so a path of 600 characters or more is
    // refused here instead of being used cut short.
    if (n < 0 || (size_t)n >= kNameMax)
        return false;
    out = name;
    return true;
}

void ensure_dir(const std::string& path)
{
    std::string p = strip_separators(path.substr(0, kPathMax));
    if (p.empty())
        return;
    for (char& ch : p)
        if (ch == '\\')
            ch = '/';
    std::error_code ec;
    // The error is dropped on purpose of the signature: there is no result, and a folder that
    // could not be made shows up when the file write fails.
    fs::create_directories(p, ec);
}

} // namespace savestate

using namespace savestate;

extern "C" {

void savestate_configure(const char* root, uint32_t bios_checksum, uint32_t entry_pc, const char* bios_token,
                         uint32_t openbios_word_sum)
{
    Config& c = s_config;
    // Set before the root is looked at: without a root the slots still work, with an empty folder.
    c.configured = true;
    c.bios_checksum = bios_checksum;
    c.entry_pc = entry_pc;
    const std::string r = root ? strip_separators(std::string(root).substr(0, kPathMax)) : std::string();
    const std::string token = bios_token ? std::string(bios_token).substr(0, 31) : std::string();
    c.root = r;
    c.bios_token = r.empty() ? std::string() : token;
    if (r.empty()) {
        c.dir.clear();
        return;
    }
    // With a BIOS token the slots live in root/token, otherwise in the root itself. The word sum
    // is stored on this branch only; the others keep the earlier value.
    if (!token.empty()) {
        c.openbios_word_sum = openbios_word_sum;
        migrate_legacy_layout(r);
        const std::string joined = r + "/" + token;
        // A joined path over 511 characters falls back to the root, because ensure_dir would cut
        // it and create a different folder.
        c.dir = joined.size() > kPathMax ? r : joined;
        ensure_dir(c.dir);
        // Looks at the disc token as it stands now, so a disc scope set after this call does not
        // trigger the note.
        if (!c.disc_token.empty())
            note_legacy_files(c.dir);
        return;
    }
    c.dir = r;
    ensure_dir(c.dir);
}

void savestate_set_disc_scope(int n)
{
    // Just large enough: "_disc", the ten digits of the largest int and the terminator make 16
    // bytes. Zero or a negative number leaves the token empty.
    char token[16] = "";
    if (n > 0)
        snprintf(token, sizeof token, "_disc%d", n);
    s_config.disc_token = token;
}

int savestate_set_content_scope(const char* id)
{
    bool valid = true;
    std::string token;
    // Null or empty means no mods, which is a valid scope. A malformed id is not treated that way:
    // it marks the scope invalid, so slot_valid refuses until a good one is set.
    if (id && *id) {
        valid = is_hex_id(id);
        if (valid)
            token = std::string("_mods_") + id;
    }
    Config& c = s_config;
    // Slot numbers resolve through the current token, so requests queued under the old scope are
    // dropped before the new one is stored. Setting the same scope again cancels nothing.
    if (valid != c.content_valid || token != c.content_token)
        cancel_requests();
    c.content_valid = valid;
    c.content_token = token;
    return valid ? 1 : 0;
}

void savestate_set_title_blocked(int blocked)
{
    // slot_valid does not look at this flag, so paths and direct reads and writes still work while
    // the title is blocked.
    s_config.title_blocked = blocked != 0;
    if (blocked)
        cancel_requests();
}

int savestate_title_blocked(void) { return s_config.title_blocked ? 1 : 0; }

int savestate_slot_path(int slot, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    std::string path;
    // The terminator needs room too: a path of 40 characters needs a size of 41. A path that does
    // not fit gives an empty string, never a shortened one.
    if (!slot_file(slot, "pst", path) || path.size() >= size) {
        buffer[0] = 0;
        return 0;
    }
    memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

// An empty file counts as no save.
int savestate_slot_exists(int slot) { return pst_size(slot) > 0 ? 1 : 0; }

int savestate_slot_mtime(int slot, int64_t* out_time)
{
    std::string path;
    if (pst_size(slot, &path) <= 0)
        return 0;
    std::error_code ec;
    const auto when = fs::last_write_time(path, ec);
    if (ec)
        return 0;
    // The epoch of file_clock depends on the implementation; the system clock's is 1970, so
    // callers get Unix seconds.
    const auto sys = std::chrono::file_clock::to_sys(when);
    if (out_time)
        *out_time = (int64_t)std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
    return 1;
}

int savestate_read_slot(int slot, uint8_t** out, size_t* out_size)
{
    // Both outputs are cleared before anything can fail, so a caller may free the pointer whatever
    // the result. On success the caller owns the malloc'ed buffer.
    if (out)
        *out = nullptr;
    if (out_size)
        *out_size = 0;
    std::string path;
    const int64_t n = pst_size(slot, &path);
    if (!out || !out_size || n < 1 || (uint64_t)n > kReadMax)
        return 0;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    uint8_t* buf = (uint8_t*)malloc((size_t)n);
    // A file that shrank since pst_size measured it gives a short read and fails as a whole.
    const bool ok = buf && fread(buf, 1, (size_t)n, f) == (size_t)n;
    fclose(f);
    if (!ok) {
        free(buf);
        return 0;
    }
    *out = buf;
    *out_size = (size_t)n;
    return 1;
}

int savestate_write_slot(int slot, const uint8_t* data, size_t length)
{
    if (!data || length == 0)
        return 0;
    std::string path;
    if (!slot_file(slot, "pst", path)) {
        fprintf(stderr, "savestate: write_slot=%d failed (not configured / bad slot) dir='%s' configured=%d\n", slot,
                s_config.dir.c_str(), s_config.configured ? 1 : 0);
        return 0;
    }
    // Repeated here because the folder may have been removed since savestate_configure made it.
    ensure_dir(s_config.dir);
    std::string error;
    if (!psx::atomic_write_file(path, data, length, &error)) {
        fprintf(stderr, "savestate: write_slot('%s') %zu bytes failed: %s\n", path.c_str(), length, error.c_str());
        return 0;
    }
    return 1;
}

int savestate_slot_compatible(int slot, char* reason, size_t size)
{
    if (reason && size)
        reason[0] = 0;
    // Returns 0 so that a refusal can set the reason and leave in one statement. The reason may be
    // null, and a long text is cut to fit.
    auto say = [&](const char* text) {
        if (reason && size)
            snprintf(reason, size, "%s", text);
        return 0;
    };
    if (!s_config.configured)
        return say("not_configured");
    uint8_t* blob = nullptr;
    size_t n = 0;
    // An invalid slot number or content scope also ends up as "missing", since the reader does not
    // tell its failures apart.
    if (!savestate_read_slot(slot, &blob, &n))
        return say("missing");
    const int ok = boot_state_check_buffer(blob, n, s_config.bios_checksum, s_config.entry_pc, reason, size);
    free(blob);
    return ok;
}

// These pointers lead into the Config's strings, so the next configure or reset may invalidate
// them; copy the text to keep it.
const char* savestate_dir(void) { return s_config.dir.c_str(); }
const char* savestate_root_dir(void) { return s_config.root.c_str(); }
const char* savestate_bios_token(void) { return s_config.bios_token.c_str(); }
uint32_t savestate_openbios_wordsum(void) { return s_config.openbios_word_sum; }

void savestate_get_integrity(uint32_t* bios_checksum, uint32_t* entry_pc)
{
    if (bios_checksum)
        *bios_checksum = s_config.bios_checksum;
    if (entry_pc)
        *entry_pc = s_config.entry_pc;
}

void savestate_reset(void)
{
    reset_requests();
    s_config = Config{};
}

} // extern "C"
