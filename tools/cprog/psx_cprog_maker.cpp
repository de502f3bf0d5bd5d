// psx_cprog_maker: writes a guest program in C of the shape real game code
// has, for measuring and testing the code generator on compiler output.
//   psx_cprog_maker --seed N --functions N --rounds N --out-o2 a.c --out-os b.c
// Functions are switches of 6 to 60 cases (alone, in loops, on list-node
// tags), struct and list walks, 2-D loops and multiply/divide mixes, calling
// each other through direct calls, a callback table and function pointers.
// Calls only go to functions of a lower level, so every run is bounded.
// Even-numbered functions go to the -O2 file, odd ones (and the callbacks)
// to the -Os file; main and the data live in the -O2 file. Same seed, same
// text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/psx_files.h"

namespace {

uint64_t s_rng;
uint32_t next()
{
    // splitmix64: the same sequence on every host
    uint64_t z = (s_rng += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 16);
}
unsigned pick(unsigned n) { return next() % n; }
unsigned range(unsigned lo, unsigned hi) { return lo + pick(hi - lo + 1); }

constexpr unsigned kCallbacks = 16;
constexpr unsigned kLevels = 4;
unsigned s_count;

std::string num(unsigned v) { return std::to_string(v) + "u"; }
std::string fname(unsigned i) { return "cf_" + std::to_string(i); }
unsigned level_of(unsigned i) { return i * kLevels / s_count; }

// A function of a lower level than i to call, or -1 for none.
int callee(unsigned i)
{
    const unsigned lvl = level_of(i);
    if (lvl == 0)
        return -1;
    const unsigned lo = 0, hi = lvl * s_count / kLevels; // levels below
    return int(lo + pick(hi - lo));
}

// One expression of a and b (both u32) of the kinds compiled code is full of.
std::string expr(unsigned i, bool calls)
{
    switch (pick(calls ? 12 : 9)) {
    case 0: return "a * " + num(range(3, 977)) + " + b";
    case 1: return "(b ^ (a >> " + std::to_string(range(1, 13)) + ")) + " + num(range(1, 5000));
    case 2: return "(u32)((int)b / (int)(a | 1u))";
    case 3: return "b % (a | 3u) + " + num(range(1, 99));
    case 4: return "(a << " + std::to_string(range(1, 9)) + ") - b";
    case 5: return "g_grid[a & 15u][b & 15u] + a";
    case 6: return "g_items[b & 63u].a * g_items[a & 63u].b + b";
    case 7: return "(a & 0xFFFFu) * (b & 0xFFFFu) / " + num(range(3, 40));
    case 8: return "a - (b >> " + std::to_string(range(1, 7)) + ")";
    case 9:
    case 10: {
        const int c = callee(i);
        if (c >= 0)
            return fname(unsigned(c)) + "(b + " + num(range(0, 99)) + ", a) + 1u";
        return "a + b";
    }
    default: return "g_cb[(a ^ b) & " + num(kCallbacks - 1) + "](a, b) + " + num(range(1, 9));
    }
}

// The cases of a switch over `sel` (values first .. first+n-1, some gaps),
// each changing r and either breaking or returning.
std::string switch_text(unsigned i, const std::string& sel, unsigned first, unsigned n, const std::string& ind,
                        bool in_loop)
{
    std::string s = ind + "switch (" + sel + ") {\n";
    for (unsigned c = 0; c < n; c++) {
        if (c > 0 && c + 1 < n && pick(8) == 0)
            continue; // a gap: a table slot that goes to the default
        s += ind + "case " + num(first + c) + ":";
        // neighbouring cases sometimes share a body
        if (c + 1 < n && pick(10) == 0) {
            s += "\n";
            continue;
        }
        s += " r = " + expr(i, !in_loop || pick(3) == 0) + ";";
        if (!in_loop && pick(5) == 0)
            s += " return r ^ " + num(range(1, 255)) + ";\n";
        else
            s += " break;\n";
    }
    s += ind + "default: r = a + b + " + num(range(1, 99)) + "; break;\n";
    s += ind + "}\n";
    return s;
}

std::string function_text(unsigned i)
{
    std::string s = "u32 " + fname(i) + "(u32 a, u32 b)\n{\n    u32 r = b;\n";
    const unsigned cases = range(6, 60);
    switch (pick(6)) {
    case 0: // a plain switch on a reduced argument
        s += switch_text(i, "(a >> " + std::to_string(pick(4)) + ") % " + num(cases + 2), 0, cases, "    ", false);
        s += "    return r + a;\n";
        break;
    case 1: { // a switch inside a counted loop: the table base stays in a saved register
        s += "    u32 acc = a;\n";
        s += "    for (u32 k = 0; k < " + num(range(3, 9)) + "; k++) {\n";
        s += "        a = acc + k * " + num(range(3, 77)) + ";\n";
        s += switch_text(i, "a % " + num(cases + 1), 0, cases, "        ", true);
        s += "        acc += r;\n    }\n    return acc;\n";
        break;
    }
    case 2: { // a list walk switching on the node tag (a byte, offset from zero)
        const unsigned base = range(1, 40);
        s += "    for (struct item* p = &g_items[a & 63u]; p; p = p->next) {\n";
        s += "        a = p->a + (u32)p->b;\n";
        s += switch_text(i, "p->tag", base, std::min(cases, 255u - base), "        ", true);
        s += "        b = r;\n    }\n    return r;\n";
        break;
    }
    case 3: // a struct walk with a callback
        s += "    for (u32 k = 0; k < " + num(range(4, 24)) + "; k++) {\n";
        s += "        const struct item* it = &g_items[(a + k) & 63u];\n";
        s += "        r += (u32)(it->a * it->b) >> (k & 3u);\n";
        s += "        if (it->tag & 1u)\n            r ^= g_cb[(r + k) & " + num(kCallbacks - 1) + "](r, k);\n";
        s += "    }\n";
        s += switch_text(i, "r & " + num(7), 0, 8, "    ", false);
        s += "    return r;\n";
        break;
    case 4: { // a 2-D loop with multiply and divide
        const unsigned rows = range(3, 16), cols = range(3, 16);
        s += "    for (u32 y = 0; y < " + num(rows) + "; y++)\n";
        s += "        for (u32 x = 0; x < " + num(cols) + "; x++) {\n";
        s += "            int v = g_grid[y][x] * (int)(a & 7u) + (int)(x * y);\n";
        s += "            g_grid[y][x] = v / (int)((b & 7u) + 1u);\n";
        s += "            r += (u32)v % (x + 1u);\n";
        s += "        }\n";
        s += switch_text(i, "(r >> 3) % " + num(cases), 0, cases, "    ", false);
        s += "    return r;\n";
        break;
    }
    default: { // multiply/divide mix with a pointer call
        s += "    u32 (*fp)(u32, u32) = (a & 1u) ? g_cb[b & 7u] : g_cb[8u + (b & 7u)];\n";
        s += "    r = fp(a, b) * " + num(range(3, 999)) + ";\n";
        s += "    r += (u32)((int)(a * b) / (int)((b >> 4) | 1u)) + (a % 13u);\n";
        s += switch_text(i, "(a + r) % " + num(cases + 3), 0, cases, "    ", false);
        s += "    return r;\n";
        break;
    }
    }
    s += "}\n\n";
    return s;
}

std::string prelude()
{
    std::string s = "/* Generated by psx_cprog_maker. Do not edit. */\n";
    s += "typedef unsigned u32;\n";
    s += "struct item { int a; short b; unsigned char tag; unsigned char pad; struct item* next; };\n";
    s += "typedef u32 (*cb_t)(u32, u32);\n";
    s += "extern struct item g_items[64];\nextern int g_grid[16][16];\nextern cb_t const g_cb[16];\n";
    for (unsigned i = 0; i < s_count; i++)
        s += "u32 " + fname(i) + "(u32 a, u32 b);\n";
    for (unsigned i = 0; i < kCallbacks; i++)
        s += "u32 cb_" + std::to_string(i) + "(u32 a, u32 b);\n";
    return s + "\n";
}

std::string callbacks()
{
    std::string s;
    for (unsigned i = 0; i < kCallbacks; i++) {
        s += "u32 cb_" + std::to_string(i) + "(u32 a, u32 b)\n{\n";
        switch (pick(3)) {
        case 0: s += "    return a * " + num(range(3, 99)) + " ^ b;\n"; break;
        case 1: s += "    return (a + b) / " + num(range(3, 17)) + " + " + num(i) + ";\n"; break;
        default: s += "    return (b << " + std::to_string(range(1, 5)) + ") - (a >> 2);\n"; break;
        }
        s += "}\n\n";
    }
    return s;
}

std::string main_text(unsigned rounds)
{
    std::string s = "struct item g_items[64];\nint g_grid[16][16];\n";
    s += "cb_t const g_cb[16] = {";
    for (unsigned i = 0; i < kCallbacks; i++)
        s += std::string(i ? ", " : "") + "cb_" + std::to_string(i);
    s += "};\n";
    s += "static u32 (*const k_fns[])(u32, u32) = {\n";
    for (unsigned i = 0; i < s_count; i++)
        s += "    " + fname(i) + ",\n";
    s += "};\n\n";
    s += "#define cg_results ((volatile u32*)0x001F0000)\n\n";
    s += "int main(void)\n{\n";
    s += "    for (u32 i = 0; i < 64u; i++) {\n";
    s += "        g_items[i].a = (int)(i * 37u) - 700;\n";
    s += "        g_items[i].b = (short)(i * 11u + 3u);\n";
    s += "        g_items[i].tag = (unsigned char)(i * 7u % 61u);\n";
    s += "        g_items[i].next = (i & 7u) == 7u ? 0 : &g_items[i + 1u];\n";
    s += "    }\n";
    s += "    for (u32 y = 0; y < 16u; y++)\n        for (u32 x = 0; x < 16u; x++)\n";
    s += "            g_grid[y][x] = (int)(y * 16u + x) - 100;\n";
    s += "    u32 acc = 0x12345678u;\n";
    s += "    for (u32 round = 0; round < " + num(rounds) + "; round++)\n";
    s += "        for (u32 i = 0; i < sizeof k_fns / sizeof k_fns[0]; i++) {\n";
    s += "            acc = acc * 31u + k_fns[i](acc ^ (i * 2654435761u), round + i);\n";
    s += "            cg_results[i & 63u] = acc;\n";
    s += "        }\n";
    s += "    return (int)acc;\n}\n";
    return s;
}

int usage()
{
    std::fprintf(stderr, "usage: psx_cprog_maker --seed N --functions N --rounds N --out-o2 FILE --out-os FILE\n");
    return 2;
}

bool write(const std::string& path, const std::string& text)
{
    if (psx::atomic_write_file(path, text.data(), text.size()))
        return true;
    std::fprintf(stderr, "psx_cprog_maker: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long seed = 0, count = 0, rounds = 0;
    std::string out_o2, out_os;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        char* end = nullptr;
        if (k == "--out-o2")
            out_o2 = argv[i + 1];
        else if (k == "--out-os")
            out_os = argv[i + 1];
        else if (k == "--seed")
            seed = std::strtoul(argv[i + 1], &end, 10);
        else if (k == "--functions")
            count = std::strtoul(argv[i + 1], &end, 10);
        else if (k == "--rounds")
            rounds = std::strtoul(argv[i + 1], &end, 10);
        else
            return usage();
        if (end && *end)
            return usage();
    }
    if (out_o2.empty() || out_os.empty() || count < 8 || count > 20000 || rounds == 0 || rounds > 1000)
        return usage();
    s_rng = seed;
    s_count = unsigned(count);
    std::string o2 = prelude(), os = prelude();
    for (unsigned i = 0; i < s_count; i++)
        (i % 2 ? os : o2) += function_text(i);
    os += callbacks();
    o2 += main_text(unsigned(rounds));
    return write(out_o2, o2) && write(out_os, os) ? 0 : 1;
}
