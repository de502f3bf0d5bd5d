// The "pfx 1" preset parser and its file and built-in front ends. The
// parser stops at the first error with one message; a failed chain keeps
// no passes and no heap text.
#include "gpu/post_preset.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <cmath>
#include <string>

#include "platform/psx_paths.h"

namespace {

// Token field sizes (characters, without the NUL).
constexpr size_t kWordLen = 31;
// Enough for the longest keyword value, "rgba16f"; a longer word is cut and then matches none of
// them.
constexpr size_t kKeywordLen = 15;
constexpr size_t kShaderArgLen = 511;
// pfx_shader_path refuses a longer path and does not cut it, since a cut path could name another
// file.
constexpr size_t kPathLen = 1023;

// A carriage return is not a blank but ends a token, so lines ending in CR LF parse like those
// ending in LF.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A # also ends a token in mid-word, so "0.5#half" reads as 0.5 and a comment.
bool ends_token(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#'; }

// One line of the text, read token by token.
struct Cursor {
    // Stops on the character that ended the token and never passes a line end, so asking again at
    // the end of a line keeps giving "".
    const char* p;
    // The next token cut to cap-1 characters (the rest is skipped); "" when
    // the line has no more tokens.
    const char* next(char* out, size_t cap)
    {
        while (is_blank(*p)) p++;
        size_t n = 0;
        while (!ends_token(*p)) {
            // Leaves room for the NUL, so cap must be at least 1.
            if (n + 1 < cap) out[n++] = *p;
            p++;
        }
        out[n] = '\0';
        return out;
    }
};

template <size_t N>
void copy_name(char (&dst)[N], const char* src)
{
    // A longer source is cut to fit, and the result is terminated either way.
    snprintf(dst, N, "%s", src);
}

// A decimal number: no hex, no infinities. "+" is taken as the sign C
// readers allow.
bool read_float(const char* s, float* out, const char** end)
{
    const char* b = s;
    // std::from_chars takes no leading plus. One is skipped, but "+-1" and "++1" are left whole
    // and fail.
    if (*b == '+' && b[1] != '-' && b[1] != '+') b++;
    const char* e = b + strlen(b);
    float v = 0;
    // Independent of the locale, so the decimal sign is a point everywhere. "0x10" stops after the
    // 0, and the callers that check *end refuse the rest.
    const auto r = std::from_chars(b, e, v, std::chars_format::general);
    // "1e99" fails as out of range, and "inf" and "nan" parse but are not finite. out is written
    // only on success.
    if (r.ec != std::errc() || r.ptr == b || !std::isfinite(v)) return false;
    *out = v;
    *end = r.ptr;
    return true;
}

// run takes the text line by line and hands each line's Cursor to the method for its directive.
// Every method returns 1, or 0 after writing the message, and the first 0 ends the parse.
struct Parser {
    // Must be zeroed beforehand, as pfx_chain_parse does; the parser only adds to it.
    PfxChain* chain;
    PfxShaderLoader loader;
    const char* base_dir;
    char* msg;
    size_t msg_size;
    int line = 0;

    // Returns 0 so that callers can report and fail in one statement. The attribute counts the
    // hidden this as argument 1, hence 2 and 3.
    int fail_line(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[200];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(text, sizeof text, fmt, ap);
        va_end(ap);
        if (msg && msg_size) snprintf(msg, msg_size, "line %d: %s", line, text);
        return 0;
    }
    // For errors found after the last line, where a line number would point nowhere useful. fmt
    // must hold exactly one %s.
    int fail_plain(const char* fmt, const char* arg)
    {
        char text[200];
        snprintf(text, sizeof text, fmt, arg);
        if (msg && msg_size) snprintf(msg, msg_size, "%s", text);
        return 0;
    }

    int pass_line(Cursor& c);
    int directive(const char* word, Cursor& c, PfxPass& pass);
    int input_line(Cursor& c, PfxPass& pass);
    int uniform_line(Cursor& c, PfxPass& pass);
    int run(const char* text);
};

int Parser::pass_line(Cursor& c)
{
    if (chain->pass_count >= PFX_MAX_PASSES) return fail_line("more than %d passes", PFX_MAX_PASSES);
    char name[kWordLen + 1];
    if (!*c.next(name, sizeof name)) return fail_line("pass needs a name");
    // Inputs refer to passes by name, so a repeated name would be ambiguous.
    for (int i = 0; i < chain->pass_count; i++)
        if (strcmp(chain->passes[i].name, name) == 0) return fail_line("duplicate pass '%s'", name);
    PfxPass& p = chain->passes[chain->pass_count++];
    // Zero also selects the first word of each two-word directive, such as rgba8 and linear, and
    // marks the shader as missing. Only the scale needs another default.
    memset(&p, 0, sizeof p);
    copy_name(p.name, name);
    p.scale = 1.0f;
    return 1;
}

int Parser::input_line(Cursor& c, PfxPass& pass)
{
    char sampler[kWordLen + 1], src[kWordLen + 1];
    c.next(sampler, sizeof sampler);
    c.next(src, sizeof src);
    if (!*sampler || !*src) return fail_line("input <sampler> <source>");
    if (pass.input_count >= PFX_MAX_INPUTS) return fail_line("more than %d inputs", PFX_MAX_INPUTS);
    // The pass being filled is the last one, so its index is also the number of earlier passes.
    const int self = chain->pass_count - 1;
    int code;
    // The reserved words are tested before pass names, so they win over a pass of the same name.
    if (strcmp(src, "source") == 0) {
        code = PFX_SRC_SOURCE;
    } else if (strcmp(src, "mask") == 0) {
        code = PFX_SRC_MASK;
        // Recorded for the chain as a whole, whichever pass reads the mask.
        chain->uses_mask = 1;
    } else if (strcmp(src, "source_down") == 0) {
        code = PFX_SRC_SOURCE_DOWN;
    } else if (strcmp(src, "depth") == 0) {
        code = PFX_SRC_DEPTH;
        chain->uses_depth = 1;
    } else if (strcmp(src, "history") == 0) {
        code = PFX_SRC_HISTORY;
    } else if (strcmp(src, "previous") == 0) {
        if (self == 0) return fail_line("the first pass has no previous");
        // Stored as a plain index, so "previous" in the third pass becomes 1, the same as naming
        // the second pass.
        code = self - 1;
    } else {
        code = -100;
        // Only earlier passes are searched, so a pass can never read itself or one that has yet to
        // run.
        for (int i = 0; i < self; i++)
            if (strcmp(chain->passes[i].name, src) == 0) code = i;
        if (code == -100)
            return fail_line("unknown input '%s' (source, mask, depth, history, previous or an earlier pass)", src);
    }
    // The slot is taken only after every check has passed.
    PfxInput& in = pass.inputs[pass.input_count++];
    copy_name(in.sampler, sampler);
    in.source = code;
    return 1;
}

int Parser::uniform_line(Cursor& c, PfxPass& pass)
{
    if (pass.uniform_count >= PFX_MAX_UNIFORMS) return fail_line("more than %d uniforms", PFX_MAX_UNIFORMS);
    char name[kWordLen + 1];
    if (!*c.next(name, sizeof name)) return fail_line("uniform needs a name");
    // Components the line does not give stay 0.
    float v[4] = {0, 0, 0, 0};
    int n = 0;
    char tok[kWordLen + 1];
    while (n < 4 && *c.next(tok, sizeof tok)) {
        const char* end = nullptr;
        // The number must fill the whole token: "1.0x" parses as 1 but leaves the x, and is
        // refused.
        if (!read_float(tok, &v[n], &end) || *end) return fail_line("bad number '%s'", tok);
        n++;
    }
    if (n == 0) return fail_line("uniform '%s' needs 1..4 values", name);
    PfxUniform& u = pass.uniforms[pass.uniform_count++];
    copy_name(u.name, name);
    u.count = n;
    memcpy(u.values, v, sizeof v);
    return 1;
}

int Parser::directive(const char* word, Cursor& c, PfxPass& pass)
{
    if (strcmp(word, "shader") == 0) {
        char arg[kShaderArgLen + 1];
        if (!*c.next(arg, sizeof arg)) return fail_line("shader needs an argument");
        free(pass.shader);  // a later "shader" line replaces the earlier text
        // Cleared before the loader runs, so that a failed load does not leave a freed pointer for
        // drop_passes to free again.
        pass.shader = nullptr;
        char lmsg[PFX_LOADER_MSG];
        lmsg[0] = '\0';
        // Without a loader only built-in shaders are allowed. The returned text belongs to the
        // pass and is released with free, so a loader must allocate it with malloc.
        pass.shader = (loader ? loader : pfx_builtin_only)(arg, base_dir, lmsg, sizeof lmsg);
        if (!pass.shader) return fail_line("%s", lmsg);
        return 1;
    }
    if (strcmp(word, "input") == 0) return input_line(c, pass);
    if (strcmp(word, "uniform") == 0) return uniform_line(c, pass);
    if (strcmp(word, "scale") == 0) {
        char tok[kWordLen + 1];
        c.next(tok, sizeof tok);
        float v = 0;
        const char* end = nullptr;
        // A missing number fails in read_float; 0 is refused and 4 accepted.
        if (!read_float(tok, &v, &end) || !(v > 0.0f && v <= 4.0f)) return fail_line("scale must be in (0, 4]");
        pass.scale = v;
        return 1;
    }
    // The two-word directives: the first word is 0, the second 1.
    static const struct {
        const char* directive;
        // The position is the value stored: "format rgba16f" writes 1. The order must agree with
        // constants such as PFX_BLEND_SCREEN.
        const char* words[2];
        // Pointer to the member that receives the value, which lets one loop serve all the rows.
        int PfxPass::*field;
        const char* bad;
    } kKeywords[] = {
        {"format", {"rgba8", "rgba16f"}, &PfxPass::format, "format must be rgba8 or rgba16f"},
        {"filter", {"linear", "nearest"}, &PfxPass::filter, "filter must be linear or nearest"},
        {"blend", {"replace", "screen"}, &PfxPass::blend, "blend must be replace or screen"},
        {"generated", {"run", "reuse"}, &PfxPass::generated, "generated must be reuse or run"},
    };
    for (const auto& k : kKeywords) {
        if (strcmp(word, k.directive) != 0) continue;
        char val[kKeywordLen + 1];
        c.next(val, sizeof val);
        for (int i = 0; i < 2; i++)
            if (strcmp(val, k.words[i]) == 0) {
                pass.*k.field = i;
                return 1;
            }
        return fail_line("%s", k.bad);
    }
    return fail_line("unknown directive '%s'", word);
}

int Parser::run(const char* text)
{
    bool header = false;
    const char* p = text ? text : "";
    while (*p) {
        line++;
        Cursor c{p};
        char word[kWordLen + 1];
        c.next(word, sizeof word);
        int ok = 1;
        if (!*word) {
            // blank, comment or CR-only line
        } else if (!header) {
            char ver[kKeywordLen + 1];
            // The first line with a token must be the header; blank and comment lines may come
            // before it.
            if (strcmp(word, "pfx") != 0 || strcmp(c.next(ver, sizeof ver), "1") != 0)
                return fail_line("expected 'pfx 1' first");
            header = true;
        } else if (strcmp(word, "pass") == 0) {
            ok = pass_line(c);
        } else if (chain->pass_count == 0) {
            ok = fail_line("'%s' outside a pass", word);
        } else {
            // Directives go to the pass opened last, so their place in the text decides which pass
            // they belong to.
            ok = directive(word, c, chain->passes[chain->pass_count - 1]);
        }
        if (!ok) return 0;
        while (*p && *p != '\n') p++;
        if (*p == '\n') p++;
    }
    // Also reached by a text of nothing but blank lines and comments.
    if (!header) return fail_line("empty preset");
    if (chain->pass_count == 0) return fail_line("no passes");
    // Checked at the end, since the shader line may stand anywhere within its pass.
    for (int i = 0; i < chain->pass_count; i++)
        if (!chain->passes[i].shader) return fail_plain("pass '%s' has no shader", chain->passes[i].name);
    PfxPass& last = chain->passes[chain->pass_count - 1];
    // The last pass runs at full size and on every frame, whatever its lines said: "scale 0.25" in
    // a one-pass preset is overwritten here.
    last.scale = 1.0f;
    last.generated = PFX_GENERATED_RUN;
    for (int i = 0; i + 1 < chain->pass_count; i++)
        if (chain->passes[i].blend == PFX_BLEND_SCREEN)
            return fail_plain("pass '%s': only the last pass may blend", chain->passes[i].name);
    return 1;
}

// Leaves null pointers and a count of 0, so a second call finds nothing to free.
void drop_passes(PfxChain* chain)
{
    for (int i = 0; i < chain->pass_count && i < PFX_MAX_PASSES; i++) {
        free(chain->passes[i].shader);
        chain->passes[i].shader = nullptr;
    }
    chain->pass_count = 0;
}

char* heap_copy(const char* s)
{
    const size_t n = strlen(s) + 1;
    char* t = static_cast<char*>(malloc(n));
    if (t) memcpy(t, s, n);
    return t;
}

bool is_sep(char c) { return c == '/' || c == '\\'; }

// A shader name may not leave the folder it is looked up in.
bool name_stays_inside(const char* arg)
{
    // A leading separator would make the path absolute.
    if (is_sep(arg[0])) return false;
    // Setting bit 0x20 folds upper case to lower, so "C:" and "c:" are both caught.
    if (((arg[0] | 0x20) >= 'a' && (arg[0] | 0x20) <= 'z') && arg[1] == ':') return false;  // drive
    const char* s = arg;
    while (*s) {
        const char* e = s;
        while (*e && !is_sep(*e)) e++;
        // Only a component that is exactly two dots is refused: "a/../b" fails, "a..b" passes.
        if (e - s == 2 && s[0] == '.' && s[1] == '.') return false;
        s = *e ? e + 1 : e;
    }
    return true;
}

bool file_exists(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

}  // namespace

// Overwrites the chain without freeing it, so one that already holds passes must go through
// pfx_chain_free first. On failure the name stays but the passes are gone; on success the caller
// owns the shader texts until pfx_chain_free.
int pfx_chain_parse(const char* text, const char* name, PfxShaderLoader loader, const char* base_dir,
                    PfxChain* chain, char* msg, size_t msg_size)
{
    if (msg && msg_size) msg[0] = '\0';
    if (!chain) return 0;
    memset(chain, 0, sizeof *chain);
    copy_name(chain->name, name ? name : "");
    Parser ps{chain, loader, base_dir, msg, msg_size};
    if (ps.run(text)) return 1;
    drop_passes(chain);
    return 0;
}

void pfx_chain_free(PfxChain* chain)
{
    if (chain) drop_passes(chain);
}

// Sets the uniform in each pass that declares it and returns how many were changed; 0 can also
// mean that no pass has that name.
int pfx_chain_set_uniform(PfxChain* chain, const char* name, int count, const float* values)
{
    // a uniform without values has no GLSL type: such a call changes nothing
    if (!chain || !name || count < 1 || !values) return 0;
    // Extra values are ignored, which keeps the copy below within the four slots.
    if (count > 4) count = 4;
    int changed = 0;
    for (int i = 0; i < chain->pass_count && i < PFX_MAX_PASSES; i++) {
        PfxPass& p = chain->passes[i];
        for (int j = 0; j < p.uniform_count && j < PFX_MAX_UNIFORMS; j++) {
            PfxUniform& u = p.uniforms[j];
            if (strcmp(u.name, name) != 0) continue;
            u.count = count;
            memset(u.values, 0, sizeof u.values);  // values beyond the count stay 0
            memcpy(u.values, values, sizeof(float) * count);
            changed++;
        }
    }
    return changed;
}

// Returns the file as NUL-terminated heap text the caller frees, or null with a message.
char* pfx_read_file(const char* path, char* msg, size_t msg_size)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        snprintf(msg, msg_size, "cannot open '%s'", path);
        return nullptr;
    }
    long len = -1;
    // len stays -1 when the seek fails, so a failed seek and a failed ftell share the error below.
    if (fseek(f, 0, SEEK_END) == 0) len = ftell(f);
    if (len < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        snprintf(msg, msg_size, "cannot open '%s'", path);
        return nullptr;
    }
    // Checked before the allocation, so a huge file costs no memory.
    if (len > PFX_MAX_FILE) {
        fclose(f);
        snprintf(msg, msg_size, "'%s' too large", path);
        return nullptr;
    }
    char* buf = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
    if (!buf) {
        fclose(f);
        snprintf(msg, msg_size, "out of memory");
        return nullptr;
    }
    const size_t got = fread(buf, 1, static_cast<size_t>(len), f);
    // Terminated after the bytes actually read, so a short read yields a shorter text and no stray
    // bytes.
    buf[got] = '\0';
    fclose(f);
    return buf;
}

