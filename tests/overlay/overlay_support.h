// Test support for the overlay loader: a cache tree in a scratch folder with
// the fixture modules and manifests copied in, the fixture guest code in
// RAM, and a loader reset between cases.
#pragma once
#include <stdint.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "overlay/overlay_manifest.h"
#include "support/temp_dir.h"

// Guest addresses of the fixture functions (snippets/overlay_guest.S).
constexpr uint32_t kFnA = 0x80100000u, kFnB = 0x80100020u, kFnC = 0x80100040u;
constexpr uint32_t kConfigHash = 0x0badf00du;

class OverlayCache {
public:
    OverlayCache();
    std::string root() const { return root_; }
    // The build folder of a tier ("gcc", "tcc"), or one of its segment
    // folders; created with every folder above it as the user's own.
    std::string build_dir(const char* tier = "gcc", const char* seg = nullptr) const;
    // Creates path and the folders above it inside the cache (mode 0755).
    void make_dir(const std::string& path) const;
    // Copies fixture <module>.so to <dir>/<name> and, unless ranges is null,
    // fixture <ranges>.ranges beside it. The module's path.
    std::string put(const char* module, const char* ranges, const std::string& dir, const std::string& name) const;
    // <module path with .so replaced by suffix>
    static std::string companion(const std::string& module, const char* suffix);
    static void write(const std::string& path, const std::string& text);
    void init(const char* game = "TEST-001") const;

private:
    psxtest::TempDir tmp_{"ovlcache"};
    std::string root_;
};

// Fresh loader and RAM; the fixture guest code at 0x80100000.
void overlay_test_reset();
void overlay_guest_load();
// Sets a switch as if the environment held value (null: unset).
void overlay_test_switch(const char* name, const char* value);
// The text of a fixture file.
std::string fixture_text(const char* file);

// A manifest record: the entry as written and its {start, length} ranges.
inline overlay_manifest_entry overlay_record(uint32_t address,
                                             std::initializer_list<std::pair<uint32_t, uint32_t>> ranges,
                                             uint32_t crc = 0)
{
    overlay_manifest_entry e{};
    e.address = address;
    e.crc = crc;
    e.valid = 1;
    for (const auto& [start, length] : ranges) {
        e.start[e.count] = start;
        e.length[e.count++] = length;
    }
    return e;
}
