// Loads an assembled MIPS snippet of the interpreter tests (<name>.bin and
// <name>.sym under PSX_INTERP_SNIPPET_DIR) into guest RAM at its link
// address and returns the address of one of its symbols; a missing snippet
// or symbol ends the benchmark with a message naming tag.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "psx_memory.h"

inline uint32_t bench_load_snippet(const char* tag, const char* name, const char* entry)
{
    const std::string stem = std::string(PSX_INTERP_SNIPPET_DIR) + "/" + name;
    std::ifstream bin(stem + ".bin", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    std::ifstream sym(stem + ".sym");
    std::string line;
    uint32_t base = 0, at = 0;
    while (std::getline(sym, line)) {
        std::istringstream in(line);
        std::string addr, kind, label;
        if (!(in >> addr >> kind >> label)) continue;
        if (label == "_ftext") base = (uint32_t)strtoul(addr.c_str(), nullptr, 16);
        if (label == entry) at = (uint32_t)strtoul(addr.c_str(), nullptr, 16);
    }
    if (bytes.empty() || base == 0 || at == 0) {
        fprintf(stderr, "%s: snippet %s missing\n", tag, name);
        exit(1);
    }
    memcpy(g_psx_ram + (base & g_psx_ram_mask), bytes.data(), bytes.size());
    return at;
}
