// Guest memory and register commands: reads and the one write go through
// the guest bus as the guest's own accesses would, device side effects
// included.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/diag_sink.h"
#include "core/interrupts.h"
#include "diagnostics/debug_cmd_core.h"
#include "diagnostics/debug_server.h"
#include "psx_memory.h"

extern "C" {

// Sends len guest bytes back as one hex string, two lowercase digits a byte. Each byte is a
// separate bus read, made in ascending address order.
void handle_read_ram(int id, const char *request)
{
    uint32_t addr;
    if (!json_get_hex(request, "addr", &addr)) return debug_server_send_error(id, "missing addr");
    // A missing len means one byte. Zero and negative values rise to 1, and the RAM size is the
    // upper limit, which also bounds the allocation below.
    int len = json_get_int(request, "len", 1);
    if (len < 1) len = 1;
    if (int64_t(len) > int64_t(g_psx_ram_size)) len = int(g_psx_ram_size);
    // Two characters per byte plus 256 for the JSON around them: len 4 gives 264 bytes.
    const size_t size = 2 * size_t(len) + 256;
    char *out = static_cast<char *>(malloc(size));
    if (!out) return debug_server_send_error(id, "alloc failed");
    static const char kHex[] = "0123456789abcdef";
    int pos = snprintf(out, 256, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"", id, addr, len);
    for (int i = 0; i < len; i++) {
        const uint8_t b = psx_read_byte(addr + uint32_t(i));
        // High digit first, so 0xA5 becomes "a5".
        out[pos++] = kHex[b >> 4];
        out[pos++] = kHex[b & 15];
    }
    // Three bytes: the closing quote, the brace and the string's terminating zero, which the loop
    // above does not write.
    memcpy(out + pos, "\"}", 3);
    debug_server_send_line(out);
    free(out);
}

void handle_write_ram(int id, const char *request)
{
    uint32_t addr, val;
    if (!json_get_hex(request, "addr", &addr)) return debug_server_send_error(id, "missing addr");
    if (!json_get_hex(request, "val", &val)) return debug_server_send_error(id, "missing val");
    // The cast keeps the low eight bits, so val 0x1234 stores 0x34.
    psx_host_write_byte(addr, uint8_t(val));
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_mem_words(int id, const char *request)
{
    uint32_t addr;
    if (!json_get_hex(request, "addr", &addr)) return debug_server_send_error(id, "missing addr");
    int count = json_get_int(request, "count", 16);
    if (count < 1) count = 1;
    if (count > 256) count = 256;
    // A word takes at most 13 characters with its comma and quotes. Reserving 32 for each, plus
    // 256 for the header, means the loop's room check does not cut the list short.
    const size_t size = (size_t(count) + 8) * 32;
    char *out = static_cast<char *>(malloc(size));
    if (!out) return debug_server_send_error(id, "oom");
    size_t pos = size_t(snprintf(out, size, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"words\":[", id, addr));
    for (int i = 0; i < count && size - pos >= 32; i++)
        pos += size_t(snprintf(out + pos, size - pos, "%s\"0x%08X\"", i ? "," : "",
                               psx_read_word(addr + 4u * uint32_t(i))));
    snprintf(out + pos, size - pos, "]}");
    debug_server_send_line(out);
    free(out);
}

// Replies with an error until debug_cpu_ptr is set. i_stat and i_mask are not part of CPUState, so
// they come from the interrupt globals.
void handle_get_registers(int id, const char *)
{
    const CPUState *cpu = debug_cpu_ptr;
    if (!cpu) return debug_server_send_error(id, "no cpu");
    const size_t size = 4096;
    char *out = static_cast<char *>(malloc(size));
    if (!out) return debug_server_send_error(id, "alloc failed");
    size_t pos = size_t(snprintf(out, size, "{\"id\":%d,\"ok\":true,\"frame\":%llu,\"gpr\":", id,
                                 (unsigned long long)s_frame_count));
    // Moves pos past the array, and the remaining members are printed from there.
    append_word_array(out, size, &pos, cpu->gpr, 32);
    snprintf(out + pos, size - pos,
             ",\"hi\":\"0x%08X\",\"lo\":\"0x%08X\",\"cop0_sr\":\"0x%08X\",\"cop0_cause\":\"0x%08X\","
             "\"cop0_epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pc\":\"0x%08X\"}",
             cpu->hi, cpu->lo, cpu->cop0[PSX_COP0_SR], cpu->cop0[PSX_COP0_CAUSE], cpu->cop0[PSX_COP0_EPC], i_stat,
             i_mask, cpu->pc);
    debug_server_send_line(out);
    free(out);
}

}  // extern "C"
