// The state blob loader: every compatibility reason, the section rules, and
// refused blobs (bad headers, bad framing, bad device records) leaving the
// running machine exactly as it was.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "core/interrupts.h"
#include "psx_memory.h"
#include "state/boot_state.h"
#include "core/psx_state_hooks.h"
#include "state_test_util.h"
#include "support/temp_dir.h"

using namespace statetest;

namespace {

// Both values end up in the blob header, the BIOS word at byte 8 and the entry word at byte 12.
// They must equal the default arguments of save() and the literals in settle(), or every blob made
// here would be refused as a mismatch.
constexpr uint32_t kBios = 0xB105u;
constexpr uint32_t kEntry = 0x80010000u;

// Returns the text boot_state_check_buffer() leaves for a blob, empty when nothing is wrong. The
// text buffer starts as all 'x', so a terminator the checker failed to write would not be hidden
// by zeros. A size of 0 passes a null buffer instead.
std::string reasons(const std::vector<uint8_t>& blob, size_t size = 256)
{
    std::vector<char> text(size ? size : 1, 'x');
    boot_state_check_buffer(blob.data(), blob.size(), kBios, kEntry, size ? text.data() : nullptr, size);
    return size ? std::string(text.data()) : std::string();
}

// Keeps two snapshots that differ in RAM byte 0x100 (0xAA saved, 0x55 running) and in the PC, so a
// load that took effect can be told from one that did not. Refusals are judged against the running
// snapshot's fingerprint.
class StateLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        fresh_machine(ctx);
        memory_get_ram_ptr()[0x100] = 0xAA; // the saved machine
        ctx.pc = 0x80010010u;
        saved = save(ctx, true);
        ASSERT_TRUE(parse(saved, blob));
        memory_get_ram_ptr()[0x100] = 0x55; // the running one
        ctx.pc = 0x80010020u;
        // Must come before the running snapshot and its fingerprint. A load rewrites some CPU
        // fields, so without this step, restoring the snapshot after an accepted case would give
        // another fingerprint and the next refused case would fail.
        settle(ctx);
        running = save(ctx, true);
        print = fingerprint(ctx);
    }
    // Loads bytes; a refusal must leave the running machine untouched, an
    // accepted load is undone for the next case.
    int load(const std::vector<uint8_t>& bytes)
    {
        // Starts at a value neither branch below accepts, so the loader has to write the flag
        // itself on refusal as well as on success.
        int applied = -1;
        const int ok = boot_state_load_buffer_tracked(bytes.data(), bytes.size(), kBios, kEntry, &ctx, &applied);
        if (!ok) {
            EXPECT_EQ(applied, 0);
            EXPECT_EQ(fingerprint(ctx), print) << "a refused blob changed the machine";
        } else {
            EXPECT_EQ(applied, 1);
            // Puts the running machine back, so that a table can mix accepted and refused blobs in
            // any order while the stored fingerprint stays valid.
            EXPECT_EQ(boot_state_load_buffer(running.data(), running.size(), kBios, kEntry, &ctx), 1);
        }
        return ok;
    }
    CPUState ctx;
    // The first holds the blob the cases alter, the second the machine they are loaded over; both
    // are raw saves.
    std::vector<uint8_t> saved, running;
    Blob blob;
    std::string print;
};

