// Loading the renderer's OpenGL entry points (see gl_api.h).
#include "gpu/gl_api.h"

#include <string.h>

// Holds the one table of OpenGL pointers and fills it by name. Loading clears the table, looks up
// every name, reads the context's version through the pointer just fetched, then drops each entry
// that neither the version nor a listed extension vouches for. One absent required entry empties
// the whole table again, so callers find either a usable table or an empty one.
GlApi gl;

namespace {

struct EntryInfo {
    const char* gl_name;
    int version;
    const char* extension;
    int required;
};

const EntryInfo kEntries[] = {
#define GL_API_INFO(name, type, ver, ext, req) {"gl" #name, ver, ext, req},
    GL_API_ENTRIES(GL_API_INFO)
#undef GL_API_INFO
};
constexpr int kCount = (int)(sizeof kEntries / sizeof kEntries[0]);

// Views the table as an array, so that slot i pairs with kEntries[i].
void** slots() { return reinterpret_cast<void**>(&gl); }

int has_extension(const char* name)
{
    // An empty name means the entry has no extension to fall back on.
    if (!name[0] || !gl.GetStringi || !gl.GetIntegerv) return 0;
    GLint n = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; i++) {
        const char* e = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, (GLuint)i));
        if (e && strcmp(e, name) == 0) return 1;
    }
    return 0;
}

} // namespace

static_assert(sizeof(GlApi) == sizeof(void*) * kCount, "one pointer per entry");

int gl_api_parse_version(const char* version)
{
    if (!version) return 0;
    // "OpenGL ES 3.2" and "4.5 (Core Profile) Mesa" alike: the first digits
    while (*version && (*version < '0' || *version > '9')) version++;
    int major = 0, minor = 0;
    if (*version < '0' || *version > '9') return 0;
    while (*version >= '0' && *version <= '9') major = major * 10 + (*version++ - '0');
    if (*version++ != '.' || *version < '0' || *version > '9') return 0;
    // Only one minor digit is read: "4.6.0" gives 46.
    minor = *version - '0';
    return major * 10 + minor;
}

void gl_api_clear(void) { memset(&gl, 0, sizeof gl); }

int gl_api_empty(void)
{
    for (int i = 0; i < kCount; i++)
        if (slots()[i]) return 0;
    return 1;
}

int gl_api_load(GlProcLookup lookup, const char** missing)
{
    gl_api_clear();
    if (missing) *missing = nullptr;
    for (int i = 0; i < kCount; i++) slots()[i] = lookup(kEntries[i].gl_name);
    const int version = gl.GetString ? gl_api_parse_version(reinterpret_cast<const char*>(gl.GetString(GL_VERSION))) : 0;
    for (int i = 0; i < kCount; i++) {
        const EntryInfo& e = kEntries[i];
        // Without a readable version the version is 0, and only an extension can vouch for an
        // entry.
        const bool present = slots()[i] && (version >= e.version || has_extension(e.extension));
        if (present) continue;
        if (e.required) {
            if (missing) *missing = e.gl_name;
            gl_api_clear();
            return 0;
        }
        slots()[i] = nullptr;
    }
    return 1;
}
