// CHD handles: opening and checking the v5 header, hunk reads (codec, stored,
// copy of an earlier hunk) with their CRC-16, and the metadata chain.
#include "devices/chd/chd_reader.h"

#include <stdarg.h>
#include <string.h>

#include <filesystem>
#include <new>
#include <unordered_set>

#include "devices/chd/chd_internal.h"

namespace {

// Shared by the two variadic wrappers below. vsnprintf cuts a long sentence to fit and still
// terminates it; a null buffer or a length of 0 means the caller wants no text, only the code.
void format_error(char* error, size_t error_len, const char* format, va_list args)
{
    if (error && error_len) vsnprintf(error, error_len, format, args);
}

}  // namespace

// Returns `code` unchanged, so a failing path can fill in the sentence and leave the function in
// one return statement.
chd_error chd_fail(char* error, size_t error_len, chd_error code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    format_error(error, error_len, format, args);
    va_end(args);
    return code;
}

// The same for functions that report failure as an int: the result is 0 in every case.
int chd_fail_text(char* error, size_t error_len, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    format_error(error, error_len, format, args);
    va_end(args);
    return 0;
}

namespace {

// Smallest amount fetched per file read, unless the file ends sooner. It spans 262144 bytes, so 13
// uncompressed hunks of 19584 bytes (254592) can be served from one fetch when they are read in
// order.
constexpr size_t kReadAhead = 256 * 1024;

// Reads exactly `bytes` at `offset` of a file source.
bool stream_read(chd_file* chd, uint64_t offset, void* out, size_t bytes)
{
    // An earlier failed read may have left error flags set, and the seek would then fail for that
    // reason alone.
    chd->stream.clear();
    chd->stream.seekg(std::streamoff(offset));
    if (!chd->stream) {
        chd->stream.clear();
        return false;
    }
    chd->stream.read(static_cast<char*>(out), std::streamsize(bytes));
    // gcount tells how many bytes really arrived, so a file that shrank after opening shows up
    // here as a short read. The flags are cleared again so that the next read can work.
    bool ok = size_t(chd->stream.gcount()) == bytes;
    chd->stream.clear();
    return ok;
}

}  // namespace

// Returns a pointer to `bytes` bytes at `offset`, or null when the range leaves the file. For a
// memory source it points into the caller's data; for a file it points into the read-ahead buffer
// and holds only until the next view or read on this handle, which may refill or move that buffer.
const uint8_t* chd_source_view(chd_file* chd, uint64_t offset, size_t bytes)
{
    // The offset is tested first so that the subtraction cannot wrap. With 1000 bytes in the file,
    // offset 990 allows 10 bytes and offset 1000 allows 0.
    if (offset > chd->file_size || bytes > chd->file_size - offset) return nullptr;
    if (chd->memory) return chd->memory + offset;
    // The whole range must already be buffered; a partial overlap is fetched again from `offset`.
    // A request before ahead_at refills too, so reading backwards gains little from the buffer.
    if (offset >= chd->ahead_at && offset - chd->ahead_at + bytes <= chd->ahead.size())
        return chd->ahead.data() + (offset - chd->ahead_at);
    const uint64_t rest = chd->file_size - offset;
    // A large request is read at its exact size, a small one is widened to the read-ahead but not
    // past the end. With 300000 bytes in the file, 500 bytes at offset 100000 fetch the remaining
    // 200000; the same request at offset 0 fetches 262144.
    const size_t want = bytes > kReadAhead ? bytes : size_t(rest < kReadAhead ? rest : kReadAhead);
    chd->ahead.resize(want);
    chd->ahead_at = offset;
    if (!stream_read(chd, offset, chd->ahead.data(), want)) {
        // The buffer was already resized and given its new offset, so it must be emptied or later
        // calls would take the failed read for good data.
        chd->ahead.clear();
        return nullptr;
    }
    return chd->ahead.data();
}

// Copies the range out, so the result stays valid after further reads, unlike a view.
bool chd_source_read(chd_file* chd, uint64_t offset, void* out, size_t bytes)
{
    // Handled apart because a view of no bytes may be a null pointer without any failure. An empty
    // range exactly at the end of the file is accepted.
    if (bytes == 0) return offset <= chd->file_size;
    const uint8_t* at = chd_source_view(chd, offset, bytes);
    if (!at) return false;
    memcpy(out, at, bytes);
    return true;
}

