// cg_randprog: writes a PS-X EXE of random MIPS I functions for the
// translated-versus-interpreted comparison, and a header listing them.
//   cg_randprog --seed N --count N --out prog.exe --header fns.h
// Straight-line functions mix ALU, shift, multiply/divide, HI/LO, loads and
// stores (a0 points at a 1 KiB buffer); branchy ones add forward branches,
// counted loops, jumps and calls of a leaf. Every function returns through
// s8 (ra saved at entry), so any random delay-slot choice still terminates.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::mt19937 rng;
unsigned pick(unsigned n) { return unsigned(rng() % n); }

uint32_t rtype(unsigned rs, unsigned rt, unsigned rd, unsigned sa, unsigned fn)
{
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | fn;
}
uint32_t itype(unsigned op, unsigned rs, unsigned rt, uint32_t imm)
{
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}

const unsigned kDest[] = {2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
unsigned dest() { return kDest[pick(std::size(kDest))]; }
unsigned src() { return pick(8) == 0 ? 0 : dest(); }

// One random instruction that is not a transfer.
uint32_t random_op()
{
    const unsigned a = src(), b = src(), d = dest();
    switch (pick(24)) {
    case 0: return rtype(a, b, d, 0, 0x21);                  // addu
    case 1: return rtype(a, b, d, 0, 0x23);                  // subu
    case 2: return rtype(a, b, d, 0, 0x24 + pick(4));        // and/or/xor/nor
    case 3: return rtype(a, b, d, 0, 0x2A + pick(2));        // slt/sltu
    case 4: return rtype(0, b, d, pick(32), pick(2) ? 0x00 : 0x02 + pick(2)); // sll/srl/sra
    case 5: return rtype(a, b, d, 0, 0x04 + (pick(3) == 0 ? 0 : 2 + pick(2))); // sllv/srlv/srav
    case 6: return itype(0x09, a, d, rng());                 // addiu
    case 7: return itype(0x0A + pick(2), a, d, rng());       // slti/sltiu
    case 8: return itype(0x0C + pick(3), a, d, rng());       // andi/ori/xori
    case 9: return itype(0x0F, 0, d, rng());                 // lui
    case 10: return rtype(a, b, 0, 0, 0x18 + pick(4));       // mult/multu/div/divu
    case 11: return rtype(0, 0, d, 0, pick(2) ? 0x10 : 0x12); // mfhi/mflo
    case 12: return rtype(a, 0, 0, 0, pick(2) ? 0x11 : 0x13); // mthi/mtlo
    case 13: case 14: return itype(0x23, 4, d, pick(256) * 4);           // lw
    case 15: return itype(0x21 + 4 * pick(2), 4, d, pick(512) * 2);      // lh/lhu
    case 16: return itype(0x20 + 4 * pick(2), 4, d, pick(1024));         // lb/lbu
    case 17: return itype(0x22 + 4 * pick(2), 4, d, pick(1024));         // lwl/lwr
    case 18: case 19: return itype(0x2B, 4, b, pick(256) * 4);           // sw
    case 20: return itype(0x29, 4, b, pick(512) * 2);                    // sh
    case 21: return itype(0x28, 4, b, pick(1024));                       // sb
    case 22: return itype(0x2A + 4 * pick(2), 4, b, pick(1024));         // swl/swr
    default: return 0;                                                   // nop
    }
}

struct Writer {
    std::vector<uint32_t> w;
    uint32_t base;
    uint32_t here() const { return base + uint32_t(w.size()) * 4; }
};

uint32_t jal(uint32_t t) { return 0x0C000000u | ((t >> 2) & 0x03FFFFFFu); }
uint32_t j(uint32_t t) { return 0x08000000u | ((t >> 2) & 0x03FFFFFFu); }
const uint32_t k_save_ra = rtype(31, 0, 30, 0, 0x21); // addu s8, ra, zero
const uint32_t k_ret = rtype(30, 0, 0, 0, 0x08);      // jr s8

void straight(Writer& o, unsigned n)
{
    o.w.push_back(k_save_ra);
    for (unsigned i = 0; i < n; i++)
        o.w.push_back(random_op());
    o.w.push_back(k_ret);
    o.w.push_back(random_op());
}

void branchy(Writer& o, unsigned n, uint32_t leaf)
{
    o.w.push_back(k_save_ra);
    for (unsigned i = 0; i < n; i++) {
        switch (pick(10)) {
        case 0: case 1: { // forward conditional branch over 1..4 instructions
            const unsigned skip = 1 + pick(4);
            const unsigned a = src(), b = src();
            static const uint32_t ops[] = {0x04, 0x05, 0x06, 0x07};
            const unsigned k = pick(6);
            if (k < 4)
                o.w.push_back(itype(ops[k], a, (k < 2) ? b : 0, skip + 1));
            else
                o.w.push_back(itype(0x01, a, k - 4, skip + 1)); // bltz/bgez
            o.w.push_back(random_op());                      // delay slot
            for (unsigned s = 0; s < skip; s++)
                o.w.push_back(random_op());
            break;
        }
        case 2: { // counted loop in t9
            o.w.push_back(itype(0x09, 0, 25, 1 + pick(5)));
            const uint32_t top = o.here();
            const unsigned body = 1 + pick(4);
            for (unsigned s = 0; s < body; s++)
                o.w.push_back(random_op());
            o.w.push_back(itype(0x09, 25, 25, 0xFFFF));
            const int off = int(top - (o.here() + 4)) / 4;
            o.w.push_back(itype(0x07, 25, 0, uint32_t(off))); // bgtz t9, top
            o.w.push_back(random_op());
            break;
        }
        case 3: { // call of the leaf (a return point follows)
            o.w.push_back(jal(leaf));
            o.w.push_back(random_op());
            break;
        }
        case 4: { // jump over one instruction
            o.w.push_back(j(o.here() + 12));
            o.w.push_back(random_op());
            o.w.push_back(random_op());
            break;
        }
        default: o.w.push_back(random_op()); break;
        }
    }
    o.w.push_back(k_ret);
    o.w.push_back(random_op());
}

void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) { std::memcpy(&b[off], &v, 4); }

} // namespace

