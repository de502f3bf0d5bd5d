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

TEST(CodegenCProgram, SplitBySizeKeepsFilesNearTheMean)
{
    const CgProgram p = load();
    CgEmitStats st;
    const std::vector<std::string> files = cg_emit_function_files(p, 8, &st);
    ASSERT_EQ(st.file_bytes.size(), 8u);
    size_t biggest_fn = 0;
    for (const CgFunction& f : p.functions)
        biggest_fn = std::max(biggest_fn, cg_emit_function(p, f).size());
    const size_t mean = st.function_bytes / 8;
    for (size_t b : st.file_bytes) {
        // a file is off the mean by at most about one function
        EXPECT_LE(b, mean + biggest_fn) << b;
        EXPECT_GE(b + biggest_fn, mean) << b;
    }
    // the alias bodies are a share of it, here none
    EXPECT_EQ(st.alias_bytes, 0u);
}

} // namespace