namespace {

bool all_zero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Fills chd->header and chd->compressed, and checks everything the map loader and the hunk reads
// later divide by, index with or allocate from. The fields are big-endian. On failure the header
// may be partly filled, so the handle must not be used.
chd_error parse_header(chd_file* chd, char* error, size_t error_len)
{
    uint8_t raw[CHD_V5_HEADER_BYTES];
    // Only the tag, length and version are read at first, so that a file of another kind or
    // version gets its own message even if it is shorter than a version 5 header.
    if (chd->file_size < 16 || !chd_source_read(chd, 0, raw, 16))
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The file is %llu bytes long, too short for a CHD header.",
                        (unsigned long long)chd->file_size);
    if (memcmp(raw, "MComprHD", 8) != 0)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE, "The file does not start with the CHD tag \"MComprHD\".");
    chd_header& h = chd->header;
    h.length = chd_be32(raw + 8);
    h.version = chd_be32(raw + 12);
    // Tested before the length, so an image of another version is reported as such and not as one
    // with a wrong header size.
    if (h.version != 5)
        return chd_fail(error, error_len, CHDERR_UNSUPPORTED_VERSION,
                        "CHD version %u is not supported; only version 5 is.", h.version);
    if (h.length != CHD_V5_HEADER_BYTES)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The version 5 header claims %u bytes instead of %u.", h.length, CHD_V5_HEADER_BYTES);
    // Reads again from the start, now the full header. A file of 16 to 123 bytes gets through the
    // first read and stops here.
    if (!chd_source_read(chd, 0, raw, sizeof raw))
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The file is %llu bytes long and ends inside the %u-byte header.",
                        (unsigned long long)chd->file_size, CHD_V5_HEADER_BYTES);
    for (int i = 0; i < 4; ++i) h.compression[i] = chd_be32(raw + 16 + 4 * i);
    h.logicalbytes = chd_be64(raw + 32);
    h.mapoffset = chd_be64(raw + 40);
    h.metaoffset = chd_be64(raw + 48);
    h.hunkbytes = chd_be32(raw + 56);
    h.unitbytes = chd_be32(raw + 60);
    // Three 20-byte hashes at 64, 84 and 104 fill the header exactly to its end at byte 124.
    memcpy(h.rawsha1, raw + 64, 20);
    memcpy(h.sha1, raw + 84, 20);
    memcpy(h.parentsha1, raw + 104, 20);

    if (!all_zero(h.parentsha1, 20))
        return chd_fail(error, error_len, CHDERR_REQUIRES_PARENT,
                        "The CHD stores only its differences to a parent image, which is not supported.");
    // Checked before any size taken from the header is used to allocate.
    if (h.hunkbytes == 0 || h.hunkbytes > CHD_MAX_HUNK_BYTES)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The hunk size %u is outside 1 to %u bytes.", h.hunkbytes, CHD_MAX_HUNK_BYTES);
    if (h.unitbytes == 0 || h.unitbytes > h.hunkbytes)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The unit size %u does not fit the hunk size %u.", h.unitbytes, h.hunkbytes);
    if (h.logicalbytes == 0)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE, "The image claims a logical size of 0 bytes.");
    // rounded up without the sum, which wraps for sizes near 2^64
    const uint64_t hunks = h.logicalbytes / h.hunkbytes + (h.logicalbytes % h.hunkbytes != 0);
    // The cap also makes the narrowing to 32 bits below lossless. For 100000 logical bytes and
    // hunks of 19584, five full hunks cover 97920 bytes and the rest makes a sixth.
    if (hunks > CHD_MAX_HUNKS)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The logical size %llu bytes makes %llu hunks of %u bytes, more than %u.",
                        (unsigned long long)h.logicalbytes, (unsigned long long)hunks, h.hunkbytes,
                        CHD_MAX_HUNKS);
    // At least 1, since a logical size of 0 was refused above; the range messages of the hunk
    // reads rely on that when they print totalhunks - 1.
    h.totalhunks = uint32_t(hunks);
    h.unitcount = h.logicalbytes / h.unitbytes + (h.logicalbytes % h.unitbytes != 0);

    // The first slot alone decides which of the two map layouts is used, but the loop below still
    // checks a tag found in any later slot.
    chd->compressed = h.compression[0] != CHD_CODEC_NONE;
    for (int i = 0; i < 4; ++i) {
        if (h.compression[i] == CHD_CODEC_NONE) continue;
        char tag[5];
        chd_tag_text(h.compression[i], tag);
        if (!chd_codec_supported(h.compression[i]))
            return chd_fail(error, error_len, CHDERR_NOT_SUPPORTED,
                            "The codec '%s' is not supported (only the CD codecs cdzl, cdlz, cdfl and cdzs are).",
                            tag);
        // The CD codecs work frame by frame, and the division of hunkbytes by the frame size in
        // the hunk read must leave no remainder.
        if (h.hunkbytes % CHD_CD_FRAME_BYTES != 0)
            return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                            "The CD codec '%s' needs whole %u-byte frames, but hunks are %u bytes.", tag,
                            CHD_CD_FRAME_BYTES, h.hunkbytes);
    }
    // An offset equal to the file size is refused as well, because no byte of the map would be
    // left to read.
    if (h.mapoffset >= chd->file_size)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The file is %llu bytes, but its hunk map offset is %llu: the file is cut short.",
                        (unsigned long long)chd->file_size, (unsigned long long)h.mapoffset);
    if (h.mapoffset < CHD_V5_HEADER_BYTES)
        return chd_fail(error, error_len, CHDERR_INVALID_FILE,
                        "The hunk map offset %llu lies inside the header.", (unsigned long long)h.mapoffset);
    return CHDERR_NONE;
}

