// The committed plan's disc writes and overlays, their per-sector indexes,
// the rejection latch and the identity of the disc they belong to.
#include "mods/mod_disc_patch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

using namespace KelvaniteV4;
namespace {

using SectorIndex = std::map<uint32_t, std::vector<size_t>>;

// Lays the committed plan over sectors as they are read. Installing a plan maps each sector number
// to the plan entries that touch it, so an untouched sector costs only lookups. A sector then
// passes through patch_pass once per view: guards first, then writes, then overlays, all in the
// caller's buffer. A failed guard sets a latch in the shared state that ends patching until
// mod_disc_patch_reset, while a different mounted disc merely skips the patches. The index lists
// hold positions into the plan's vectors, so these may change only through mod_disc_patch_install.
struct DiscPatchState {
    ModDiscPlan plan;
    SectorIndex raw_writes, user_writes, raw_overlays, user_overlays;
    bool enabled = false;
    bool rejected = false;
    ModMountedDiscPath mounted_path = nullptr;
    ModMountedDiscIndex mounted_index = nullptr;
    // the last roster path asked about and whether it named the plan's disc
    std::string last_mounted;
    // Means something only while last_known is true; whatever changes the plan's disc or the
    // resolver clears that flag.
    bool last_matches = false;
    bool last_known = false;
};

DiscPatchState& state()
{
    static DiscPatchState s;
    return s;
}

// Enters one plan entry under every sector its bytes touch; length 0 means just the sector holding
// the position. With 2048-byte sectors, position 4000 and length 200 reach from sector 1 to sector
// 2, as the last byte is 4199. The 64-bit counter lets the loop end at UINT32_MAX instead of
// wrapping.
void index_range(SectorIndex& index, uint64_t position, uint64_t length, uint64_t sector, size_t entry)
{
    const uint64_t first = position / sector;
    const uint64_t last = length ? (position + length - 1) / sector : first;
    for (uint64_t lba = first; lba <= last && lba <= UINT32_MAX; ++lba)
        index[uint32_t(lba)].push_back(entry);
}

const std::vector<size_t>* entries_at(const SectorIndex& index, uint32_t lba)
{
    const auto it = index.find(lba);
    return it == index.end() ? nullptr : &it->second;
}

// Goes from cheap to costly: equal text, then the same file on disk, which also sees through
// links. If the file system can't tell, for instance because a file is absent, the normalised
// paths decide, so a/./b equals a/b.
bool same_disc(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::equivalent(fs::u8path(a), fs::u8path(b), ec) && !ec)
        return true;
    return fs::u8path(a).lexically_normal() == fs::u8path(b).lexically_normal();
}

// One pass (raw or user view) over one sector; false when a guard failed.
bool patch_pass(DiscPatchState& s, uint32_t lba, bool raw_view, uint8_t* data, uint32_t len)
{
    const ModPatchTarget view = raw_view ? ModPatchTarget::disc_raw : ModPatchTarget::disc_user;
    const std::vector<size_t>* writes = entries_at(raw_view ? s.raw_writes : s.user_writes, lba);
    const std::vector<size_t>* overlays = entries_at(raw_view ? s.raw_overlays : s.user_overlays, lba);
    if (!writes && !overlays)
        return true;
    // asked only for sectors the plan touches
    if (!mod_disc_patch_plan_disc_mounted())
        return true;
    // Plan positions count whole sectors of the view, so len has to be 2352 for the raw view and
    // 2048 for the user view, or the positions land elsewhere.
    const uint64_t start = uint64_t(lba) * len;
    const uint64_t end = start + len;
    // A write takes part only if all its expected bytes lie within this sector, which also keeps
    // the guard loop inside the buffer.
    auto applies = [&](const ModDiscWrite& w) {
        return w.target == view && w.position >= start && w.position + w.expected.size() <= end;
    };
    if (writes) {
        // Every guard in this view is compared before the first byte is written. Otherwise a write
        // could change bytes that a later guard still expects, and a refusal would leave this
        // view's writes half applied.
        for (size_t i : *writes) {
            const ModDiscWrite& w = s.plan.writes[i];
            if (!applies(w))
                continue;
            const size_t at = size_t(w.position - start);
            for (size_t k = 0; k < w.expected.size(); ++k) {
                if (data[at + k] != w.expected[k]) {
                    std::fprintf(stderr,
                                 "kelvanite: disc mod plan %s rejected at LBA %u+%zu (expected-byte guard failed; "
                                 "disc overlay disabled)\n",
                                 s.plan.fingerprint.c_str(), lba, at + k);
                    s.rejected = true;
                    return false;
                }
            }
        }
        for (size_t i : *writes) {
            const ModDiscWrite& w = s.plan.writes[i];
            if (!applies(w))
                continue;
            const uint64_t at = w.position - start;
            // Replacement bytes may be longer than the guard, so whatever runs past the end of the
            // sector is cut off.
            auto put = [&](uint64_t from, const std::vector<uint8_t>& bytes) {
                if (from >= len)
                    return;
                const size_t n = size_t(std::min<uint64_t>(bytes.size(), len - from));
                std::memcpy(data + from, bytes.data(), n);
            };
            if (w.fields.empty()) {
                put(at, w.replace);
            } else {
                for (const ModDiscField& f : w.fields)
                    put(at + f.offset, f.bytes);
            }
        }
    }
    // Overlays come after the writes and win where they overlap; among themselves the later one in
    // the plan wins.
    if (overlays) {
        for (size_t i : *overlays) {
            const ModDiscOverlay& o = s.plan.overlays[i];
            // Copies only the part that falls into this sector. For user sector 2, bytes 4096 to
            // 6143, an overlay of 200 bytes at 4000 puts its last 104 bytes, from payload offset
            // 96, at the start of the sector.
            const uint64_t from = std::max(o.position, start);
            const uint64_t to = std::min(o.position + o.payload.size(), end);
            if (from < to)
                std::memcpy(data + (from - start), o.payload.data() + (from - o.position), size_t(to - from));
        }
    }
    return true;
}

} // namespace

