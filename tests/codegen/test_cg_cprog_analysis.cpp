// The analysis on real compiler output: the C program of compiler-made
// shape (switches at -O2 and -Os, with the table address built across
// unrelated instructions or kept in a saved register through loops).
#include <gtest/gtest.h>

#include <algorithm>

#include "cg_emit.h"
#include "cg_program.h"

namespace {

CgProgram load()
{
    CgImage im;
    std::string error;
    EXPECT_TRUE(cg_image_load_exe(CG_CPROG_EXE, im, error)) << error;
    return cg_analyse(im);
}

TEST(CodegenCProgram, EveryJumpTableBecomesASwitch)
{
    const CgProgram p = load();
    const CgJumpStats s = cg_jump_stats(p);
    // the program's only register jumps besides returns are its switches
    EXPECT_GT(s.register_jumps, 40u);
    EXPECT_EQ(s.switches, s.register_jumps);
    // none of its functions has a second entry: no case label became one
    EXPECT_EQ(s.alias_entries, 0u);
    std::vector<uint32_t> entries;
    for (const CgFunction& f : p.functions)
        entries.push_back(f.entry);
    for (const CgFunction& f : p.functions)
        for (const auto& [jr, targets] : f.jump_tables) {
            EXPECT_GE(targets.size(), 6u) << std::hex << jr;
            for (uint32_t t : targets) {
                EXPECT_TRUE(t >= f.entry && t < f.end) << std::hex << jr << " " << t;
                EXPECT_FALSE(std::binary_search(entries.begin(), entries.end(), t)) << std::hex << t;
            }
        }
}

} // namespace