// Takes ownership of `chd`: it either hands the handle to the caller through `out` or closes it.
// The header must be parsed before the map is loaded, and `out` is written only on success, so it
// keeps the null the open functions put there.
chd_error finish_open(chd_file* chd, chd_file** out, char* error, size_t error_len)
{
    chd_error err = parse_header(chd, error, error_len);
    if (err == CHDERR_NONE) err = chd_map_load(chd, error, error_len);
    if (err != CHDERR_NONE) {
        chd_close(chd);
        return err;
    }
    *out = chd;
    return CHDERR_NONE;
}

// Decodes hunk `hunknum` (not a copy of another) into dest; with
// `ecc_pending`, ECC the codec left out stays to be rebuilt (see
// chd_cd_decompress) and the CRC takes its share without it.
chd_error read_stored_hunk(chd_file* chd, uint32_t hunknum, uint8_t* dest, uint8_t* ecc_pending, char* error,
                           size_t error_len)
{
    // Cleared before any path can return, so holes and stored hunks report nothing pending. The
    // size is one bit per frame, rounded up to bytes: 8 frames take (8 + 7) / 8 = 1 byte, 9 frames
    // take 2.
    if (ecc_pending) memset(ecc_pending, 0, (chd->header.hunkbytes / CHD_CD_FRAME_BYTES + 7) / 8);
    const uint32_t hunkbytes = chd->header.hunkbytes;
    if (!chd->compressed) {
        // The plain map has one 32-bit number per hunk, counted in hunks from the start of the
        // file. It is widened before the multiplication: entry 5000 with hunks of 1048576 bytes
        // gives 5242880000, which does not fit 32 bits.
        uint64_t offset = uint64_t(chd_be32(&chd->map[size_t(hunknum) * 4])) * hunkbytes;
        // Offset 0 is where the header lies, so it can stand for a hunk without data, which reads
        // as zeros. Hunks of the plain map carry no CRC, so none is checked on these paths.
        if (offset == 0) {
            memset(dest, 0, hunkbytes);
            return CHDERR_NONE;
        }
        if (!chd_source_read(chd, offset, dest, hunkbytes))
            return chd_fail(error, error_len, CHDERR_READ_ERROR,
                            "Hunk %u at offset %llu runs past the end of the %llu-byte file.", hunknum,
                            (unsigned long long)offset, (unsigned long long)chd->file_size);
        return CHDERR_NONE;
    }
    // Fields of an entry of the compressed map: type in byte 0, packed length in bytes 1 to 3,
    // file offset in 4 to 9, CRC-16 of the unpacked hunk in 10 and 11.
    const uint8_t* entry = &chd->map[size_t(hunknum) * CHD_MAP_ENTRY_BYTES];
    const uint8_t type = entry[0];
    const uint32_t length = chd_be24(entry + 1);
    const uint64_t offset = chd_be48(entry + 4);
    const uint16_t crc = chd_be16(entry + 10);
    if (offset > chd->file_size || length > chd->file_size - offset)
        return chd_fail(error, error_len, CHDERR_READ_ERROR,
                        "Hunk %u (%u bytes at offset %llu) runs past the end of the %llu-byte file.", hunknum,
                        length, (unsigned long long)offset, (unsigned long long)chd->file_size);
    if (type == CHD_COMP_NONE) {
        if (!chd_source_read(chd, offset, dest, hunkbytes))
            return chd_fail(error, error_len, CHDERR_READ_ERROR, "Hunk %u cannot be read.", hunknum);
    } else {
        // The type byte is itself the index into the four codec slots of the header. Entries that
        // copy another hunk name no codec, which is why the callers pass the number through
        // source_hunk first.
        const uint32_t codec = chd->header.compression[type];
        if (codec == CHD_CODEC_NONE)
            return chd_fail(error, error_len, CHDERR_INVALID_DATA,
                            "Hunk %u names codec slot %u, which the header leaves empty.", hunknum, type);
        // This view stays valid through the decompression because the codec gets no access to the
        // handle and cannot trigger another read.
        const uint8_t* packed = chd_source_view(chd, offset, length);
        // A null view is an error only if bytes were asked for; an entry of length 0 is left for
        // the codec to judge.
        if (!packed && length)
            return chd_fail(error, error_len, CHDERR_READ_ERROR, "Hunk %u cannot be read.", hunknum);
        // The codec writes its reason into a separate buffer so that the hunk number can be put in
        // front of it.
        char detail[160] = "";
        chd_error err = chd_cd_decompress(&chd->codecs, codec, packed, length, dest, hunkbytes, ecc_pending, detail,
                                          sizeof detail);
        if (err != CHDERR_NONE) return chd_fail(error, error_len, err, "Hunk %u: %s", hunknum, detail);
    }
    uint16_t actual = chd_crc16(dest, hunkbytes);
    // CRC-16 is linear under XOR, so the part that belongs to ECC bytes not yet in dest can be
    // worked out apart and XORed in. The result is then comparable with the stored CRC of the
    // complete hunk.
    if (ecc_pending) actual ^= chd_cd_ecc_crc_share(dest, hunkbytes / CHD_CD_FRAME_BYTES, ecc_pending);
    // By now dest has been overwritten, so after this error the buffer holds data that failed its
    // check.
    if (actual != crc)
        return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR,
                        "Hunk %u fails its CRC check (stored %04X, data gives %04X).", hunknum, crc, actual);
    return CHDERR_NONE;
}

}  // namespace

