// The PC hook registry: each owner's lists and kinds, folded into one
// sorted table of addresses with their owners, a 64 Ki-bit filter in front
// of it, and per-kind owner masks. Rebuilt on every change of a
// registration or row, which happens when a configuration changes, never
// per instruction; the interpreter's decoded rows are dropped with it.
#include "interp/interp_pc_hooks.h"

#include <algorithm>
#include <vector>

#include "interp/interp_decoded.h"

// Registrations are stored per owner; the setters store a change and call rebuild(), which derives
// the lookup tables and this flag from scratch. A query runs the other way: interp_pc_hooks_at
// joins the kind masks with the address table and drops owners without a row. Its mask is what the
// pre and post calls then walk, lowest owner first. All functions share the one static registry.
uint32_t g_interp_pc_hooks_armed = 0;

namespace {

constexpr uint32_t kSegment = 0x1FFFFFFFu;

struct Owner {
    const InterpPcHookRow* row = nullptr;
    std::vector<uint32_t> lists[INTERP_PC_LISTS];
    uint64_t opcodes = 0, functions = 0;
};

struct Entry {
    // Bit o stands for owner o: an address listed by owners 0 and 2 has owners = 5.
    uint32_t pc, owners;
};

struct Registry {
    Owner owners[INTERP_PC_OWNERS];
    std::vector<Entry> table;  // by pc, one entry per address
    uint32_t filter[2048];     // bit (pc >> 2) & 0xFFFF: an entry may exist
    uint32_t opcode_owners[64], function_owners[64];
    uint32_t live = 0;         // owners with a row
};
Registry s_reg;

// Addresses 256 KiB apart share a bit: 0x10000 and 0x50000 both give 0x4000. A set bit therefore
// still needs the table search, while a clear one proves the address is unlisted.
uint32_t filter_bit(uint32_t p) { return (p >> 2) & 0xFFFFu; }

void rebuild() {
    Registry& r = s_reg;
    std::vector<Entry> all;
    r.live = 0;
    std::fill(std::begin(r.filter), std::end(r.filter), 0u);
    std::fill(std::begin(r.opcode_owners), std::end(r.opcode_owners), 0u);
    std::fill(std::begin(r.function_owners), std::end(r.function_owners), 0u);
    bool any = false;
    for (uint32_t o = 0; o < INTERP_PC_OWNERS; o++) {
        const Owner& w = r.owners[o];
        if (w.row) r.live |= 1u << o;
        for (const std::vector<uint32_t>& l : w.lists)
            for (uint32_t pc : l) all.push_back(Entry{pc, 1u << o});
        for (uint32_t k = 0; k < 64; k++) {
            if ((w.opcodes >> k) & 1u) r.opcode_owners[k] |= 1u << o;
            if ((w.functions >> k) & 1u) r.function_owners[k] |= 1u << o;
        }
        if (w.row && (w.opcodes || w.functions)) any = true;
    }
    // Sorting puts equal addresses side by side, so the merge below need only look at the last
    // table entry.
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.pc < b.pc; });
    r.table.clear();
    for (const Entry& e : all) {
        if (!r.table.empty() && r.table.back().pc == e.pc) r.table.back().owners |= e.owners;
        else r.table.push_back(e);
    }
    for (const Entry& e : r.table) {
        r.filter[filter_bit(e.pc) >> 5] |= 1u << (filter_bit(e.pc) & 31u);
        // Addresses of owners without a row stay in the table, where interp_pc_hooks_listed still
        // finds them, but do not arm the flag.
        if (e.owners & r.live) any = true;
    }
    g_interp_pc_hooks_armed = any ? 1u : 0u;
    interp_decoded_clear(); // rows decoded before were kinded without these hooks
}