void mod_disc_patch_install(ModDiscPlan plan)
{
    DiscPatchState& s = state();
    s.plan = std::move(plan);
    s.raw_writes.clear();
    s.user_writes.clear();
    s.raw_overlays.clear();
    s.user_overlays.clear();
    s.last_known = false;
    // Writes for main_exe match neither target and stay out of the indexes.
    for (size_t i = 0; i < s.plan.writes.size(); ++i) {
        const ModDiscWrite& w = s.plan.writes[i];
        // a write never crosses a sector: it is indexed where it starts
        if (w.target == ModPatchTarget::disc_raw)
            index_range(s.raw_writes, w.position, 0, 2352, i);
        else if (w.target == ModPatchTarget::disc_user)
            index_range(s.user_writes, w.position, 0, 2048, i);
    }
    for (size_t i = 0; i < s.plan.overlays.size(); ++i) {
        const ModDiscOverlay& o = s.plan.overlays[i];
        if (o.target == ModPatchTarget::disc_raw)
            index_range(s.raw_overlays, o.position, o.payload.size(), 2352, i);
        else
            index_range(s.user_overlays, o.position, o.payload.size(), 2048, i);
    }
}

// The resolver functions survive, because they belong to the host and not to the plan.
void mod_disc_patch_reset()
{
    DiscPatchState& s = state();
    const ModMountedDiscPath path = s.mounted_path;
    const ModMountedDiscIndex index = s.mounted_index;
    s = DiscPatchState();
    s.mounted_path = path;
    s.mounted_index = index;
}

const ModDiscPlan& mod_disc_patch_plan() { return state().plan; }

void mod_runtime_enable_disc_patches() { state().enabled = true; }
bool mod_disc_patches_enabled() { return state().enabled; }
bool mod_disc_plan_rejected() { return state().rejected; }

void mod_runtime_set_mounted_disc_resolver(ModMountedDiscPath path, ModMountedDiscIndex index)
{
    DiscPatchState& s = state();
    s.mounted_path = path;
    s.mounted_index = index;
    s.last_known = false;
}

extern "C" int psx_mod_mounted_disc(void)
{
    const ModMountedDiscIndex index = state().mounted_index;
    return index ? index() : 0;
}

ModMountedDiscPath mod_runtime_mounted_disc_path_resolver() { return state().mounted_path; }

void mod_disc_patch_set_plan_disc(const char* path)
{
    DiscPatchState& s = state();
    s.plan.disc_path = path ? path : "";
    s.last_known = false;
}

// Remembers the answer for the last roster path, so the file system is asked again only when that
// path changes. A null or empty path from the resolver means that no disc matches.
bool mod_disc_patch_plan_disc_mounted()
{
    DiscPatchState& s = state();
    if (!s.mounted_path || s.plan.disc_path.empty())
        return true;
    const char* now = s.mounted_path();
    if (!now)
        now = "";
    if (!s.last_known || std::strcmp(now, s.last_mounted.c_str()) != 0) {
        s.last_mounted = now;
        s.last_matches = *now && same_disc(s.last_mounted, s.plan.disc_path);
        s.last_known = true;
    }
    return s.last_matches;
}

void mod_disc_patch_sector(uint32_t lba, int raw, uint8_t* data, uint32_t len)
{
    DiscPatchState& s = state();
    if (s.rejected || !data || !len)
        return;
    if (s.raw_writes.empty() && s.user_writes.empty() && s.raw_overlays.empty() && s.user_overlays.empty())
        return;
    if (!raw) {
        patch_pass(s, lba, false, data, len);
        return;
    }
    // The raw pass runs first, so the user view's guards compare against bytes the raw patches may
    // already have changed. If it fails, the user pass is skipped.
    if (!patch_pass(s, lba, true, data, len))
        return;
    // Mode 2 Form 1: the user data at 24 is the user view's too
    const bool form1 = len >= 2072 && data[15] == 2 && (data[18] & 0x20) == 0;
    if (form1)
        patch_pass(s, lba, false, data + 24, 2048);
}

void mod_runtime_patch_disc_sector(uint32_t lba, int raw, void* data, uint32_t len)
{
    if (!state().enabled)
        return;
    mod_disc_patch_sector(lba, raw, static_cast<uint8_t*>(data), len);
}

// Counts what the index lists for the sector, whether or not patch_pass would apply it.
size_t mod_disc_patch_indexed(uint32_t lba, bool raw, bool overlays)
{
    const DiscPatchState& s = state();
    const SectorIndex& index = overlays ? (raw ? s.raw_overlays : s.user_overlays) : (raw ? s.raw_writes : s.user_writes);
    const std::vector<size_t>* list = entries_at(index, lba);
    return list ? list->size() : 0;
}
