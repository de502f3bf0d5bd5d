// Run-time replacement through a fake dispatch on the runtime's guest RAM:
// scratch placement below the stack, terminators and control bytes, the
// fixed-address passes, capture, the VRAM patches, the inspection views and
// the hooks being in place only while a table applies.
#include <gtest/gtest.h>

#include "diagnostics/diag_neighbours.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "host/xlate/text_xlate_sjis.h"
#include "xlate_fixture.h"

namespace {

// Four katakana: a record of 8 bytes that capture also takes.
const std::vector<uint8_t> kKana = {0x83, 0x41, 0x83, 0x43, 0x83, 0x45, 0x83, 0x47};
// Guest address 1 MiB into RAM, away from the stack and the scratch area below it, so a
// replacement cannot overwrite its own source record.
constexpr uint32_t kText = 0x80100000;

std::vector<uint8_t> with(std::vector<uint8_t> b, std::initializer_list<uint8_t> tail) {
    b.insert(b.end(), tail);
    return b;
}

// A test first collects table text with entry and extra, then load writes it out as one table and
// starts translation, and call plays one dispatch with a string pointer in a0. Text added after
// load has no effect until the next load, which writes all of the collected text again.
class XlateDispatch : public XlateFixture {
protected:
    CPUState cpu{};
    void SetUp() override {
        XlateFixture::SetUp();
        // Registers 29 and 31 are the stack pointer and the return address. With this stack
        // pointer the scratch area starts at 0x801FFF00 - 0x900 = 0x801FF600, the address several
        // tests expect.
        cpu.gpr[29] = 0x801FFF00;
        cpu.gpr[31] = 0x80012340;
    }
    void entry(const std::string &src, const std::string &text, const char *term = nullptr, uint32_t ram_addr = 0) {
        entries_ += "[[entry]]\nsrc_hex = \"" + src + "\"\nen = \"" + text + "\"\n";
        if (term) entries_ += std::string("term = \"") + term + "\"\n";
        if (ram_addr) entries_ += "ram_addr = " + std::to_string(ram_addr) + "\n";
    }
    void extra(const std::string &toml) { entries_ += toml; }
    void load() {
        table("t.toml", entries_);
        init("en");
    }
    void call(uint32_t a0, uint32_t pc = 0x80010000) {
        cpu.gpr[4] = a0;
        text_xlate_on_dispatch(&cpu, pc);
    }

private:
    std::string entries_;
};

// One dispatch checks more than a0: a2 points to a second copy of the record and gets the same
// scratch address. Two registers replaced in one call explain the two hits beside three calls in
// the last check.
TEST_F(XlateDispatch, ReplacesBelowTheStackOnceAndOnlyWithRoom) {
    entry(hex(kKana), "Hi");
    entry(hex({0x82, 0x67, 0x82, 0x89}), "Ho"); // the translation is itself a table record
    load();
    put(kText, with(kKana, {0x00}));
    put(kText + 0x40, with(kKana, {0x00}));
    cpu.gpr[6] = kText + 0x40; // a2 on its own
    call(kText);
    EXPECT_EQ(cpu.gpr[4], 0x801FF600u);
    EXPECT_EQ(ram(0x801FF600, 5), (std::vector<uint8_t>{0x82, 0x67, 0x82, 0x89, 0x00}));
    EXPECT_EQ(cpu.gpr[6], 0x801FF600u); // the same scratch for the next register
    // the replacement handed on is not translated again
    cpu.gpr[6] = 0;
    // A lower stack pointer would put a new replacement at 0x801FF500, so an unchanged a0 proves
    // that nothing was translated again.
    cpu.gpr[29] = 0x801FFE00;
    call(0x801FF600);
    EXPECT_EQ(cpu.gpr[4], 0x801FF600u);

    // 0x900 below this stack pointer would fall under the start of RAM at 0x80000000, so a0 must
    // stay on the original.
    cpu.gpr[29] = 0x80000800; // no valid stack
    call(kText);
    EXPECT_EQ(cpu.gpr[4], kText);
    EXPECT_NE(json("stats").find("\"calls\":3,\"hits\":2,"), std::string::npos) << json("stats");
}

// The terminator comes from the record in RAM unless the entry names one. It also decides the line
// feed: dropped in a NUL record, written as FE FF in one that ends with FF FF.
TEST_F(XlateDispatch, TerminatorsAndLineFeeds) {
    const std::vector<uint8_t> other = {0x83, 0x49, 0x83, 0x4A, 0x83, 0x4C};
    entry(hex(kKana), "Hi\\nYou");
    entry(hex(other), "Hi", "ffff");
    load();
    const std::vector<uint8_t> hi = {0x82, 0x67, 0x82, 0x89}, you = {0x82, 0x78, 0x82, 0x8F, 0x82, 0x95};
    struct Case {
        const char *what;
        std::vector<uint8_t> record;
        std::vector<uint8_t> want;
    };
    std::vector<uint8_t> nul_lf = hi, ffff_lf = hi, ffff_entry = hi;
    nul_lf.insert(nul_lf.end(), you.begin(), you.end());
    nul_lf.push_back(0x00);
    ffff_lf.insert(ffff_lf.end(), {0xFE, 0xFF});
    ffff_lf.insert(ffff_lf.end(), you.begin(), you.end());
    ffff_lf.insert(ffff_lf.end(), {0xFF, 0xFF});
    ffff_entry.insert(ffff_entry.end(), {0xFF, 0xFF});
    const Case cases[] = {
        {"NUL record: the line feed goes", with(kKana, {0x00}), nul_lf},
        {"0xFFFF record: FE FF for the line feed", with(kKana, {0xFF, 0xFF}), ffff_lf},
        {"entry says ffff over a NUL record", with(other, {0x00}), ffff_entry},
    };
    uint32_t sp = 0x801FFF00;
    for (const Case &c : cases) {
        sp -= 0x1000; // away from the scratch ring
        cpu.gpr[29] = sp;
        put(kText, std::vector<uint8_t>(16, 0x00));
        put(kText, c.record);
        call(kText);
        const uint32_t at = (sp - 0x900) & ~7u;
        ASSERT_EQ(cpu.gpr[4], at) << c.what;
        EXPECT_EQ(ram(at, c.want.size()), c.want) << c.what;
    }
}

// A full-width A is 82 60 in Shift-JIS; with the switch on it is written as 60 82. The single NUL
// at the end is not affected.
TEST_F(XlateDispatch, ByteOrderSwitchPutsTheLowByteFirst) {
    psxtest::set_switch("PSX_XLATE_LE", "1");
    entry(hex(kKana), "A");
    load();
    put(kText, with(kKana, {0x00}));
    call(kText);
    ASSERT_EQ(cpu.gpr[4], 0x801FF600u);
    EXPECT_EQ(ram(0x801FF600, 3), (std::vector<uint8_t>{0x60, 0x82, 0x00}));
}

// Both records are in the table, so a pointer that stays put is due to the control byte and not to
// a missing entry.
TEST_F(XlateDispatch, ControlBytesBlockUnlessAllowed) {
    const std::vector<uint8_t> with_01 = {0x83, 0x41, 0x01, 0x83, 0x43, 0x00};
    const std::vector<uint8_t> with_0a = {0x83, 0x41, 0x0A, 0x83, 0x43, 0x10, 0x00};
    entry(hex({0x83, 0x41, 0x01, 0x83, 0x43}), "A");
    entry(hex({0x83, 0x41, 0x0A, 0x83, 0x43, 0x10}), "B");
    load();
    put(kText, with_01);
    call(kText);
    EXPECT_EQ(cpu.gpr[4], kText); // 0x01 outside a character
    put(kText + 0x20, with_0a);
    call(kText + 0x20);
    EXPECT_EQ(cpu.gpr[4], 0x801FF600u); // line feed and 0x10 do not block

    text_xlate_reset(); // the switch is read once per run
    psxtest::set_switch("PSX_XLATE_ALLOW_NUL", "1");
    load();
    call(kText);
    EXPECT_EQ(cpu.gpr[4], 0x801FF600u);
}

// These passes write to fixed guest addresses and need no string pointer, so call(0) drives them.
// The 0xAA bytes mark what lies behind a field and show a write that runs too far.
TEST_F(XlateDispatch, GlyphLabelsInPlaceMessagesAndSeparators) {
    const std::vector<uint8_t> src10 = {0x83, 0x41, 0x83, 0x43, 0x83, 0x45, 0x83, 0x47, 0x83, 0x49};
    entry(hex(src10), "Goodbye", "ffff", 0x80120000);
    extra("[[glyph_label]]\naddr = 0x80110000\nsrc_hex = \"8341834383\"\nwidth = 7\nen = \"Hello\"\n"
          "[[glyph_label]]\naddr = 0x80110100\nsrc_hex = \"8341834383\"\nwidth = 12\nen = \"Hello\"\n"
          "[[msg_sep]]\naddr = 0x80130000\n");
    load();
    put(0x80110000, {0x83, 0x41, 0x83, 0x43, 0x83, 0xAA, 0xAA, 0xAA});
    put(0x80110100, {0x83, 0x41, 0x83, 0x43, 0x83});
    put(0x80120000, with(src10, {0xAA, 0xAA, 0xAA}));
    put(0x80130000, {0x12, 0x34});
    call(0); // the first call runs the passes
    // Hello needs 10 bytes, low byte first. Width 7 holds three whole characters, 6 bytes, and the
    // seventh byte stays as it was; width 12 holds all five and is filled up with a full-width
    // space, 40 81.
    const std::vector<uint8_t> hel = {0x67, 0x82, 0x85, 0x82, 0x8C, 0x82};
    EXPECT_EQ(ram(0x80110000, 8), with(hel, {0xAA, 0xAA}));
    EXPECT_EQ(ram(0x80110100, 12), with(hel, {0x8C, 0x82, 0x8F, 0x82, 0x40, 0x81}));
    // Goodbye is 14 bytes: cut to the record's 10, then the 0xFFFF end
    EXPECT_EQ(ram(0x80120000, 13),
              (std::vector<uint8_t>{0x66, 0x82, 0x8F, 0x82, 0x8F, 0x82, 0x84, 0x82, 0x82, 0x82, 0xFF, 0xFF, 0xAA}));
    EXPECT_EQ(ram(0x80130000, 2), (std::vector<uint8_t>{0x12, 0x34})); // the separator waits

    put(0x80130000, {0x40, 0x81});
    // One call was made above, so this loop brings the count to 512. The passes run on call 1 and
    // again on call 513, which is the single call after the check.
    for (int i = 1; i < 512; ++i) call(0);
    EXPECT_EQ(ram(0x80130000, 2), (std::vector<uint8_t>{0x40, 0x81})); // not before call 513
    call(0);
    EXPECT_EQ(ram(0x80130000, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    const std::string stats = json("stats");
    EXPECT_NE(stats.find("\"glyph_labels\":2,\"glyph_patched\":2,\"glyph_pending\":0,"), std::string::npos) << stats;
    EXPECT_NE(stats.find("\"msg_inplace\":1,\"msg_inplace_patched\":1,\"msg_inplace_pending\":0}"), std::string::npos)
        << stats;
}

// The same record seen twice stays one item whose count rises and whose pc is the latest one. The
// pointer to kText + 0x21 is not captured because the byte before it belongs to the same string.
TEST_F(XlateDispatch, CaptureKeepsStringStartsAndTracksTranslation) {
    psxtest::set_switch("PSX_XLATE_CAPTURE", "1");
    load(); // no tables: capture alone
    ASSERT_NE(g_diag_nb_dispatch_hooks, nullptr);
    put(kText, with(kKana, {0x00}));
    put(kText + 0x20, {'x'});
    put(kText + 0x21, with(kKana, {0x00})); // inside a string
    cpu.gpr[31] = 0x80054321;
    call(kText, 0x80011110);
    call(kText, 0x80022220);
    call(kText + 0x21);
    EXPECT_EQ(json("todo"), "[{\"hash\":\"" + [] {
        char h[17];
        std::snprintf(h, sizeof h, "%016llx", (unsigned long long)sj_record_hash(kKana.data(), kKana.size()));
        return std::string(h);
    }() + "\",\"addr\":\"80100000\",\"pc\":\"80022220\",\"ra\":\"80054321\",\"len\":8,\"count\":2,\"term\":\"nul\","
          "\"xl\":false,\"hex\":\"" + hex(kKana) + "\"}]");
    // a table for it: the record leaves the to-do list on reload
    table("t.toml", "[[entry]]\nsrc_hex = \"" + hex(kKana) + "\"\nen = \"x\"\n");
    EXPECT_EQ(json("reload"), "{\"reloaded\":true,\"entries\":1}");
    EXPECT_EQ(json("todo"), "[]");
    EXPECT_NE(json("captured").find("\"xl\":true"), std::string::npos);
}

// Three base-60 digits make each record distinct, with trail bytes from 0x40 to 0x7B, short of
// 0x7F, which is no Shift-JIS trail byte. The loop makes 60001 records, one more than the limit.
TEST_F(XlateDispatch, CaptureStopsGrowingAtItsLimit) {
    psxtest::set_switch("PSX_XLATE_CAPTURE", "1");
    load();
    for (uint32_t i = 0; i <= 60000; ++i) {
        put(kText, {0x83, uint8_t(0x40 + i % 60), 0x83, uint8_t(0x40 + i / 60 % 60), 0x83,
                    uint8_t(0x40 + i / 3600), 0x00});
        call(kText);
    }
    // A known record is still counted when the list is full, and it must not be listed twice.
    put(kText, {0x83, 0x40, 0x83, 0x40, 0x83, 0x40, 0x00}); // the first record again
    call(kText);
    EXPECT_NE(json("stats").find("\"distinct_captured\":60000,"), std::string::npos);
    const std::string all = json("captured", 32 << 20);
    EXPECT_EQ(all.find("\"hex\":\"834083408340\""), all.rfind("\"hex\":\"834083408340\""));
    EXPECT_NE(all.find("\"count\":2,\"term\":\"nul\",\"xl\":false,\"hex\":\"834083408340\""), std::string::npos);
}

// Pixels are 16-bit with the low byte first: 34 12 is 0x1234. An upload triggers the patch when
// its rectangle holds the whole patch and VRAM there equals the source pixels.
TEST_F(XlateDispatch, VramPatchesSwapMatchingUploads) {
    extra("[[vram_patch]]\nx = 10\ny = 20\nw = 2\nh = 1\nsrc_hex = \"34120100\"\nen_hex = \"7856ff7f\"\n");
    load();
    gr_init(vram); // the software back end over the GPU's VRAM
    ASSERT_EQ(g_gpu_text->vram_upload, text_xlate_vram_upload);
    gr_vram_write(10, 20, 0x1234);
    gr_vram_write(11, 20, 0x0001);
    g_gpu_text->vram_upload(11, 0, 64, 64); // does not hold the patch
    EXPECT_EQ(gr_vram_read(10, 20), 0x1234);
    g_gpu_text->vram_upload(0, 0, 64, 64);
    EXPECT_EQ(gr_vram_read(10, 20), 0x5678);
    EXPECT_EQ(gr_vram_read(11, 20), 0x7FFF);
    g_gpu_text->vram_upload(0, 0, 64, 64); // no longer the source pixels
    gr_vram_write(10, 20, 0x1234);
    gr_vram_write(11, 20, 0x0001);
    // Asking for this view applies patches too: the source pixels were put back without an upload,
    // so applied_now is 1 and the total 2.
    EXPECT_EQ(json("vpatch"), "{\"applied_now\":1,\"patches\":[{\"x\":10,\"y\":20,\"w\":2,\"h\":1,\"applied\":2}]}");
}

TEST_F(XlateDispatch, ViewsAndTheirLimits) {
    entry(hex(kKana), "x");
    // Without a width the label takes the length of its source, 2 bytes. The text holds quotes, a
    // backslash and a tab, which the view must escape for JSON.
    extra("[[glyph_label]]\naddr = 0x80110000\nsrc_hex = \"8341\"\nen = \"Say \\\"hi\\\"\\\\\\t\"\n");
    load();
    EXPECT_EQ(json("stats"),
              "{\"lang\":\"en\",\"apply\":true,\"capture\":false,\"table_entries\":1,\"distinct_captured\":0,"
              "\"calls\":0,\"hits\":0,\"glyph_labels\":1,\"glyph_patched\":0,\"glyph_pending\":1,"
              "\"vram_patches\":0,\"vram_applied\":0,\"msg_inplace\":0,\"msg_inplace_patched\":0,"
              "\"msg_inplace_pending\":0}");
    EXPECT_EQ(json("glyph"), "[{\"addr\":\"80110000\",\"width\":2,\"patched\":false,\"en\":\"Say \\\"hi\\\"\\\\\\u0009\"}]");
    // With too little room an entry is left out whole, which keeps the list well-formed.
    EXPECT_EQ(json("glyph", 100), "[]");
    char small[10];
    // A null view name gives the stats. Like snprintf, the call returns the full length while the
    // buffer holds 9 characters and the closing NUL.
    const int n = text_xlate_debug_json(nullptr, small, sizeof small);
    EXPECT_EQ(n, int(json("stats").size())); // counted past the cut
    EXPECT_EQ(std::string(small), json("stats").substr(0, 9));
    EXPECT_EQ(text_xlate_debug_json("stats", nullptr, 10), 0);
    EXPECT_EQ(text_xlate_debug_json("stats", small, 0), 0);
}

// Switching the language off removes both hooks, and switching back to en restores the dispatch
// hook without another load. A reset removes it as well.
TEST_F(XlateDispatch, HooksAreInPlaceOnlyWhileATableApplies) {
    EXPECT_EQ(g_diag_nb_dispatch_hooks, nullptr);
    entry(hex(kKana), "x");
    extra("[[vram_patch]]\nx = 0\ny = 0\nw = 1\nh = 1\nsrc_hex = \"0000\"\nen_hex = \"0100\"\n");
    load();
    ASSERT_NE(g_diag_nb_dispatch_hooks, nullptr);
    EXPECT_EQ(g_diag_nb_dispatch_hooks->text_xlate_on_dispatch, text_xlate_on_dispatch);
    EXPECT_EQ(g_gpu_text->vram_upload, text_xlate_vram_upload);
    text_xlate_set_language("off");
    EXPECT_EQ(g_diag_nb_dispatch_hooks, nullptr);
    EXPECT_NE(g_gpu_text->vram_upload, text_xlate_vram_upload);
    text_xlate_set_language("en");
    EXPECT_NE(g_diag_nb_dispatch_hooks, nullptr);
    text_xlate_reset();
    EXPECT_EQ(g_diag_nb_dispatch_hooks, nullptr);
}

} // namespace