uint32_t listed_owners(uint32_t pc) {
    const uint32_t p = pc & kSegment, b = filter_bit(p);
    if (!(s_reg.filter[b >> 5] & (1u << (b & 31u)))) return 0;
    const auto it = std::lower_bound(s_reg.table.begin(), s_reg.table.end(), p,
                                     [](const Entry& e, uint32_t v) { return e.pc < v; });
    // lower_bound may stop at the end or at a higher address, so the match is checked.
    return it != s_reg.table.end() && it->pc == p ? it->owners : 0;
}

}  // namespace

void interp_pc_hooks_row_set(uint32_t owner, const InterpPcHookRow* row) {
    if (owner >= INTERP_PC_OWNERS || s_reg.owners[owner].row == row) return;
    // The pointer alone is kept, so the row must stay alive while it is installed.
    s_reg.owners[owner].row = row;
    rebuild();
}

void interp_pc_hooks_list_set(uint32_t owner, uint32_t list, const uint32_t* pcs, uint32_t count) {
    if (owner >= INTERP_PC_OWNERS || list >= INTERP_PC_LISTS) return;
    std::vector<uint32_t> l;
    // A null pcs gives an empty list whatever count says, which removes the list.
    for (uint32_t i = 0; pcs && i < count; i++) l.push_back(pcs[i] & kSegment);
    if (l == s_reg.owners[owner].lists[list]) return; // a configuration set again
    s_reg.owners[owner].lists[list] = std::move(l);
    rebuild();
}

void interp_pc_hooks_kinds_set(uint32_t owner, uint64_t opcodes, uint64_t special_functions) {
    if (owner >= INTERP_PC_OWNERS) return;
    if (s_reg.owners[owner].opcodes == opcodes && s_reg.owners[owner].functions == special_functions) return;
    s_reg.owners[owner].opcodes = opcodes;
    s_reg.owners[owner].functions = special_functions;
    rebuild();
}

void interp_pc_hooks_clear(uint32_t owner) {
    if (owner >= INTERP_PC_OWNERS) return;
    const InterpPcHookRow* row = s_reg.owners[owner].row;
    s_reg.owners[owner] = Owner{};
    s_reg.owners[owner].row = row;
    rebuild();
}

void interp_pc_hooks_reset(void) {
    for (Owner& o : s_reg.owners) o = Owner{};
    rebuild();
}

uint32_t interp_pc_hooks_at(uint32_t pc, uint32_t word) {
    const uint32_t op = word >> 26;
    uint32_t m = s_reg.opcode_owners[op];
    // The low six bits are a function code under opcode 0 only; elsewhere they may belong to an
    // immediate.
    if (op == 0) m |= s_reg.function_owners[word & 63u];
    return (m | listed_owners(pc)) & s_reg.live;
}

int32_t interp_pc_hooks_listed(uint32_t owner, uint32_t pc) {
    return owner < INTERP_PC_OWNERS && (listed_owners(pc) >> owner) & 1u ? 1 : 0;
}

int32_t interp_pc_hook_pre(CPUState* cpu, uint32_t owners, uint32_t pc, uint32_t word) {
    for (uint32_t o = 0; o < INTERP_PC_OWNERS; o++)
        if ((owners >> o) & 1u) {
            const InterpPcHookRow* row = s_reg.owners[o].row;
            // The first owner to return non-zero ends the walk, so higher owners' pre hooks are
            // not called for this instruction.
            if (row && row->pre && row->pre(cpu, pc, word)) return 1;
        }
    return 0;
}

uint32_t interp_pc_hook_post(CPUState* cpu, uint32_t owners, uint32_t pc, uint32_t word, uint32_t vs, uint32_t vt,
                             uint32_t result) {
    for (uint32_t o = 0; o < INTERP_PC_OWNERS; o++)
        if ((owners >> o) & 1u) {
            const InterpPcHookRow* row = s_reg.owners[o].row;
            // Results chain: each owner gets the value the previous one returned, while vs and vt
            // stay as read.
            if (row && row->post) result = row->post(cpu, pc, word, vs, vt, result);
        }
    return result;
}