chd_error chd_open(const char* filename, int mode, chd_file* parent, chd_file** chd, char* error,
                   size_t error_len)
{
    // Cleared before any check, so the caller sees null after every failure.
    if (chd) *chd = nullptr;
    if (!filename || !chd)
        return chd_fail(error, error_len, CHDERR_INVALID_PARAMETER, "No file name or result pointer was given.");
    if (mode != CHD_OPEN_READ)
        return chd_fail(error, error_len, CHDERR_INVALID_PARAMETER, "CHD images can only be opened for reading.");
    if (parent)
        return chd_fail(error, error_len, CHDERR_NOT_SUPPORTED, "Parent images are not supported.");
    std::error_code ec;
    const std::filesystem::path path(filename);  // narrow paths are UTF-8 here
    // With an error_code argument the call does not throw; a missing path and a directory both
    // give false here.
    if (!std::filesystem::is_regular_file(path, ec))
        return chd_fail(error, error_len, CHDERR_FILE_NOT_FOUND, "%s is not a readable file.", filename);
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return chd_fail(error, error_len, CHDERR_FILE_NOT_FOUND, "%s: %s.", filename, ec.message().c_str());
    chd_file* f = new (std::nothrow) chd_file;
    if (!f) return chd_fail(error, error_len, CHDERR_OUT_OF_MEMORY, "Out of memory.");
    f->stream.open(path, std::ios::binary);
    // No codec or map has been set up yet, so a plain delete is enough; from finish_open on,
    // chd_close does the cleanup.
    if (!f->stream) {
        delete f;
        return chd_fail(error, error_len, CHDERR_FILE_NOT_FOUND, "%s cannot be opened.", filename);
    }
    // Must be set before finish_open, since every range check on the source compares against it.
    f->file_size = size;
    return finish_open(f, chd, error, error_len);
}