// Patches header words in the saved bytes: 0 magic, 4 version, 8 BIOS, 12 entry, 16 codegen hash,
// 20 ABI tag, 24 codegen version, 32 layout cookie. Several mismatches are joined by commas in
// header order, but a cookie mismatch is reported alone. The texts are compared whole, so a change
// of wording or order in the checker fails here.
TEST_F(StateLoad, EveryHeaderMismatchIsReportedInOrder)
{
    const uint32_t cookie = blob.header[8];
    const struct {
        std::function<void(std::vector<uint8_t>&)> change;
        const char* want;
    } cases[] = {
        {[](std::vector<uint8_t>& b) { b.resize(35); }, "missing_or_truncated"},
        {[](std::vector<uint8_t>& b) { put_u32(b, 0, 0x12345678u); }, "magic=12345678(want 50535842)"},
        {[&](std::vector<uint8_t>& b) {
             // XOR flips chosen bits of whatever cookie this build writes, so the case does not
             // depend on the cookie's own value.
             put_u32(b, 32, cookie ^ 0x384D4252u);
             put_u32(b, 4, 3); // not examined after a layout mismatch
         },
         "main_ram=8MiB(want 2MiB)"},
        {[&](std::vector<uint8_t>& b) { put_u32(b, 32, cookie ^ 1); }, "enhancement_memory_layout_or_execution_profile"},
        {[](std::vector<uint8_t>& b) {
             // Two wrong words at once: 6 is just below the accepted 7..9 and the entry is off by
             // one, and both have to appear.
             put_u32(b, 4, 6);
             put_u32(b, 12, 0x80010001u);
         },
         "version=6(want 7..9),entry=80010001(want 80010000)"},
        {[](std::vector<uint8_t>& b) { put_u32(b, 4, 10); }, "version=10(want 7..9)"},
        {[](std::vector<uint8_t>& b) { put_u32(b, 8, 0xB106u); }, "bios=0000B106(want 0000B105)"},
        {[](std::vector<uint8_t>& b) { put_u32(b, 16, 0x1BF58ED5u); }, "codegen_hash=1BF58ED5(want 1BF58ED4)"},
        {[](std::vector<uint8_t>& b) { put_u32(b, 20, 35); }, "abi_tag=35(want 34)"},
        {[](std::vector<uint8_t>& b) { put_u32(b, 24, 17); }, "codegen_ver=17(want 18)"},
        {[](std::vector<uint8_t>& b) {
             // A wrong magic does not end the check: the codegen version, 24 bytes further on, is
             // still compared and reported.
             put_u32(b, 0, 0);
             put_u32(b, 24, 17);
         },
         "magic=00000000(want 50535842),codegen_ver=17(want 18)"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = saved;
        c.change(b);
        // The checker and the loader see the same bytes, so a header the checker complains about
        // must also be turned down by a real load.
        EXPECT_EQ(reasons(b), c.want);
        EXPECT_EQ(load(b), 0) << c.want;
    }
    EXPECT_EQ(reasons(saved), "");
    EXPECT_EQ(boot_state_check_buffer(saved.data(), saved.size(), kBios, kEntry, nullptr, 0), 1);

    // Eight bytes hold exactly the seven letters of "missing" and the terminator.
    std::vector<char> text(8, 'x');
    EXPECT_EQ(boot_state_check_buffer(nullptr, 0, kBios, kEntry, text.data(), text.size()), 0);
    EXPECT_STREQ(text.data(), "missing");
    // 67108865 is 64 MiB plus one byte. The valid 36-byte header is copied in so that the size is
    // the only thing wrong with the header check's input.
    std::vector<uint8_t> huge(67108865);
    memcpy(huge.data(), saved.data(), 36);
    EXPECT_EQ(reasons(huge), "too_large");
}

TEST_F(StateLoad, ReasonBufferLimitsAreKept)
{
    std::vector<uint8_t> b = saved;
    put_u32(b, 0, 0);
    EXPECT_EQ(reasons(b, 1), "") << "one byte holds no reason";
    // With no room for a text, the return value still reports the mismatch.
    EXPECT_EQ(boot_state_check_buffer(b.data(), b.size(), kBios, kEntry, nullptr, 0), 0);
    put_u32(b, 24, 17);
    // A 36-byte buffer takes 35 characters and the terminator: 29 for the magic reason, one comma
    // and the first five letters of the next reason.
    EXPECT_EQ(reasons(b, 36), "magic=00000000(want 50535842),codeg");
}

// Each case edits a copy of the parsed blob, which build() frames again, so only the named rule is
// broken. The interrupt limits follow from 11 lines: 0x7FF sets bits 0 to 10 and loads, 0x800 sets
// bit 11 and is refused.
TEST_F(StateLoad, SectionRules)
{
    // Removes the first section with this id and returns at once, because erasing shifts the
    // elements the loop is walking. An id that is not there leaves the blob as it was.
    auto drop = [](uint32_t id) {
        return [id](Blob& b) {
            for (size_t i = 0; i < b.sections.size(); ++i)
                if (b.sections[i].id == id) {
                    b.sections.erase(b.sections.begin() + (long)i);
                    return;
                }
        };
    };
    // Appends a copy at the end. The id must be present, since the result of find() is
    // dereferenced.
    auto twice = [](uint32_t id) {
        return [id](Blob& b) { b.sections.push_back(*find(b, id)); };
    };
    const struct {
        const char* what;
        std::function<void(Blob&)> change;
        int count_delta;
        int accepted;
    } cases[] = {
        {"as saved", [](Blob&) {}, 0, 1},
        {"version 8 without the game-started flag",
         [&](Blob& b) {
             // The flag is demanded by version: a version 8 header loads without section 18, while
             // version 9, in the next case, does not.
             drop(18)(b);
             b.header[1] = 8;
         },
         0, 1},
        {"version 9 without the game-started flag", drop(18), 0, 0},
        {"without the cache tags (optional)", drop(16), 0, 1},
        {"without the DMA record", drop(12), 0, 0},
        {"two game-started flags", twice(18), 0, 0},
        {"more sections declared than held", [](Blob&) {}, 1, 0},
        {"no sections declared", [](Blob&) {}, -1000, 0},
        {"id 40 of 3 bytes and id 25 are skipped",
         [](Blob& b) {
             // Ids the loader does not know are passed over by their length, whatever their size.
             b.sections.push_back({40, {1, 2, 3}});
             b.sections.push_back({25, {9}});
         },
         0, 1},
        {"game-started flag 2", [](Blob& b) { find(b, 18)->data[0] = 2; }, 0, 0},
        {"game-started flag with junk", [](Blob& b) { find(b, 18)->data[2] = 1; }, 0, 0},
        {"RAM one byte short", [](Blob& b) { find(b, 2)->data.pop_back(); }, 0, 0},
        {"dirty bitmap too long", [](Blob& b) { find(b, 14)->data.resize(find(b, 14)->data.size() + 4); }, 0, 0},
        {"interrupts of 10 bytes", [](Blob& b) { find(b, 4)->data.resize(10); }, 0, 0},
        {"I_MASK beyond the 11 lines", [](Blob& b) { put_u32(find(b, 4)->data, 4, 0x800); }, 0, 0},
        {"I_STAT beyond the 11 lines", [](Blob& b) { put_u32(find(b, 4)->data, 0, 0x80000001u); }, 0, 0},
        {"all 11 lines", [](Blob& b) { put_u32(find(b, 4)->data, 4, 0x7FF); }, 0, 1},
        {"counter mode beyond its 13 bits", [](Blob& b) { put_u32(find(b, 5)->data, 6 + 8, 0x2000); }, 0, 0},
        {"counter toggle 2", [](Blob& b) { put_u32(find(b, 5)->data, 24, 2); }, 0, 0},
        {"CPU of 520 bytes", [](Blob& b) { find(b, 1)->data.resize(520); }, 0, 0},
        // device records are checked by their owners before anything is applied
        {"GPU record of 0xFF", [](Blob& b) { memset(find(b, 7)->data.data(), 0xFF, find(b, 7)->data.size()); }, 0, 0},
        {"DMA walk in phase 9", [](Blob& b) { find(b, 12)->data[147] = 9; }, 0, 0},
        {"SPU record one byte short", [](Blob& b) { find(b, 9)->data.pop_back(); }, 0, 0},
        {"CD ring holding more frames than it carries", [](Blob& b) { put_u32(find(b, 21)->data, 0, 5); }, 0, 0},
        {"drive record of 0xFF", [](Blob& b) { memset(find(b, 11)->data.data(), 0xFF, find(b, 11)->data.size()); }, 0,
         0},
        {"port record of 0xFF", [](Blob& b) { memset(find(b, 13)->data.data(), 0xFF, find(b, 13)->data.size()); }, 0,
         0},
        {"motion decoder version 7", [](Blob& b) { put_u32(find(b, 15)->data, 0, 7); }, 0, 0},
        {"load slot index 200", [](Blob& b) { find(b, 20)->data[41] = 200; }, 0, 0},
        {"pending load register 33", [](Blob& b) { find(b, 20)->data[43] = 33; }, 0, 0},
        {"compressed scratchpad claiming one byte more",
         [](Blob& b) { find(b, 3)->claimed_raw = (int64_t)find(b, 3)->data.size() + 1; }, 0, 0},
        {"compressed scratchpad", [](Blob& b) { find(b, 3)->claimed_raw = (int64_t)find(b, 3)->data.size(); }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Blob b = blob;
        c.change(b);
        // A delta below -100 stands for a declared count of 0; it cannot go to build() as a
        // negative number, which there means the real count. A delta of 1 declares one section
        // more than is present, so the loader runs out of bytes.
        const int count = c.count_delta < -100 ? 0 : (int)b.sections.size() + c.count_delta;
        EXPECT_EQ(load(build(b, count)), c.accepted);
    }
}

// A value out of its range in an uncompressed section (one flipped byte of
// a saved file) is refused before anything is applied, and the reason names
// the section and the field.
TEST_F(StateLoad, OutOfRangeValuesAreRefusedNamingTheSectionAndField)
{
    // the cycle-scale section is saved only while a scale is in force
    auto scale = [](uint32_t frac, uint32_t mod_gate, uint32_t ram_gates) {
        Section s{19, std::vector<uint8_t>(12, 0)};
        put_u32(s.data, 0, frac);
        put_u32(s.data, 4, mod_gate);
        put_u32(s.data, 8, ram_gates);
        return s;
    };
    // The expected texts hold only what is certain. Setting byte 7 of the cycle count to 1 adds
    // 2^56 = 72057594037927936, but the low bytes depend on the save, so only the leading digits
    // are compared. Mask byte 5 set to 0x10 is bit 12 of the word at 4, past the 11 lines.
    const struct {
        const char* what;
        std::function<void(Blob&)> change;
        const char* reason; // parts of boot_state_last_error(): the section, then "|" and the field
    } cases[] = {
        {"the cycle count's top byte", [](Blob& b) { find(b, 6)->data[7] = 0x01; },
         "the cycle count section|field cycles is 72057594"},
        {"cycles since VBlank", [](Blob& b) { put_u32(find(b, 4)->data, 8, 0x01000000u); },
         "the interrupt section|field cycles_since_vblank is 16777216"},
        {"an interrupt mask bit of no line", [](Blob& b) { find(b, 4)->data[5] = 0x10; },
         "the interrupt section|field i_mask has bits of no interrupt line"},
        {"a misaligned PC", [](Blob& b) { find(b, 1)->data[4 * 32] |= 2; }, "the CPU section|field pc"},
        {"a GTE result far ahead", [](Blob& b) { put_u32(find(b, 20)->data, 0, 0x00100000u); },
         "the CPU timing section|field gte_ready is 1048576"},
        {"a load delay past the stall counters", [](Blob& b) { put_u32(find(b, 20)->data, 44, 256); },
         "field pending_load_delay is 256, above its limit 255"},
        {"a cycle-scale gate of 2", [&](Blob& b) { b.sections.push_back(scale(0, 2, 0)); },
         "the cycle scale section|field mod_gate_open is 2"},
        {"a cycle-scale fraction past 16 bits", [&](Blob& b) { b.sections.push_back(scale(0x10000, 0, 1)); },
         "field frac is 65536"},
        {"a device record", [](Blob& b) { find(b, 12)->data[147] = 9; }, "the DMA section"},
        {"a missing section", [](Blob& b) { b.sections.erase(b.sections.begin() + 1); }, "the RAM section is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Blob b = blob;
        c.change(b);
        EXPECT_EQ(load(build(b)), 0);
        // Read straight after load(), which makes no further load call after a refusal, so the
        // text belongs to this case.
        const std::string why = boot_state_last_error(), want = c.reason;
        // Without a "|" this is npos, and the substr below then yields the whole text as the
        // section part.
        const size_t bar = want.find('|');
        const size_t at = why.find(want.substr(0, bar));
        EXPECT_NE(at, std::string::npos) << why;
        // The field is searched for from the section name onwards, behind "): ", so a field name
        // elsewhere in the message does not count.
        if (bar != std::string::npos)
            EXPECT_NE(why.find("): " + want.substr(bar + 1), at), std::string::npos) << why;
    }
    // the largest values in range still load
    Blob b = blob;
    put_u32(find(b, 4)->data, 8, 1u << 21);
    put_u32(find(b, 20)->data, 44, 255);
    b.sections.push_back(scale(0xFFFF, 1, 1));
    EXPECT_EQ(load(build(b)), 1) << boot_state_last_error();
}

// A file that cannot be read says why, with the system's reason.
TEST_F(StateLoad, FileFailuresSayWhy)
{
    psxtest::TempDir dir("state");
    EXPECT_EQ(boot_state_load(dir.str("none.pst").c_str(), kBios, kEntry, &ctx), 0);
    EXPECT_EQ(std::string(boot_state_last_error()), "it cannot be opened: No such file or directory");
    write_file(dir.str("short.pst"), std::vector<uint8_t>(saved.begin(), saved.begin() + 30));
    EXPECT_EQ(boot_state_load(dir.str("short.pst").c_str(), kBios, kEntry, &ctx), 0);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(std::string(boot_state_last_error()).rfind("it is 30 bytes long", 0), 0u) << boot_state_last_error();
    // Half the file keeps the whole header, so the failure comes from a section that claims more
    // bytes than are left.
    write_file(dir.str("cut.pst"), std::vector<uint8_t>(saved.begin(), saved.begin() + saved.size() / 2));
    EXPECT_EQ(boot_state_load(dir.str("cut.pst").c_str(), kBios, kEntry, &ctx), 0);
    EXPECT_NE(std::string(boot_state_last_error()).find("runs past the end of the file"), std::string::npos)
        << boot_state_last_error();
}

TEST_F(StateLoad, FramingErrorsAreRefused)
{
    const std::vector<uint8_t> good = build(blob);
    std::vector<uint8_t> b = good;
    b.insert(b.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(load(b), 1) << "bytes after the declared sections are ignored";
    b = good;
    // Byte 28 is the section count.
    put_u32(b, 28, 257);
    EXPECT_EQ(load(b), 0);
    b = good;
    // A section header is the id at +0, the flag at +4 and a 64-bit length at +8, and the first
    // one starts at 36. parse() takes any non-zero flag as compressed; the loader must accept only
    // 0 and 1.
    put_u32(b, 36 + 4, 2); // compressed flag of the first section
    EXPECT_EQ(load(b), 0);
    b = good;
    b.resize(b.size() - 1);
    EXPECT_EQ(load(b), 0) << "a truncated last section";
    b = good;
    // Only the low half of the 64-bit length is overwritten; the high half is already zero.
    put_u32(b, 36 + 8, 0xFFFFFFu); // length beyond the blob
    EXPECT_EQ(load(b), 0);
}

// A repeated scratchpad section is allowed and the last one counts, unlike the game-started flag,
// where a repeat is refused.
TEST_F(StateLoad, LaterSectionsWinAndShortInterruptRecordsClearTheVBlankCount)
{
    Blob b = blob;
    Section spad = *find(b, 3);
    spad.data[7] = 0x77;
    b.sections.push_back(spad);
    // Looked up after the push_back, which may move the sections and leave an earlier pointer
    // dangling.
    Section* irq = find(b, 4);
    put_u32(irq->data, 0, 0x4);
    // Eight bytes keep I_STAT and I_MASK and cut off the VBlank count at offset 8. The count is
    // set to 500 next, so the 0 expected later can only come from the load.
    irq->data.resize(8);
    interrupts_set_cycles_since_vblank(500);
    const std::vector<uint8_t> bytes = build(b);
    // Calls the loader directly, because load() would restore the running machine before the
    // checks below could see the result.
    ASSERT_EQ(boot_state_load_buffer(bytes.data(), bytes.size(), kBios, kEntry, &ctx), 1);
    EXPECT_EQ(memory_get_scratchpad_ptr()[7], 0x77);
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), 0u);
    EXPECT_EQ(i_stat, 0x4u);
    EXPECT_EQ(memory_get_ram_ptr()[0x100], 0xAA);
    EXPECT_EQ(ctx.pc, 0x80010010u);
    EXPECT_EQ(g_boot_state_cpu_timing_restored, 1u);
}

TEST_F(StateLoad, BlobsWithCpuSectionsNeedACpu)
{
    EXPECT_EQ(boot_state_load_buffer(saved.data(), saved.size(), kBios, kEntry, nullptr), 0);
    EXPECT_EQ(fingerprint(ctx), print);
}

TEST_F(StateLoad, FilesAreReadWhole)
{
    psxtest::TempDir dir("state");
    EXPECT_EQ(boot_state_load(dir.str("none.pst").c_str(), kBios, kEntry, &ctx), 0);
    EXPECT_EQ(boot_state_load(nullptr, kBios, kEntry, &ctx), 0);
    write_file(dir.str("short.pst"), std::vector<uint8_t>(saved.begin(), saved.begin() + 30));
    EXPECT_EQ(boot_state_load(dir.str("short.pst").c_str(), kBios, kEntry, &ctx), 0);
    write_file(dir.str("cut.pst"), std::vector<uint8_t>(saved.begin(), saved.begin() + saved.size() / 2));
    EXPECT_EQ(boot_state_load(dir.str("cut.pst").c_str(), kBios, kEntry, &ctx), 0);
    // One comparison covers all four failed loads above, as none of them may change anything.
    EXPECT_EQ(fingerprint(ctx), print);
    ASSERT_EQ(boot_state_save(&ctx, kBios, kEntry, dir.str("good.pst").c_str()), 1);
    // Spoils the byte after the save, so that the 0x55 expected at the end has to come from the
    // file.
    memory_get_ram_ptr()[0x100] = 0x11;
    EXPECT_EQ(boot_state_load(dir.str("good.pst").c_str(), kBios, kEntry, &ctx), 1);
    EXPECT_EQ(memory_get_ram_ptr()[0x100], 0x55);
}

} // namespace
