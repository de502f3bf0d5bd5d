/*
 * Loads assembled guest code into emulated RAM, prepares a CPU to run it, and steps it without the
 * dispatcher. snippet_load reads a .bin and .sym pair and places the bytes at the address of
 * _ftext, after which tests look up entry points by label. Guest addresses are masked into
 * g_psx_ram, so segment bits do not matter. Interpreter state is global, so interp_test_reset
 * belongs before each test's first run.
 */
#include "interp_support.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "interp/interp_state.h"
#include "interp/interp_deps.h"
#include "overlay/overlay_services.h"

// EXPECT_NE does not stop the test, so a missing label still has to yield a value, and that is 0.
uint32_t Snippet::at(const std::string& name) const {
    auto it = symbols.find(name);
    EXPECT_NE(it, symbols.end()) << "no symbol " << name;
    return it == symbols.end() ? 0 : it->second;
}

Snippet snippet_load(const char* name) {
    Snippet s;
    const std::string stem = std::string(PSX_INTERP_SNIPPET_DIR) + "/" + name;
    std::ifstream bin(stem + ".bin", std::ios::binary);
    EXPECT_TRUE(bin.good()) << stem << ".bin";
    s.bytes.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
    std::ifstream sym(stem + ".sym");
    std::string line;
    while (std::getline(sym, line)) {
        std::istringstream in(line);
        std::string addr, kind, label;
        // Lines with fewer than three fields are skipped. The address is parsed as 64 bits and cut
        // to 32, so a sign-extended ffffffff80100000 becomes 0x80100000.
        if (in >> addr >> kind >> label) s.symbols[label] = (uint32_t)strtoull(addr.c_str(), nullptr, 16);
    }
    s.base = s.at("_ftext");
    memcpy(g_psx_ram + (s.base & g_psx_ram_mask), s.bytes.data(), s.bytes.size());
    return s;
}

void cpu_reset(CPUState& cpu) {
    psx_cpu_state_reset(&cpu);
    cpu.last_load_reg = PSX_CPU_NO_LOAD_REG;
    cpu.gpr[29] = 0x801FFF00u;
    cpu.gpr[31] = kReturnPc;
}

uint32_t ram_word(uint32_t address) {
    uint32_t w;
    // The low two bits are dropped, so 0x80120006 reads the word at 0x80120004.
    memcpy(&w, g_psx_ram + (address & g_psx_ram_mask & ~3u), 4);
    return w;
}

void ram_set_word(uint32_t address, uint32_t value) {
    memcpy(g_psx_ram + (address & g_psx_ram_mask & ~3u), &value, 4);
}

uint32_t step_until(CPUState& cpu, uint32_t pc, uint32_t end, int max) {
    while (pc != end && max-- > 0) {
        uint32_t next = 0;
        // A nonzero return means the next address is in cpu.pc; otherwise it is in next.
        const int32_t r = exec_one_fetched(&cpu, pc, ram_word(pc), &next);
        // Leaves pc on the instruction that set the latch, so the caller can see where it stopped.
        if (g_unsupported_seen) break;
        pc = r ? cpu.pc : next;
    }
    return pc;
}

void interp_test_reset() {
    interp_state_reset();
    g_unsupported_seen = 0;
    interp_ld_delay_discard();
    g_psx_call_bail = 0;
    g_psx_dispatch_depth = 0;
}
