// The cartridge media check.
#include "launcher/launcher_cart_check.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/crc32.h"
#include "core/psx_sha1.h"
#include "core/psx_sha256.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_values.h"

namespace {

using launcher_values::put;

bool has(const char* s) { return s && *s; }

bool same_ci(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

void hex(const uint8_t* d, size_t n, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[d[i] >> 4];
        out[2 * i + 1] = kDigits[d[i] & 15];
    }
    out[2 * n] = 0;
}

void appendf(char* buf, size_t size, const char* format, ...)
{
    const size_t used = strlen(buf);
    if (used + 2 > size) return;
    va_list args;
    va_start(args, format);
    vsnprintf(buf + used, size - used, format, args);
    va_end(args);
}

const LauncherRomVariant* rows(const LauncherModel* m) { return static_cast<const LauncherRomVariant*>(m->rom_variants); }

bool host_fingerprints(const LauncherModel* m) { return m->rom_crc32_known || m->rom_sha256_count || m->rom_sha1_count; }

bool row_matches(const LauncherModel* m, const LauncherRomVariant& r)
{
    if (!has(r.sha256) && !has(r.sha1) && !has(r.crc32)) return false;
    return (!has(r.sha256) || same_ci(r.sha256, m->media_sha256)) && (!has(r.sha1) || same_ci(r.sha1, m->media_sha1)) &&
           (!has(r.crc32) || same_ci(r.crc32, m->media_crc32));
}

const char* archive_name(const uint8_t* d, size_t n)
{
    if (n >= 2 && d[0] == 0x1F && d[1] == 0x8B) return "gzip";
    if (n >= 4 && d[0] == 'P' && d[1] == 'K' &&
        ((d[2] == 3 && d[3] == 4) || (d[2] == 5 && d[3] == 6) || (d[2] == 7 && d[3] == 8)))
        return "ZIP";
    static const uint8_t k7z[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
    if (n >= 6 && memcmp(d, k7z, 6) == 0) return "7-Zip";
    if (n >= 6 && memcmp(d, "Rar!\x1A\x07", 6) == 0) return "RAR";
    return nullptr;
}

} // namespace

void lm_rom_requirement(const LauncherModel* m, char* out, size_t size)
{
    out[0] = 0;
    bool first = true;
    for (int i = 0; rows(m) && i < m->rom_variant_count; ++i) {
        const LauncherRomVariant& r = rows(m)[i];
        if (!r.accepted) continue;
        appendf(out, size, "%s%s", first ? "" : " or ", r.label ? r.label : "the supported ROM");
        if (has(r.sha256))
            appendf(out, size, " (SHA-256 %s)", r.sha256);
        else if (has(r.sha1))
            appendf(out, size, " (SHA-1 %s)", r.sha1);
        else if (has(r.crc32))
            appendf(out, size, " (CRC32 %s)", r.crc32);
        first = false;
    }
    if (!first) return;
    if (m->rom_sha256_count && m->rom_sha256) {
        char digest[65];
        hex(m->rom_sha256, 32, digest);
        snprintf(out, size, "the ROM it was built from (SHA-256 %s)", digest);
    } else if (m->rom_sha1_count && m->rom_sha1 && m->rom_sha1[0]) {
        snprintf(out, size, "the ROM it was built from (SHA-1 %s)", m->rom_sha1[0]);
    } else if (m->rom_crc32_known) {
        snprintf(out, size, "the ROM it was built from (CRC32 %08X)", m->rom_crc32);
    }
}

void lm_check_cartridge(LauncherModel* m, const uint8_t* data, size_t size)
{
    size_t skip = 0;
    if (size > 16 && memcmp(data, "NES\x1A", 4) == 0)
        skip = 16;
    else if (size % 1024 == 512)
        skip = 512;
    const uint8_t* p = data + skip;
    const size_t n = size - skip;
    const uint32_t crc = crc32_compute(p, n);
    snprintf(m->media_crc32, sizeof m->media_crc32, "%08X", crc);
    uint8_t d256[32], d1[20];
    psx_sha256_compute(p, n, d256);
    hex(d256, 32, m->media_sha256);
    deduzoui_sha1_compute(p, n, d1);
    deduzoui_sha1_hex(d1, m->media_sha1);

    m->media_crc_match = m->rom_crc32_known && crc == m->rom_crc32;
    for (uint64_t i = 0; m->rom_sha256 && i < m->rom_sha256_count; ++i)
        if (memcmp(m->rom_sha256 + 32 * i, d256, 32) == 0) m->media_sha256_match = 1;
    for (uint64_t i = 0; m->rom_sha1 && i < m->rom_sha1_count; ++i)
        if (has(m->rom_sha1[i]) && same_ci(m->rom_sha1[i], m->media_sha1)) m->media_sha1_match = 1;

    const LauncherRomVariant* chosen = nullptr;
    for (int i = 0; rows(m) && i < m->rom_variant_count; ++i) {
        const LauncherRomVariant& r = rows(m)[i];
        if (row_matches(m, r) && (!chosen || (r.accepted && !chosen->accepted))) chosen = &r;
    }
    if (chosen && chosen->label) put(m->media_identified_as, chosen->label);

    const bool fingerprints = host_fingerprints(m);
    const bool all_match = fingerprints && (!m->rom_crc32_known || m->media_crc_match) &&
                           (!m->rom_sha256_count || m->media_sha256_match) && (!m->rom_sha1_count || m->media_sha1_match);
    const char* archive = nullptr;
    if (all_match)
        m->media_verdict = 1;
    else if (chosen)
        m->media_verdict = chosen->accepted ? 1 : (launcher_model_rom_has_fingerprint(m) ? 3 : 2);
    else if ((archive = archive_name(data, size)))
        m->media_verdict = 5;
    else
        m->media_verdict = launcher_model_rom_has_fingerprint(m) ? 4 : 2;

    const char* title = has(m->title) ? m->title : "This game";
    const char* word = has(m->media_word) ? m->media_word : "ROM";
    char need[640];
    lm_rom_requirement(m, need, sizeof need);
    m->media_note[0] = 0;
    if (m->media_verdict == 3) {
        appendf(m->media_note, sizeof m->media_note, "This is %s. %s needs %s.",
                chosen->label ? chosen->label : "a different ROM", title, need);
        if (has(chosen->note)) appendf(m->media_note, sizeof m->media_note, " %s", chosen->note);
    } else if (m->media_verdict == 4) {
        char described[256] = {};
        if (m->rom_describe && m->rom_describe(m->rom_describe_context, p, n, described, sizeof described) &&
            described[0])
            appendf(m->media_note, sizeof m->media_note, "This file matches no known dump. %s %s needs %s.", described,
                    title, need);
        else
            appendf(m->media_note, sizeof m->media_note,
                    "This file matches no known dump: it may be another revision or region, a hack, a translation "
                    "or a bad dump. %s needs %s.",
                    title, need);
    } else if (m->media_verdict == 5) {
        appendf(m->media_note, sizeof m->media_note,
                "This is a %s archive, not a %s. Extract it first, then select the %s file that was inside.", archive,
                word, word);
    }
    if ((m->media_verdict == 3 || m->media_verdict == 4) && has(m->rom_mismatch_note))
        appendf(m->media_note, sizeof m->media_note, " %s", m->rom_mismatch_note);
}

int launcher_model_rom_report(const LauncherModel* m, char* buf, size_t size)
{
    if (!buf || !size) return 0;
    buf[0] = 0;
    if (!m) return 0;
    char headline[64];
    launcher_model_rom_headline(m, headline, sizeof headline);
    appendf(buf, size, "%s: %s\n", m->title ? m->title : "", headline);
    appendf(buf, size, "File: %s\n", m->media_loaded ? m->media_path : "(none)");
    if (m->media_sha256[0])
        appendf(buf, size, "SHA-256: %s\nSHA-1: %s\nCRC32: %s\n", m->media_sha256, m->media_sha1, m->media_crc32);
    if (m->media_identified_as[0]) appendf(buf, size, "Identified as: %s\n", m->media_identified_as);
    char need[640];
    lm_rom_requirement(m, need, sizeof need);
    if (need[0]) appendf(buf, size, "Required: %s\n", need);
    if (m->media_note[0]) appendf(buf, size, "%s\n", m->media_note);
    return int(strlen(buf));
}