// Takes the folder argument only to fit PfxShaderLoader; built-in names need none.
char* pfx_builtin_only(const char* arg, const char*, char* msg, size_t msg_size)
{
    static const char kPrefix[] = "builtin:";
    if (strncmp(arg, kPrefix, sizeof kPrefix - 1) != 0) {
        snprintf(msg, msg_size, "built-in presets take built-in shaders only: '%s'", arg);
        return nullptr;
    }
    const char* text = pfx_builtin_shader(arg + sizeof kPrefix - 1);
    if (!text) {
        snprintf(msg, msg_size, "unknown built-in shader '%s'", arg + sizeof kPrefix - 1);
        return nullptr;
    }
    // The parser frees shader texts, so the constant string must be copied to the heap.
    char* copy = heap_copy(text);
    if (!copy) snprintf(msg, msg_size, "out of memory");
    return copy;
}

// Built on the first call and kept, so the pointer stays valid. It is "" when the program's folder
// is unknown, and pfx_shader_path then skips this place.
const char* pfx_user_shader_dir()
{
    static const std::string dir = psx_exe_dir().empty() ? std::string() : psx_exe_dir() + "/assets/shaders";
    return dir.c_str();
}

// Looks in the preset's folder first, then in shaders_dir. If neither has the file, the path in
// the preset's folder is returned, still with 1, and the later read reports it as missing.
int pfx_shader_path(const char* arg, const char* base_dir, const char* shaders_dir, char* out, size_t out_size,
                    char* msg, size_t msg_size)
{
    if (!name_stays_inside(arg)) {
        snprintf(msg, msg_size, "shader '%s' must be inside the preset's folder or assets/shaders", arg);
        return 0;
    }
    const std::string base = base_dir ? base_dir : "";
    const std::string here = base.empty() ? std::string(arg) : base + "/" + arg;
    std::string chosen = here;
    if (!file_exists(here) && shaders_dir && *shaders_dir) {
        const std::string user = std::string(shaders_dir) + "/" + arg;
        if (file_exists(user)) chosen = user;
    }
    // The second test counts the NUL, which the copy below includes.
    if (chosen.size() > kPathLen || chosen.size() + 1 > out_size) {
        snprintf(msg, msg_size, "shader path too long: '%s'", arg);
        return 0;
    }
    memcpy(out, chosen.c_str(), chosen.size() + 1);
    return 1;
}

