// The exit trace of a normal end: the guest's final registers, the last
// 128 calls of the dispatch trace and 40 words around its stack pointer.
// Written through a temporary, so a reader never sees half a file.
#include <cstdio>
#include <string>

#include "diagnostics/diag_hooks.h"
#include "platform/psx_files.h"

extern "C" int psx_exit_trace_write(const CPUState *cpu) {
    if (!cpu) return 0;
    std::string text;
    char line[256];
    const uint32_t sp = cpu->gpr[29];
    std::snprintf(line, sizeof line,
                  "{\n  \"final_pc\": \"0x%08X\",\n  \"final_ra\": \"0x%08X\",\n  \"final_sp\": \"0x%08X\",\n"
                  "  \"fntrace_seq\": %llu,\n  \"tail\": [\n",
                  cpu->pc, cpu->gpr[31], sp, (unsigned long long)g_fntrace_seq);
    text += line;
    const uint64_t seq = g_fntrace_seq;
    const uint64_t n = seq < 128 ? seq : 128;
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t at = seq - n + k;
        const FntraceEntry &e = g_fntrace_ring[at % FNTRACE_RING_SIZE];
        std::snprintf(line, sizeof line,
                      "    {\"seq\":%llu,\"frame\":%u,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
                      "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\"}%s\n",
                      (unsigned long long)at, e.frame, e.target, e.ra, e.sp, e.a0, e.a1, k + 1 < n ? "," : "");
        text += line;
    }
    text += "  ],\n  \"stack\": [\n";
    const uint32_t base = (sp & ~3u) - 64;
    for (uint32_t i = 0; i < 40; ++i) {
        const uint32_t addr = base + 4 * i;
        const uint32_t val = cpu->read_word ? cpu->read_word(addr) : 0;
        std::snprintf(line, sizeof line, "    {\"addr\":\"0x%08X\",\"val\":\"0x%08X\"}%s\n", addr, val,
                      i + 1 < 40 ? "," : "");
        text += line;
    }
    text += "  ]\n}\n";
    return psx::atomic_write_file("psx_cps_exit_trace.json", text) ? 1 : 0;
}
