// The text model: records read out of a small RAM image, the record hash,
// capture-worthiness and the three output forms of converted text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/xlate/text_xlate_sjis.h"

namespace {

// Keeps the low 23 bits, so 0x80100000 becomes offset 0x100000. It has to stay one less than the
// size of the image in Ram.
constexpr uint32_t kMask = 0x7FFFFF;

// An 8 MiB guest RAM image with bytes placed at an address.
struct Ram {
    // Parentheses matter here: braces would build a vector of two elements instead of 0x800000
    // zero bytes.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x800000, 0x00);
    // Only the start address is masked and the copy then runs straight on, so the bytes must fit
    // before the end of the image.
    void put(uint32_t address, const std::vector<uint8_t> &b) {
        std::memcpy(&bytes[address & kMask], b.data(), b.size());
    }
    // Returns false with out unchanged when no record is found. Otherwise out holds the text
    // alone, and the kind of end comes back in term.
    bool read(uint32_t address, std::vector<uint8_t> &out, uint8_t &term) {
        uint8_t buf[kSjRecordMax];
        uint32_t len = 0;
        if (!sj_read_record(bytes.data(), kMask, address, buf, &len, &term)) return false;
        out.assign(buf, buf + len);
        return true;
    }
};

// low_first swaps the two bytes of a pair: "A" gives 82 60 without it and 60 82 with it.
std::vector<uint8_t> convert(const std::string &s, SjForm form, bool low_first = false) {
    std::vector<uint8_t> out;
    sj_convert(s, form, low_first, out);
    return out;
}

TEST(SjRecord, ReadsRecordsByTheirEnds) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool found;
        uint32_t len;
        uint8_t term;
    };
    // Neither bytes nor characters alone decide the minimum. ABC and a pair with a letter are both
    // three bytes, yet only ABC is a record; two pairs and two letters are both two characters,
    // yet only the pairs are.
    const Case cases[] = {
        {"two letters are too few", {'A', 'B', 0}, false, 0, 0},
        {"three letters", {'A', 'B', 'C', 0}, true, 3, XLATE_TERM_NUL},
        {"two pairs, 0xFFFF end", {0x82, 0x60, 0x82, 0x61, 0xFF, 0xFF}, true, 4, XLATE_TERM_FFFF},
        {"one pair and a letter", {0x82, 0x60, 'A', 0}, false, 0, 0},
        {"a lone 0xFF stays", {'A', 0xFF, 'B', 'C', 0}, true, 4, XLATE_TERM_NUL},
        {"not text at the start", {0x01, 'A', 'B', 'C', 0}, false, 0, 0},
    };
    for (const Case &c : cases) {
        Ram ram;
        ram.put(0x80100000, c.bytes);
        std::vector<uint8_t> rec;
        uint8_t term = 9;
        ASSERT_EQ(ram.read(0x80100000, rec, term), c.found) << c.what;
        if (!c.found) continue;
        EXPECT_EQ(rec.size(), c.len) << c.what;
        EXPECT_EQ(term, c.term) << c.what;
        // The case's bytes include the end marker, so only as many as the record holds are
        // compared.
        EXPECT_TRUE(std::equal(rec.begin(), rec.end(), c.bytes.begin())) << c.what;
    }
}

TEST(SjRecord, FiveHundredTwelveBytesWithoutAnEndAreNoRecord) {
    Ram ram;
    // The image is zero behind the letters, so a NUL does follow at offset 512. The read must give
    // up before accepting it.
    ram.put(0x80100000, std::vector<uint8_t>(512, 'A'));
    std::vector<uint8_t> rec;
    uint8_t term = 0;
    EXPECT_FALSE(ram.read(0x80100000, rec, term));
    ram.put(0x80100000 + 511, {0}); // one shorter: a record of 511
    ASSERT_TRUE(ram.read(0x80100000, rec, term));
    EXPECT_EQ(rec.size(), 511u);
}

TEST(SjRecord, EndsAtTheEdgeOfTheWindowAndIgnoresAddressesPastIt) {
    Ram ram;
    // The four letters fill the last bytes of the image, leaving no room for an end marker. The
    // edge itself then counts as a NUL end.
    ram.put(0x807FFFFC, {'W', 'X', 'Y', 'Z'}); // runs into 0x80800000
    std::vector<uint8_t> rec;
    uint8_t term = 0;
    ASSERT_TRUE(ram.read(0x807FFFFC, rec, term));
    EXPECT_EQ(rec, (std::vector<uint8_t>{'W', 'X', 'Y', 'Z'}));
    EXPECT_EQ(term, XLATE_TERM_NUL);
    // Both addresses below give offset 0 under the mask, so a reader that merely masked them would
    // find this ABC. The text makes a wrongly wrapped read visible.
    ram.put(0x0, {'A', 'B', 'C', 0});
    EXPECT_FALSE(ram.read(0x80800000, rec, term)); // past 8 MiB: not even read
    EXPECT_FALSE(ram.read(0x1F800000, rec, term));
}