// The bytes are not copied: `data` must stay valid and unchanged until chd_close.
chd_error chd_open_memory(const uint8_t* data, size_t size, chd_file** chd, char* error, size_t error_len)
{
    if (chd) *chd = nullptr;
    if ((!data && size) || !chd)
        return chd_fail(error, error_len, CHDERR_INVALID_PARAMETER, "No data or result pointer was given.");
    chd_file* f = new (std::nothrow) chd_file;
    if (!f) return chd_fail(error, error_len, CHDERR_OUT_OF_MEMORY, "Out of memory.");
    // A non-null `memory` is what marks a memory source. Null data of size 0 gets this byte's
    // address instead, so that chd_source_view does not turn to the unopened stream; the header
    // check then reports the file as too short.
    static const uint8_t empty = 0;
    f->memory = data ? data : &empty;
    f->file_size = size;
    return finish_open(f, chd, error, error_len);
}

void chd_close(chd_file* chd)
{
    if (!chd) return;
    // The codec state lives inside the handle, so it has to be released before the delete.
    chd_codecs_release(&chd->codecs);
    delete chd;
}

// The pointer refers into the handle and ends with it.
const chd_header* chd_get_header(const chd_file* chd) { return chd ? &chd->header : nullptr; }

namespace {

// The hunk a read really decodes: a copy names an earlier hunk; the map
// loader checked that, so this walk always ends.
uint32_t source_hunk(const chd_file* chd, uint32_t hunknum)
{
    // Example: if hunk 9 copies 4 and 4 copies 1, the walk goes 9, 4, 1 and hunk 1 is decoded. For
    // a copy, the entry's offset field holds a hunk number, not a file position. The test of
    // `compressed` comes first because the plain map has 4-byte entries without a type.
    uint32_t source = hunknum;
    while (chd->compressed && chd->map[size_t(source) * CHD_MAP_ENTRY_BYTES] == CHD_COMP_SELF)
        source = uint32_t(chd_be48(&chd->map[size_t(source) * CHD_MAP_ENTRY_BYTES + 4]));
    return source;
}

}  // namespace

// Like chd_read, but the caller may take over the rebuilding of ECC, told by `ecc_pending` which
// frames still need it. Handle and buffer are not checked for null here.
chd_error chd_read_hunk_frames(chd_file* chd, uint32_t hunknum, uint8_t* buffer, uint8_t* ecc_pending, char* error,
                               size_t error_len)
{
    if (hunknum >= chd->header.totalhunks)
        return chd_fail(error, error_len, CHDERR_HUNK_OUT_OF_RANGE, "Hunk %u is past the last hunk %u.", hunknum,
                        chd->header.totalhunks - 1);
    // A hunk that is not made of whole frames cannot have a bit per frame; the bitmap is then not
    // passed on and stays as the caller left it.
    const bool cd = chd->header.hunkbytes % CHD_CD_FRAME_BYTES == 0;
    return read_stored_hunk(chd, source_hunk(chd, hunknum), buffer, cd ? ecc_pending : nullptr, error, error_len);
}

// Passes no bitmap, so no ECC is left pending and the CRC is taken over the finished buffer.
chd_error chd_read(chd_file* chd, uint32_t hunknum, void* buffer, char* error, size_t error_len)
{
    if (!chd || !buffer)
        return chd_fail(error, error_len, CHDERR_INVALID_PARAMETER, "No CHD handle or buffer was given.");
    if (hunknum >= chd->header.totalhunks)
        return chd_fail(error, error_len, CHDERR_HUNK_OUT_OF_RANGE, "Hunk %u is past the last hunk %u.", hunknum,
                        chd->header.totalhunks - 1);
    return read_stored_hunk(chd, source_hunk(chd, hunknum), static_cast<uint8_t*>(buffer), nullptr, error,
                            error_len);
}

namespace {

// Walks the whole chain once; a damaged chain is remembered as such.
void load_metadata(chd_file* chd)
{
    // Set before the walk, so a damaged chain is not walked again. Entries found before the damage
    // stay in `meta` and can still be returned; the error is kept with its text for searches that
    // run past them.
    chd->meta_loaded = true;
    std::unordered_set<uint64_t> seen;
    for (uint64_t offset = chd->header.metaoffset; offset != 0;) {
        // Without this a chain such as 124, 500, 124 would never end.
        if (!seen.insert(offset).second) {
            chd->meta_error = chd_fail(chd->meta_text, sizeof chd->meta_text, CHDERR_INVALID_METADATA,
                                       "The metadata chain loops back to offset %llu.", (unsigned long long)offset);
            return;
        }
        uint8_t head[16];
        if (!chd_source_read(chd, offset, head, sizeof head)) {
            chd->meta_error = chd_fail(chd->meta_text, sizeof chd->meta_text, CHDERR_INVALID_METADATA,
                                       "A metadata entry at offset %llu lies past the end of the %llu-byte file.",
                                       (unsigned long long)offset, (unsigned long long)chd->file_size);
            return;
        }
        ChdMetaEntry e;
        // An entry starts with 16 bytes: tag (4), flags (1), length (3) and the offset of the next
        // entry (8). The payload follows directly, and its position is what is kept.
        e.offset = offset + 16;
        e.tag = chd_be32(head);
        e.flags = head[4];
        e.length = chd_be24(head + 5);
        // The 16 bytes before e.offset were just read, so e.offset is at most the file size and
        // the subtraction cannot wrap.
        if (e.length > chd->file_size - e.offset) {
            chd->meta_error = chd_fail(chd->meta_text, sizeof chd->meta_text, CHDERR_INVALID_METADATA,
                                       "The metadata entry at offset %llu claims %u bytes past the end of the file.",
                                       (unsigned long long)offset, e.length);
            return;
        }
        chd->meta.push_back(e);
        offset = chd_be64(head + 8);
    }
}

}  // namespace