// Built-in names skip the file search, so a preset on disk may mix built-in shaders with its own.
char* pfx_file_loader(const char* arg, const char* base_dir, char* msg, size_t msg_size)
{
    if (strncmp(arg, "builtin:", 8) == 0) return pfx_builtin_only(arg, base_dir, msg, msg_size);
    char path[kPathLen + 1];
    if (!pfx_shader_path(arg, base_dir, pfx_user_shader_dir(), path, sizeof path, msg, msg_size)) return nullptr;
    return pfx_read_file(path, msg, msg_size);
}

int pfx_chain_load_file(const char* path, PfxChain* chain, char* msg, size_t msg_size)
{
    if (msg && msg_size) msg[0] = '\0';
    if (!chain) return 0;
    // Cleared before the file is read, so a preset that cannot be opened still leaves an empty
    // chain.
    memset(chain, 0, sizeof *chain);
    if (!path) path = "";
    char* text = pfx_read_file(path, msg, msg_size);
    if (!text) return 0;
    // The folder of the preset: cut before the last separator of either kind.
    const char* cut = nullptr;
    // Keeps the last separator seen: "fx/a.pfx" gives the folder "fx", and a bare "a.pfx" gives
    // "".
    for (const char* s = path; *s; s++)
        if (is_sep(*s)) cut = s;
    std::string base;
    if (cut) base.assign(path, cut == path ? 1 : static_cast<size_t>(cut - path));  // "/x.pfx" lives in "/"
    const int ok = pfx_chain_parse(text, path, pfx_file_loader, base.c_str(), chain, msg, msg_size);
    // The chain holds copies of names, values and shaders and nothing that points into this text.
    free(text);
    return ok;
}

// Uses the same parser as files do, but with a loader that accepts built-in shaders only. An
// unknown or null preset name clears the chain.
int pfx_chain_builtin(const char* preset, PfxChain* chain, char* msg, size_t msg_size)
{
    const char* text = nullptr;
    if (preset && strcmp(preset, "bloom") == 0) text = BLOOM_PFX;
    else if (preset && strcmp(preset, "fxaa") == 0) text = FXAA_PFX;
    else if (preset && strcmp(preset, "fxaa_hq") == 0) text = FXAA_HQ_PFX;
    if (!text) {
        if (chain) memset(chain, 0, sizeof *chain);
        if (msg && msg_size) snprintf(msg, msg_size, "unknown preset '%s'", preset ? preset : "");
        return 0;
    }
    return pfx_chain_parse(text, preset, pfx_builtin_only, "", chain, msg, msg_size);
}