TEST(SjRecord, HashStartsAtItsOwnValue) {
    EXPECT_EQ(sj_record_hash(nullptr, 0), 0x14650FB0739D0383ull);
    const uint8_t a = 'a';
    // One FNV-1a step: xor the byte in, then multiply by the 64-bit FNV prime, modulo 2^64. Only
    // the start value differs from the standard one, so stock FNV-1a code gives other hashes.
    EXPECT_EQ(sj_record_hash(&a, 1), (0x14650FB0739D0383ull ^ 'a') * 0x100000001B3ull);
}

TEST(SjRecord, CaptureWorthiness) {
    const std::vector<uint8_t> kana = {0x83, 0x41, 0x83, 0x43, 0x83, 0x45, 0x83, 0x47};
    std::vector<uint8_t> kana_letters = kana;
    // Nine letters tip the balance: 8 of the 17 bytes now belong to pairs, just under half.
    for (int i = 0; i < 9; ++i) kana_letters.push_back('a');
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool worthy;
    };
    // Having several pairs is not enough: the class-B case has three and still fails, while two
    // full-width letters pass.
    const Case cases[] = {
        {"four katakana pairs", kana, true},
        {"the same with nine letters", kana_letters, false},
        {"three bytes", {0x83, 0x41, 0x83}, false},
        {"one class-B pair", {0x83, 0x41, 0x88, 0x9F, 0x88, 0xA0}, false},
        {"full-width letters above 0x824E", {0x82, 0x60, 0x82, 0x61}, true},
        {"0x82 pairs up to 0x824E are not class B", {0x82, 0x40, 0x82, 0x4E}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sj_capture_worthy(c.bytes.data(), uint32_t(c.bytes.size())), c.worthy) << c.what;
}

TEST(SjConvert, FormsOrderAndControls) {
    struct Case {
        const char *text;
        SjForm form;
        bool low_first;
        std::vector<uint8_t> want;
    };
    // Letters and digits are offsets into the full-width rows: z is 0x8281 + 25 = 0x829A and 9 is
    // 0x824F + 9 = 0x8258. Message and Label put the low byte first even when low_first is false.
    // Characters without a counterpart become the space 0x8140, but not at one rate: the four-byte
    // emoji gives four spaces, the two-byte accented e only one.
    const Case cases[] = {
        {"A", SjForm::Byte, false, {0x82, 0x60}},
        {"A", SjForm::Byte, true, {0x60, 0x82}},
        {"A", SjForm::Message, false, {0x60, 0x82}},
        {"A", SjForm::Label, false, {0x60, 0x82}},
        {"\xEF\xBC\xA1", SjForm::Byte, false, {0x82, 0x60}}, // full-width A
        {"z9", SjForm::Byte, false, {0x82, 0x9A, 0x82, 0x58}},
        {"#\\^ ", SjForm::Byte, false, {0x81, 0x40, 0x81, 0x40, 0x81, 0x40, 0x81, 0x40}},
        {"?!_", SjForm::Byte, false, {0x81, 0x48, 0x81, 0x49, 0x81, 0x51}},
        {"\xF0\x9F\x98\x80", SjForm::Byte, false, {0x81, 0x40, 0x81, 0x40, 0x81, 0x40, 0x81, 0x40}},
        {"\xC3\xA9", SjForm::Byte, false, {0x81, 0x40}},
        {"\n", SjForm::Byte, false, {0x0A}},
        {"\n", SjForm::Message, false, {0xFE, 0xFF}},
        {"\n", SjForm::Label, false, {0x40, 0x81}},
        {"\f\r", SjForm::Byte, false, {0x0C, 0x0D}},
        {"\f\r", SjForm::Message, false, {0x30, 0xFC, 0x10, 0xFC}},
        {"\xE3\x81", SjForm::Byte, false, {0x81, 0x40, 0x81, 0x40}}, // cut sequence: a space a byte
    };
    for (const Case &c : cases) EXPECT_EQ(convert(c.text, c.form, c.low_first), c.want) << c.text;
}

} // namespace