// Searches the list built by load_metadata and reads the payload from the source only for the
// entry it returns.
chd_error chd_get_metadata(chd_file* chd, uint32_t searchtag, uint32_t searchindex, void* output,
                           uint32_t outputlen, uint32_t* resultlen, uint32_t* resulttag, uint8_t* resultflags,
                           char* error, size_t error_len)
{
    if (!chd) return chd_fail(error, error_len, CHDERR_INVALID_PARAMETER, "No CHD handle was given.");
    // Done at the first request, so an image with a broken metadata chain still opens and its
    // hunks can be read.
    if (!chd->meta_loaded) load_metadata(chd);
    for (const ChdMetaEntry& e : chd->meta) {
        // The index counts down only on entries whose tag matches, because the tag is compared
        // first. With tags A, B, A and index 1 for A, the first A lowers it to 0, B leaves it
        // alone and the second A is returned.
        if (e.tag != searchtag || searchindex-- != 0) continue;
        // A short buffer gets the beginning of the entry without an error; the caller notices by
        // comparing resultlen with outputlen. With an outputlen of 0 the output may be null, which
        // serves to ask for the length.
        const uint32_t n = e.length < outputlen ? e.length : outputlen;
        if (n && !output)
            return chd_fail(error, error_len, CHDERR_INVALID_PARAMETER, "No metadata buffer was given.");
        if (n && !chd_source_read(chd, e.offset, output, n))
            return chd_fail(error, error_len, CHDERR_READ_ERROR, "A metadata entry cannot be read.");
        if (resultlen) *resultlen = e.length;
        if (resulttag) *resulttag = e.tag;
        if (resultflags) *resultflags = e.flags;
        return CHDERR_NONE;
    }
    // Entries past a break in the chain are unknown: that is damage, not absence.
    if (chd->meta_error != CHDERR_NONE) return chd_fail(error, error_len, chd->meta_error, "%s", chd->meta_text);
    char tag[5];
    chd_tag_text(searchtag, tag);
    return chd_fail(error, error_len, CHDERR_METADATA_NOT_FOUND, "The CHD has no further '%s' metadata.", tag);
}

// The texts are string literals, so the caller never frees them. Every enumerator has a case; a
// number in a gap of the enum, such as 1, ends at the last return.
const char* chd_error_string(chd_error err)
{
    switch (err) {
    case CHDERR_NONE: return "no error";
    case CHDERR_OUT_OF_MEMORY: return "out of memory";
    case CHDERR_INVALID_FILE: return "invalid CHD file";
    case CHDERR_INVALID_PARAMETER: return "invalid parameter";
    case CHDERR_INVALID_DATA: return "invalid data";
    case CHDERR_FILE_NOT_FOUND: return "file not found";
    case CHDERR_REQUIRES_PARENT: return "requires a parent image";
    case CHDERR_READ_ERROR: return "read error";
    case CHDERR_CODEC_ERROR: return "codec error";
    case CHDERR_HUNK_OUT_OF_RANGE: return "hunk out of range";
    case CHDERR_DECOMPRESSION_ERROR: return "decompression error";
    case CHDERR_NOT_SUPPORTED: return "not supported";
    case CHDERR_METADATA_NOT_FOUND: return "metadata not found";
    case CHDERR_UNSUPPORTED_VERSION: return "unsupported CHD version";
    case CHDERR_INVALID_METADATA: return "invalid metadata";
    }
    return "unknown error";
}
