// The overlay form of the generator. A captured region is translated like
// game code, but running (and naming) its addresses in KSEG0, where the
// game ran it, and every transfer out of a function goes back to the
// dispatcher, so the module needs no symbol of another module.
#include "cg_overlay.h"

#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "cg_emit.h"
#include "cg_text.h"
#include "core/crc32.h"

namespace {

using nlohmann::json;

constexpr uint32_t kRamBytes = 0x800000u;
// A well-formed file reaches depth three (the array, a region object, an address list), so eight
// leaves room for extra keys without letting input drive the parser deep.
constexpr int kMaxDepth = 8;

// Takes only a JSON string of "0x" and exactly eight hex digits, which fill the 32 bits without
// overflow. `out` is written on success alone.
bool parse_address(const json& v, uint32_t& out)
{
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() != 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
    uint32_t r = 0;
    for (size_t i = 2; i < s.size(); ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        r = r << 4 | uint32_t(d);
    }
    out = r;
    return true;
}

// An empty array passes, a missing key does not. Addresses ahead of a malformed one stay in `out`,
// so a caller has to drop the list on failure.
bool address_list(const json& obj, const char* key, std::vector<uint32_t>& out)
{
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_array()) return false;
    for (const json& v : *it) {
        uint32_t a;
        if (!parse_address(v, a)) return false;
        out.push_back(a);
    }
    return true;
}

int b64_value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Works in groups of four characters. "QUI=" gives 16, 20, 8 and a padding 0, so w is 0x414200 and
// the bytes 0x41 0x42 come out; the single '=' suppresses the third. An empty string decodes to no
// bytes.
bool base64_decode(const std::string& s, std::vector<uint8_t>& out)
{
    if (s.size() % 4) return false;
    for (size_t i = 0; i < s.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i + k];
            // Padding counts only in the last two places of the last group. Once one '=' is seen
            // any other character fails, so "AB=C" is refused.
            if (c == '=' && i + 4 == s.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad || (v[k] = b64_value(c)) < 0) {
                return false;
            }
        }
        const uint32_t w = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        out.push_back(uint8_t(w >> 16));
        if (pad < 2) out.push_back(uint8_t(w >> 8));
        if (pad < 1) out.push_back(uint8_t(w));
    }
    return true;
}

// Nesting deeper than the format has is refused before the parser sees it.
bool depth_ok(const std::string& text)
{
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skipping the escaped character keeps \" from ending the string, after which brackets
            // inside text would be counted as nesting.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Needs guard <= bytes.size(), or the length would wrap; cg_captures_parse ensures it by requiring
// at least one word besides the guard.
uint32_t region_crc(const CgCaptureRegion& r)
{
    return crc32_compute(r.bytes.data(), r.bytes.size() - r.guard);
}

// Copied verbatim into every generated module, so its comments and macro become part of that
// source.
const char* k_exports = R"(
// The module contract: its ABI answer, the callback table it keeps and the
// flush of the cycles its code has counted but not yet charged.
#include "psx_overlay_abi.h"

#define PSX_OVERLAY_EXPORT extern "C" __attribute__((visibility("default")))

static const overlay_callback_table* s_overlay_table;

PSX_OVERLAY_EXPORT uint32_t overlay_abi(void) { return PSX_OVERLAY_ABI; }
PSX_OVERLAY_EXPORT void overlay_init(const overlay_callback_table* table) { s_overlay_table = table; }
PSX_OVERLAY_EXPORT void overlay_flush_cycles(void) { psx_cyc_batch_flush(); }
)";

} // namespace

