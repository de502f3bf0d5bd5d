// input.ini as the launcher's pad store opens and rewrites it. Whatever the
// file: opening it never fails, every label fits its buffer, at most 16 pads
// are remembered with deadzones 0..100, and what the store writes reads
// back (through a fresh store) to the same rows, names and deadzones.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fuzz_scratch.h"
#include "launcher/launcher_psx_pads.h"

namespace {

struct Snapshot {
    std::string labels[17][24];
    std::string guids[16], names[16];
    int deadzones[16] = {};
    int count = 0;
};

Snapshot take(const char* path)
{
    Snapshot s;
    s.count = rui_psx_pad_binds_known_count(path);
    if (s.count < 0 || s.count > 16) abort();
    char buf[64];
    for (int r = 0; r < 24; ++r) {
        rui_psx_pad_binds_label(path, "", r, buf, sizeof buf);
        s.labels[16][r] = buf;
    }
    for (int i = 0; i < s.count; ++i) {
        char guid[40], name[64];
        if (!rui_psx_pad_binds_known_at(path, i, guid, sizeof guid, name, sizeof name)) abort();
        s.guids[i] = guid;
        s.names[i] = name;
        s.deadzones[i] = rui_psx_pad_binds_deadzone(path, guid);
        if (s.deadzones[i] < 0 || s.deadzones[i] > 100) abort();
        for (int r = 0; r < 24; ++r) {
            rui_psx_pad_binds_label(path, guid, r, buf, sizeof buf);
            if (strlen(buf) >= sizeof buf) abort();
            s.labels[i][r] = buf;
        }
    }
    return s;
}

// Pads are compared by GUID: the file lists named pads first, so a fresh
// read may number them differently.
bool same(const Snapshot& a, const Snapshot& b)
{
    if (a.count != b.count) return false;
    for (int r = 0; r < 24; ++r)
        if (a.labels[16][r] != b.labels[16][r]) return false;
    for (int i = 0; i < a.count; ++i) {
        int j = 0;
        while (j < b.count && b.guids[j] != a.guids[i]) ++j;
        if (j == b.count || a.names[i] != b.names[j] || a.deadzones[i] != b.deadzones[j]) return false;
        for (int r = 0; r < 24; ++r)
            if (a.labels[i][r] != b.labels[j][r]) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("launcher_pad_store");
    const std::string path = scratch.write("input.ini", data, size).string();
    rui_pad_binds_forget_all();
    rui_psx_pad_binds_init(path.c_str());
    // one write through the store, then a fresh read must agree with it
    rui_psx_pad_binds_remember(path.c_str(), "fuzzpad", "Fuzz", 50);
    const Snapshot before = take(path.c_str());
    rui_pad_binds_forget_all();
    rui_psx_pad_binds_init(path.c_str());
    if (!same(before, take(path.c_str()))) abort();
    rui_pad_binds_forget_all();
    return 0;
}
