/* Which BIOS a netplay match uses: every player offers what it has (the
   OpenBIOS, a retail dump by CRC-32), and the match settles on the OpenBIOS
   for everyone, the one dump everyone has, or refuses with a text naming
   the images. Also the CRC texts and the save-slot folder tokens. Plain C. */
#ifndef PSX_NETPLAY_BIOS_SETTLE_H
#define PSX_NETPLAY_BIOS_SETTLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NetplayBiosOffer {
    uint32_t present;
    uint32_t has_openbios;
    uint32_t has_dump;
    uint32_t older_client;
    uint32_t dump_crc;
    uint32_t prefers_dump;
} NetplayBiosOffer;

enum { NETPLAY_BIOS_OPENBIOS = 0, NETPLAY_BIOS_DUMP = 1, NETPLAY_BIOS_REFUSED = 2 };

typedef struct NetplayBiosSettlement {
    int outcome;
    int crc;    /* the dump's CRC-32 for NETPLAY_BIOS_DUMP, else 0 */
    int first;  /* player indices behind a refusal, -1 when not set */
    int second;
} NetplayBiosSettlement;

void netplay_bios_settle(NetplayBiosSettlement* out, const NetplayBiosOffer* offers, int count);
/* The refusal text for outcome 2, else the empty text. */
void netplay_bios_describe_refusal(const NetplayBiosSettlement* result, const NetplayBiosOffer* offers, int count,
                                   char* buffer, size_t size);
/* The known retail image's name, else "BIOS %08x". */
void netplay_bios_describe_crc(uint32_t crc, char* buffer, size_t size);
/* "%08x", or the empty text for 0. */
void netplay_bios_format_crc(uint32_t crc, char* buffer, size_t size);
/* Exactly eight hexadecimal digits, spaces and tabs before, a tab, line
   feed, carriage return or space after; anything else 0. */
uint32_t netplay_bios_parse_crc(const char* text);
/* 0 "openbios", 1 "scph1001", else the empty text. */
const char* netplay_bios_token(int kind);

#ifdef __cplusplus
}
#endif

#endif