bool cg_captures_parse(const std::string& text, std::vector<CgCaptureRegion>& out, std::string& error)
{
    out.clear();
    if (!depth_ok(text)) {
        error = "The capture file nests deeper than its format.";
        return false;
    }
    // With exceptions turned off a syntax error comes back as a discarded value, tested next.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
        error = "The capture file is not a JSON array.";
        return false;
    }
    for (const json& r : doc) {
        CgCaptureRegion region;
        if (!r.is_object()) {
            error = "A capture region is not an object.";
            return false;
        }
        const auto schema = r.find("schema");
        // A schema value that is not a string simply compares unequal and is refused here too.
        if (schema == r.end() || *schema != "kelvanite overlay capture v3") {
            error = "A capture region has no known schema.";
            return false;
        }
        const auto size = r.find("size");
        const auto guard = r.find("guard_bytes");
        const auto bytes = r.find("bytes_b64");
        // The contains test must come first: operator[] on a const json object has no defined
        // result for an absent key. The unsigned tests refuse negative and fractional numbers
        // before they are converted.
        if (!r.contains("load_addr") || !parse_address(r["load_addr"], region.load_addr) || size == r.end() ||
            !size->is_number_unsigned() || guard == r.end() || !guard->is_number_unsigned() ||
            bytes == r.end() || !bytes->is_string()) {
            error = "A capture region lacks its address, size, guard or bytes.";
            return false;
        }
        const uint64_t n = size->get<uint64_t>(), g = guard->get<uint64_t>();
        const uint32_t phys = region.load_addr & 0x1FFFFFFFu;
        // g is limited before it is used in g + 4. The extra 4 at the end of RAM leaves room for a
        // guard: phys 0x7FFFF8 with n = 12 and g = 4 ends at 0x800004 and passes.
        if ((region.load_addr & 0xE0000000u) != 0x80000000u || (phys & 3u) || g > 4 || n < g + 4 ||
            n > kRamBytes || phys + n > kRamBytes + 4 || (n - g) % 4) {
            error = "A capture region's address, size or guard is out of range.";
            return false;
        }
        // The declared size was range-checked, so equality carries those limits over to the
        // decoded bytes.
        if (!base64_decode(bytes->get_ref<const std::string&>(), region.bytes) || region.bytes.size() != n) {
            error = "A capture region's bytes do not decode to its size.";
            return false;
        }
        region.guard = uint32_t(g);
        if (!address_list(r, "executed_pcs", region.executed) || !address_list(r, "seeds", region.seeds)) {
            error = "A capture region's PC lists are missing or malformed.";
            return false;
        }
        out.push_back(std::move(region));
    }
    return true;
}

// Analysis runs on physical addresses: base and seeds both lose their segment bits (0x80012340
// becomes 0x00012340), and the guard is cut off so that it is never decoded as code.
CgProgram cg_overlay_analyse(const CgCaptureRegion& region)
{
    CgImage image;
    image.base = region.load_addr & 0x1FFFFFFFu;
    image.bytes.assign(region.bytes.begin(), region.bytes.end() - region.guard);
    std::vector<uint32_t> seeds;
    for (uint32_t s : region.seeds) {
        const uint32_t a = s & 0x1FFFFFFFu;
        if (image.contains(a)) seeds.push_back(a);
    }
    // The first seed inside the image serves as entry point, so the order in the file matters;
    // with none left, discovery starts at the first word.
    image.entry = seeds.empty() ? image.base : seeds.front();
    CgProgram p = cg_analyse(image, seeds);
    p.form.fn_prefix = "func_";
    p.form.key_add = 0x80000000u; // names carry the KSEG0 address
    p.form.run_or = 0x80000000u;
    p.form.overlay = true;
    return p;
}

std::string cg_emit_overlay_module(const CgProgram& p)
{
    std::string s = cg_emit_file_prelude(true);
    // Has to precede the functions, whose declarations use the PSX_OVERLAY_EXPORT macro defined in
    // it.
    s += k_exports;
    s += "\n";
    for (const CgFunction& f : p.functions) {
        const std::string body = cg_emit_function(p, f);
        // Declared ahead of the body because a C++ definition takes its C linkage and visibility
        // from an earlier declaration. Alias entries get exported names as well.
        s += "PSX_OVERLAY_EXPORT void " + cg_function_name(p, f.entry) + "(CPUState* ctx);\n";
        for (uint32_t a : f.aliases) s += "PSX_OVERLAY_EXPORT void " + cg_function_name(p, a) + "(CPUState* ctx);\n";
        s += body;
    }
    return s;
}

std::string cg_overlay_manifest(const CgProgram& p)
{
    std::string s = "# kelvanite overlay provenance hosted-v1\n";
    for (const CgFunction& f : p.functions) {
        // Keeps the pointer and length below inside the image bytes; a function failing this gets
        // no lines.
        if (f.end <= f.entry || !p.image.contains(f.entry) || f.end > p.image.end()) continue;
        // The image starts at its base, so with base 0x10000 a function from 0x10040 to 0x10080 is
        // hashed as 64 bytes from offset 64.
        const uint32_t crc = crc32_compute(p.image.bytes.data() + (f.entry - p.image.base), f.end - f.entry);
        s += "F " + cg_hex8(f.entry | 0x80000000u) + " " + cg_hex8(crc) + "\n";
        s += "R " + cg_hex8(f.entry | 0x80000000u) + " " + cg_hex8(f.end - f.entry) + "\n";
    }
    return s;
}

std::string cg_overlay_module_stem(const CgCaptureRegion& region)
{
    return cg_hex8(region.load_addr & 0x1FFFFFFFu).insert(8, "_") + cg_hex8(region_crc(region));
}
