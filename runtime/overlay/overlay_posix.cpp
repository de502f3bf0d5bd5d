// Cache folders and modules through the platform layer.
#include "overlay/overlay_posix.h"

#include <string.h>

#include <string>

#include "overlay/overlay_cache_paths.h"
#include "platform/psx_dirs.h"
#include "platform/psx_modules.h"

namespace {

// Adapts the platform layer's folder matching and module calls to the loader's C interface. The
// search for other build folders passes this record through the matcher as user data: visit_tag
// tests a folder, counts it and hands its name on to the caller's visitor.
struct OtherTags {
    const char* tier_dir;
    const char* expected;
    psx_overlay_name_visit visit;
    void* user;
    int found;
};

int stop_at_first(void*, const char*) { return 1; }

int visit_tag(void* user, const char* name)
{
    OtherTags& t = *static_cast<OtherTags*>(user);
    // The expected folder is passed over without being counted.
    if (!strcmp(name, t.expected)) return 0;
    const std::string dir = std::string(t.tier_dir) + "/" + name;
    // Tells whether the folder holds a module at all; an unreadable one gives a result of 0 or
    // less and is skipped too.
    if (psx_dir_match(dir.c_str(), OVERLAY_MODULE_PATTERN, PSX_DIR_FILES, stop_at_first, nullptr) <= 0) return 0;
    ++t.found;
    return t.visit ? t.visit(t.user, name) : 0;
}

} // namespace

extern "C" {

int psx_overlay_posix_scan_cache_dir(const char* dir, psx_overlay_name_visit visit, void* user)
{
    const int n = psx_dir_match(dir, OVERLAY_MODULE_PATTERN, PSX_DIR_FILES, visit, user);
    // A folder that cannot be read counts as empty.
    return n < 0 ? 0 : n;
}

int psx_overlay_posix_find_other_cache_tag(const char* tier_dir, const char* expected, psx_overlay_name_visit visit,
                                           void* user)
{
    if (!tier_dir || !expected) return 0;
    OtherTags t{tier_dir, expected, visit, user, 0};
    // The match count is ignored, since it knows nothing of visit_tag's own tests; t.found holds
    // the answer.
    psx_dir_match(tier_dir, "cg*", PSX_DIR_FOLDERS, visit_tag, &t);
    return t.found;
}

void* psx_overlay_posix_library_open(const char* path, char* error, size_t error_size)
{
    return psx_module_open(path, error, error_size);
}

void* psx_overlay_posix_library_symbol(void* library, const char* name) { return psx_module_symbol(library, name); }

int psx_overlay_posix_library_entry(void* library, psx_overlay_name_visit visit, void* user)
{
    return psx_module_exports(library, visit, user);
}

void psx_overlay_posix_library_close(void* library) { psx_module_close(library); }

} // extern "C"
