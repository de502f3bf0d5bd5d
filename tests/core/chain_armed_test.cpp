// The direct calls between translated functions test one armed word in
// place of the inputs it stands for (core/chain_armed.h), so a write to one
// of those that does not arm the word goes unseen by them. Reads the
// program's own sources: every write of each input, anywhere, arms the
// word right after it, and none of them has its address taken (a write
// through a pointer would escape this look) but where it goes to a
// pointer to const.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kInputs[] = {
    "g_psx_game_start_armed", "g_ls_func_window_hi",     "g_ls_func_active",     "g_psx_bios_hle_hook",
    "g_psx_func_override_hook", "g_psx_mod_guest_functions", "g_psx_chain_route_table", "g_psx_chain_route_rows",
    "g_psx_chain_route_count", "g_psx_vsync_query_func",  "g_guest_span_lo",      "g_guest_span_hi",
    "g_dirty_ram_code_gen",    "g_dirty_ram_text_gen",    "g_text_image_lo",      "g_overlay_region_floor",
    "g_psx_ram_size",          "g_psx_ram_mask",          "g_parity_trace_armed", "g_psx_bail_flattened",
    "g_disp_last_flat",        "g_disp_quiet_row",        "g_psx_diag",           "g_psx_switch_gen",
};

// Where an input's address is taken for reading alone: the file and the
// field of const that holds it.
struct ReadOnly {
    const char* name;
    const char* file;
    const char* field;
};
const ReadOnly kReadOnly[] = {
    {"g_psx_bail_flattened", "runtime/diagnostics/diag_neighbours.cpp", "const uint64_t *bail_flattened;"},
};

// Lines after a write within which the word must be armed: a run of
// writes to several inputs arms once after the last.
constexpr size_t kWithin = 4;

struct Site {
    std::string where;
    bool armed;
};

std::vector<std::string> lines_of(const fs::path& p)
{
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// The writes of name in the lines: an assignment (compound or chained), an
// increment or a decrement, and not a definition (a type before the name
// at the line's start).
struct Look {
    std::string name;
    std::regex write, definition;
    explicit Look(const std::string& n)
        : name(n), write("(\\b" + n + "\\s*(=[^=]|[-+|&^]=|\\+\\+|--))|((\\+\\+|--)\\s*" + n + "\\b)"),
          definition("^\\s*(extern\\s+)?(static\\s+)?(const\\s+)?[A-Za-z_][\\w:]*\\s*\\*?\\s*(const\\s+)?" + n + "\\b")
    {
    }
};

std::vector<Site> writes_of(const Look& look, const fs::path& file, const std::vector<std::string>& lines)
{
    const std::string& name = look.name;
    const std::regex& write = look.write;
    const std::regex& definition = look.definition;
    std::vector<Site> sites;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.find(name) == std::string::npos || !std::regex_search(l, write) || std::regex_search(l, definition))
            continue;
        bool armed = false;
        for (size_t j = i; j < lines.size() && j <= i + kWithin && !armed; ++j)
            armed = lines[j].find("psx_chain_arm()") != std::string::npos;
        sites.push_back({file.string() + ":" + std::to_string(i + 1), armed});
    }
    return sites;
}

TEST(ChainArmed, EveryWriteOfAnInputArmsTheWord)
{
    const fs::path root = PSX_SOURCE_ROOT;
    std::vector<fs::path> files;
    for (const char* dir : {"runtime", "launcher", "tools"})
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".c" || ext == ".cpp" || ext == ".h"))
                files.push_back(e.path());
        }
    ASSERT_FALSE(files.empty());
    std::vector<std::vector<std::string>> text;
    for (const fs::path& f : files)
        text.push_back(lines_of(f));
    // the pointers that may hold an input's address are still to const
    for (const ReadOnly& r : kReadOnly) {
        bool declared = false;
        for (const std::vector<std::string>& lines : text)
            for (const std::string& l : lines)
                declared |= l.find(r.field) != std::string::npos;
        EXPECT_TRUE(declared) << r.field << " is no longer a pointer to const";
    }
    size_t found = 0;
    for (const char* name : kInputs) {
        SCOPED_TRACE(name);
        const Look look(name);
        const std::regex address("(^|[(,={!])\\s*&\\s*" + std::string(name) + "\\b");
        for (size_t k = 0; k < files.size(); ++k) {
            const fs::path& f = files[k];
            const std::vector<std::string>& lines = text[k];
            bool read_only = false;
            for (const ReadOnly& r : kReadOnly)
                read_only |= std::string(r.name) == name && f == root / r.file;
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_FALSE(!read_only && lines[i].find(name) != std::string::npos &&
                             std::regex_search(lines[i], address))
                    << f.string() << ":" << i + 1 << " takes the address";
            for (const Site& s : writes_of(look, f, lines)) {
                ++found;
                EXPECT_TRUE(s.armed) << s.where << " writes it without arming the word";
            }
        }
    }
    // the look itself found the writers (some inputs are written by tests
    // alone)
    EXPECT_GT(found, 0u);
}

// The look above on a small fixture: what it must and must not take as a
// write, so that it cannot pass by finding nothing.
TEST(ChainArmed, TheLookTellsWritesFromReads)
{
    struct Case {
        const char* line;
        bool write;
    };
    const Case cases[] = {
        {"    g_ls_func_active = 1;", true},
        {"    s_a = g_ls_func_active = 0;", true},
        {"    g_psx_chain_route_count += 2;", true},
        {"    ++g_guest_span_hi;", true},
        {"int g_ls_func_active = 0;", false},
        {"extern const psx_bios_dispatch_table* g_psx_chain_route_table;", false},
        {"    if (g_ls_func_active == 1) return;", false},
        {"    x = g_ls_func_active;", false},
        {"    if (g_guest_span_hi == 0 && g_ls_func_active != 1) return;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string name;
        for (const char* n : kInputs)
            if (std::string(c.line).find(n) != std::string::npos)
                name = n;
        ASSERT_FALSE(name.empty());
        const std::vector<std::string> unarmed = {c.line, "", "", "", "", "    psx_chain_arm();"};
        const Look look(name);
        const std::vector<Site> sites = writes_of(look, "fixture", unarmed);
        EXPECT_EQ(sites.size(), c.write ? 1u : 0u);
        if (c.write) {
            EXPECT_FALSE(sites[0].armed) << "the arm is past the lines it may follow in";
            const std::vector<std::string> armed = {c.line, "    psx_chain_arm();"};
            EXPECT_TRUE(writes_of(look, "fixture", armed)[0].armed);
        }
    }
}

} // namespace
