// Post-effect presets: the "pfx 1" text format, its parser and the file and
// built-in front ends. A preset names a chain of full-screen shader passes;
// the parser turns it into a plain PfxChain record and touches no GL state
// (the presenter compiles, sizes and draws the passes). Also owns the
// built-in presets and the built-in shader texts their passes use.
#pragma once
#include <stddef.h>

enum {
    PFX_MAX_PASSES = 16,
    PFX_MAX_INPUTS = 4,
    PFX_MAX_UNIFORMS = 8,
    PFX_NAME_LEN = 32,         // 31 characters and the NUL
    PFX_LOADER_MSG = 160,      // message buffer handed to a shader loader
    PFX_MAX_FILE = 0x100000,   // preset and shader files: 1 MiB at most
};

// Input sources that are not pass indices.
enum {
    PFX_SRC_SOURCE = -1,       // the picture at the start of the chain
    PFX_SRC_MASK = -2,         // the primitive mask
    PFX_SRC_SOURCE_DOWN = -3,  // the picture scaled to the pass output size
    PFX_SRC_DEPTH = -4,        // the depth map
    PFX_SRC_HISTORY = -5,      // this pass's own output of the last real frame
};

enum { PFX_FORMAT_RGBA8 = 0, PFX_FORMAT_RGBA16F = 1 };
enum { PFX_FILTER_LINEAR = 0, PFX_FILTER_NEAREST = 1 };
enum { PFX_GENERATED_RUN = 0, PFX_GENERATED_REUSE = 1 };
enum { PFX_BLEND_REPLACE = 0, PFX_BLEND_SCREEN = 1 };

struct PfxInput {
    char sampler[PFX_NAME_LEN];
    int source;  // PFX_SRC_* or the index of an earlier pass
};

struct PfxUniform {
    char name[PFX_NAME_LEN];
    int count;        // 1..4: float, vec2, vec3, vec4
    float values[4];  // those beyond count are 0
};

struct PfxPass {
    char name[PFX_NAME_LEN];
    char* shader;  // GLSL fragment body, malloc'ed; null until loaded
    float scale;   // output size relative to the output rectangle, (0, 4]
    int format;    // PFX_FORMAT_*
    int filter;    // PFX_FILTER_*
    int generated; // PFX_GENERATED_*
    int blend;     // PFX_BLEND_*
    int input_count;
    int uniform_count;
    PfxInput inputs[PFX_MAX_INPUTS];  // input j is bound to texture unit j
    PfxUniform uniforms[PFX_MAX_UNIFORMS];
};

// Owned by the caller; zero it (or let the parser do so) before use and
// release it with pfx_chain_free.
struct PfxChain {
    char name[PFX_NAME_LEN];
    int pass_count;  // 0 after any failure
    int uses_mask;
    int uses_depth;
    PfxPass passes[PFX_MAX_PASSES];
};

// Yields the text of one "shader" argument (malloc'ed, NUL-terminated) or
// null with a message of at most PFX_LOADER_MSG-1 characters in msg.
typedef char* (*PfxShaderLoader)(const char* arg, const char* base_dir, char* msg, size_t msg_size);

// Parses text into *chain (zero-filled first). 1 when the text is a valid
// preset; 0 with a message in msg otherwise, and then the chain holds no
// passes and no heap text. A null loader accepts built-in shaders only.
// base_dir goes to the loader unchanged.
int pfx_chain_parse(const char* text, const char* name, PfxShaderLoader loader, const char* base_dir,
                    PfxChain* chain, char* msg, size_t msg_size);

// Reads and parses a preset file; its shader files resolve in the preset's
// own folder, then in shaders_dir (see pfx_file_loader).
int pfx_chain_load_file(const char* path, PfxChain* chain, char* msg, size_t msg_size);

// Parses the built-in preset "bloom", "fxaa" or "fxaa_hq".
int pfx_chain_builtin(const char* preset, PfxChain* chain, char* msg, size_t msg_size);

// Frees every pass's shader text and empties the chain; null is ignored.
void pfx_chain_free(PfxChain* chain);

// Sets every uniform of that name in every pass: count values (count above
// 4 gives 4; below 1 changes nothing). Returns how many uniforms changed.
int pfx_chain_set_uniform(PfxChain* chain, const char* name, int count, const float* values);

// The built-in shader of that name, or null.
const char* pfx_builtin_shader(const char* name);

// The loaders. pfx_builtin_only takes "builtin:<name>" only;
// pfx_file_loader also takes file names relative to the preset's folder or
// the user shader folder: absolute names and ".." components are refused so
// a preset cannot reach files outside those two folders.
char* pfx_builtin_only(const char* arg, const char* base_dir, char* msg, size_t msg_size);
char* pfx_file_loader(const char* arg, const char* base_dir, char* msg, size_t msg_size);

// The file pfx_file_loader would read for a non-built-in argument: base_dir
// (or the current folder when empty) first, then shaders_dir when the file
// is not there. 1 with the path in out; 0 with a message when the name is
// refused or too long.
int pfx_shader_path(const char* arg, const char* base_dir, const char* shaders_dir, char* out, size_t out_size,
                    char* msg, size_t msg_size);

// The user shader folder: assets/shaders beside the executable.
const char* pfx_user_shader_dir();

// Reads a whole file (at most PFX_MAX_FILE bytes) into a malloc'ed,
// NUL-terminated block, or null with a message.
char* pfx_read_file(const char* path, char* msg, size_t msg_size);

// The built-in preset texts.
extern const char* const BLOOM_PFX;
extern const char* const FXAA_PFX;
extern const char* const FXAA_HQ_PFX;
