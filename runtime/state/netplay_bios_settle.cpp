// BIOS settlement of a netplay match and its texts.
#include "state/netplay_bios_settle.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Chooses the BIOS for a match from the players' offers and turns CRCs and refusals into text. The
// settlement first looks for one dump common to all players, then falls back to OpenBIOS, and
// otherwise refuses, leaving the indices of the players behind the refusal. The refusal text looks
// those indices up again, so it needs the same offers array and count that were settled.
// Throughout, a CRC of 0 stands for no dump.
struct KnownBios {
    const char* name;
    uint32_t crc;
};
const KnownBios kKnown[] = {
    {"SCPH-1001", 0x37157331u},
    {"SCPH-5500", 0xFF3EEB8Cu},
    {"SCPH-5501", 0x8D8CB7E4u},
    {"SCPH-5552", 0xD786F0B9u},
};

void put_text(char* buffer, size_t size, const char* text)
{
    if (buffer && size)
        snprintf(buffer, size, "%s", text);
}

} // namespace

extern "C" {

void netplay_bios_settle(NetplayBiosSettlement* out, const NetplayBiosOffer* offers, int count)
{
    if (!out)
        return;
    *out = NetplayBiosSettlement{NETPLAY_BIOS_OPENBIOS, 0, -1, -1};
    // With no offers the result stays at the OpenBIOS default written above.
    if (!offers || count < 1)
        return;
    bool consistent = true, all_openbios = true, older = false, fresh_dump_preferred = false;
    int reference = -1;
    for (int i = 0; i < count; ++i) {
        const NetplayBiosOffer& o = offers[i];
        if (o.present && !o.has_openbios)
            all_openbios = false;
        // After the first conflict the loop runs on only to finish all_openbios, which has to take
        // in the later offers too.
        if (!consistent)
            continue;
        if (o.present && o.older_client)
            older = true;
        if (o.present && !o.older_client && o.prefers_dump && o.has_dump)
            fresh_dump_preferred = true;
        if (!o.present || !o.has_dump || o.dump_crc == 0) {
            consistent = false;
            // second stays -1 here, which later selects the general refusal text instead of the
            // one naming two images.
            out->first = i;
            continue;
        }
        if (reference < 0) {
            reference = i;
        } else if (o.dump_crc != offers[reference].dump_crc) {
            consistent = false;
            // With dump CRCs A, A, B this gives first 0 and second 2.
            out->first = reference;
            out->second = i;
        }
    }
    if (consistent) {
        // Even with a common dump, an older client moves the match to OpenBIOS, provided no newer
        // client prefers its dump and everyone has OpenBIOS.
        if (older && !fresh_dump_preferred && all_openbios)
            return;
        out->outcome = NETPLAY_BIOS_DUMP;
        // CRCs from 0x80000000 up, such as 0xFF3EEB8C, turn negative in this int; cast back to
        // uint32_t before formatting or comparing.
        out->crc = (int)offers[reference].dump_crc;
        out->first = out->second = -1;
        return;
    }
    // Rewrites the whole result, since the scan may have left player indices in it.
    if (all_openbios) {
        *out = NetplayBiosSettlement{NETPLAY_BIOS_OPENBIOS, 0, -1, -1};
        return;
    }
    out->outcome = NETPLAY_BIOS_REFUSED;
}

void netplay_bios_describe_refusal(const NetplayBiosSettlement* r, const NetplayBiosOffer* offers, int count,
                                   char* buffer, size_t size)
{
    if (!buffer || !size)
        return;
    buffer[0] = 0;
    if (!r || r->outcome != NETPLAY_BIOS_REFUSED)
        return;
    if (offers && r->first >= 0 && r->first < count && r->second >= 0 && r->second < count) {
        char a[32], b[32];
        netplay_bios_describe_crc(offers[r->first].dump_crc, a, sizeof a);
        netplay_bios_describe_crc(offers[r->second].dump_crc, b, sizeof b);
        snprintf(buffer, size,
                 "Players use different BIOS images (%s and %s), and not everyone has OpenBIOS. Use the same BIOS "
                 "dump.",
                 a, b);
        return;
    }
    put_text(buffer, size,
             "A player has no usable BIOS dump for this game (or an older build), and not everyone has OpenBIOS.");
}

void netplay_bios_describe_crc(uint32_t crc, char* buffer, size_t size)
{
    for (const KnownBios& k : kKnown)
        if (k.crc == crc) {
            put_text(buffer, size, k.name);
            return;
        }
    if (buffer && size)
        snprintf(buffer, size, "BIOS %08x", crc);
}

void netplay_bios_format_crc(uint32_t crc, char* buffer, size_t size)
{
    if (!buffer || !size)
        return;
    if (crc == 0)
        buffer[0] = 0;
    else
        snprintf(buffer, size, "%08x", crc);
}

uint32_t netplay_bios_parse_crc(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    char digits[9] = {};
    for (int i = 0; i < 8; ++i) {
        // The terminating zero is no hex digit, so a short text returns here before anything past
        // its end is read.
        if (!isxdigit((unsigned char)text[i]))
            return 0;
        digits[i] = text[i];
    }
    const uint32_t v = (uint32_t)strtoul(digits, nullptr, 16);
    for (const char* p = text + 8; *p; ++p)
        if (*p != '\t' && *p != '\n' && *p != '\r' && *p != ' ')
            return 0;
    return v;
}

const char* netplay_bios_token(int kind)
{
    return kind == 0 ? "openbios" : kind == 1 ? "scph1001" : "";
}

} // extern "C"