int main(int argc, char** argv)
{
    unsigned seed = 1, count = 100;
    std::string out, header;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seed")) seed = unsigned(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--count")) count = unsigned(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
        else if (!std::strcmp(argv[i], "--header")) header = argv[i + 1];
    }
    if (out.empty() || header.empty()) {
        std::fprintf(stderr, "usage: cg_randprog --seed N --count N --out EXE --header H\n");
        return 2;
    }
    rng.seed(seed);
    Writer o{{}, 0x10000};
    // entry: calls every function once so that each is a call target
    const uint32_t fn_base = 0x10000 + 0x4000;
    const uint32_t stride = 0x400;
    const uint32_t leaf = fn_base - 0x20;
    std::vector<uint32_t> fns;
    for (unsigned i = 0; i < 2 * count; i++)
        fns.push_back(fn_base + i * stride);
    for (uint32_t f : fns) {
        o.w.push_back(jal(f));
        o.w.push_back(0);
    }
    o.w.push_back(0x03E00008u);
    o.w.push_back(0);
    while (o.here() < leaf)
        o.w.push_back(0);
    o.w.push_back(rtype(2, 8, 2, 0, 0x21)); // leaf: addu v0, v0, t0; jr ra; xor v1, v1, t1
    o.w.push_back(0x03E00008u);
    o.w.push_back(rtype(3, 9, 3, 0, 0x26));
    for (unsigned i = 0; i < 2 * count; i++) {
        while (o.here() < fns[i])
            o.w.push_back(0);
        const unsigned n = 8 + pick(40);
        if (i < count)
            straight(o, n);
        else
            branchy(o, n, leaf);
        if (o.here() > fns[i] + stride) {
            std::fprintf(stderr, "cg_randprog: function %u too long\n", i);
            return 1;
        }
    }
    while (o.here() < fns.back() + stride)
        o.w.push_back(0);

    std::vector<uint8_t> file(2048 + o.w.size() * 4, 0);
    std::memcpy(file.data(), "PS-X EXE", 8);
    put32(file, 0x10, 0x10000);
    put32(file, 0x18, 0x10000);
    put32(file, 0x1C, uint32_t(o.w.size() * 4));
    put32(file, 0x30, 0x801FFF00);
    std::memcpy(&file[2048], o.w.data(), o.w.size() * 4);
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    std::ofstream h(header);
    h << "// Generated by cg_randprog (seed " << seed << "). Do not edit.\n#pragma once\n#include <stdint.h>\n";
    h << "static const uint32_t k_cg_random_straight = " << count << ";\n";
    h << "static const uint32_t k_cg_random_fns[] = {";
    for (size_t i = 0; i < fns.size(); i++)
        h << (i % 8 ? " " : "\n    ") << "0x" << std::hex << fns[i] << "u,";
    h << "\n};\n";
    return 0;
}
