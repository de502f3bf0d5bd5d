// CD codec decoding through zlib, liblzma, libFLAC and libzstd.
//
// cdzl, cdlz, cdzs: a bitmap of one bit per frame (sync and ECC stripped),
// the length of the sector stream (2 bytes, 3 for hunks of 64 KiB or more),
// the sector stream, then the subcode stream (deflate, or zstd for cdzs).
// cdfl: a headerless FLAC stream of 16-bit big-endian stereo samples, then
// the deflated subcode right where the FLAC frames end.
#include "devices/chd/chd_codecs.h"

#include <string.h>

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include "devices/disc/cd_sector_ecc.h"
#include "devices/chd/chd_internal.h"

// Unpacks one compressed CD hunk into frames of sector data followed by subcode. chd_cd_decompress
// chooses the decoders by codec, unpacks all sectors and then all subcode into state->planes, and
// interleaves the two into the caller's buffer. Each helper decodes one stream and fails unless it
// yields exactly the expected length. Decoders are created on first use, kept in ChdCodecState and
// restarted for later streams, so a state serves one call at a time and ends with
// chd_codecs_release. A codec accepted here needs a branch in chd_cd_decompress.
int chd_codec_supported(uint32_t codec)
{
    return codec == CHD_CODEC_CD_ZLIB || codec == CHD_CODEC_CD_LZMA || codec == CHD_CODEC_CD_FLAC ||
           codec == CHD_CODEC_CD_ZSTD;
}

namespace {

// Decodes a whole raw deflate stream in one call; `what` only names the stream in the error text.
chd_error inflate_raw(ChdCodecState* state, const uint8_t* src, uint32_t src_len, uint8_t* dest,
                      uint32_t dest_len, const char* what, char* error, size_t error_len)
{
    z_stream* z = static_cast<z_stream*>(state->inflater);
    if (!z) {
        // The zeroed struct makes zlib use its default allocators.
        z = new z_stream{};
        // Negative window bits select raw deflate, with no zlib header or checksum around it.
        if (inflateInit2(z, -MAX_WBITS) != Z_OK) {
            // state->inflater is still null here, so the next call tries again from the start.
            delete z;
            return chd_fail(error, error_len, CHDERR_CODEC_ERROR, "The deflate decoder cannot start.");
        }
        state->inflater = z;
    } else if (inflateReset(z) != Z_OK) {
        return chd_fail(error, error_len, CHDERR_CODEC_ERROR, "The deflate decoder cannot restart.");
    }
    z->next_in = const_cast<Bytef*>(src);
    z->avail_in = src_len;
    z->next_out = dest;
    z->avail_out = dest_len;
    int rc = inflate(z, Z_FINISH);
    // The output count decides. A stream that fills dest without reaching its end mark returns
    // Z_OK or Z_BUF_ERROR and is accepted; damaged data is refused even if the count fits.
    if (z->total_out != dest_len || (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR))
        return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR,
                        "The deflated %s gives %lu of %u bytes (%s).", what,
                        (unsigned long)z->total_out, dest_len, z->msg ? z->msg : "data ends early");
    return CHDERR_NONE;
}

chd_error zstd_decode(ChdCodecState* state, const uint8_t* src, uint32_t src_len, uint8_t* dest,
                      uint32_t dest_len, const char* what, char* error, size_t error_len)
{
    ZSTD_DCtx* z = static_cast<ZSTD_DCtx*>(state->zstd);
    if (!z) {
        z = ZSTD_createDCtx();
        if (!z) return chd_fail(error, error_len, CHDERR_OUT_OF_MEMORY, "The zstd decoder cannot start.");
        state->zstd = z;
    }
    // One call decodes the complete input and starts afresh on a reused context.
    size_t n = ZSTD_decompressDCtx(z, dest, dest_len, src, src_len);
    // n is either a size or an error code, so this test has to precede the comparison with
    // dest_len.
    if (ZSTD_isError(n))
        return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR, "The zstd %s does not decode (%s).",
                        what, ZSTD_getErrorName(n));
    if (n != dest_len)
        return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR, "The zstd %s gives %zu of %u bytes.",
                        what, n, dest_len);
    return CHDERR_NONE;
}

// Raw LZMA as the CHD writer configures it: lc 3, lp 0, pb 2, no end mark,
// the output size known. Any dictionary at least as large as the output
// decodes it.
chd_error lzma_decode(ChdCodecState* state, const uint8_t* src, uint32_t src_len, uint8_t* dest, uint32_t dest_len,
                      char* error, size_t error_len)
{
    lzma_options_lzma opt{};
    // 4096 is liblzma's smallest dictionary. The output length suffices otherwise, because a match
    // cannot reach back before the first output byte.
    opt.dict_size = dest_len < 4096 ? 4096 : dest_len;
    opt.lc = 3;
    opt.lp = 0;
    opt.pb = 2;
    opt.ext_flags = 0;
    // The raw stream does not record its size; LZMA1EXT takes it from these fields, and the
    // decoder reports the end once that many bytes are out.
    opt.ext_size_low = dest_len;
    opt.ext_size_high = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
    // Starting again on the same stream keeps its allocations.
    lzma_stream* strm = static_cast<lzma_stream*>(state->lzma);
    if (!strm) {
        strm = new lzma_stream(LZMA_STREAM_INIT);
        // Stored before the decoder starts, so chd_codecs_release frees it even when the start
        // fails.
        state->lzma = strm;
    }
    if (lzma_raw_decoder(strm, filters) != LZMA_OK)
        return chd_fail(error, error_len, CHDERR_CODEC_ERROR, "The LZMA decoder cannot start.");
    strm->next_in = src;
    strm->avail_in = src_len;
    strm->next_out = dest;
    strm->avail_out = dest_len;
    lzma_ret rc = lzma_code(strm, LZMA_FINISH);
    uint64_t got = strm->total_out;
    // Both must hold: the decoder saw a proper end, and the output is full.
    if (rc != LZMA_STREAM_END || got != dest_len)
        return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR,
                        "The LZMA sector data gives %llu of %u bytes (liblzma code %d).",
                        (unsigned long long)got, dest_len, int(rc));
    return CHDERR_NONE;
}

// FLAC: the stream is served as a synthetic STREAMINFO header followed by
// the hunk's bytes, and samples are written out big-endian.
struct FlacJob {
    // 4 bytes of marker, 4 of metadata block header and 34 of STREAMINFO.
    uint8_t header[42];
    const uint8_t* data;
    uint32_t data_len;
    // Counts bytes handed to the decoder, which reads ahead, so it can be past the frames decoded
    // so far.
    uint64_t pos;  // in header + data
    uint8_t* out;
    uint32_t out_samples;  // stereo sample pairs wanted
    uint32_t got_samples;
    // Set by flac_write or flac_error; it stops the decode loop and fails the hunk.
    bool bad_frame;
};

// Serves header and data as one stream: header bytes singly, the data in one copy. One call may
// cross the border between them.
FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                        void* user)
{
    FlacJob* job = static_cast<FlacJob*>(user);
    const uint64_t total = sizeof job->header + uint64_t(job->data_len);
    size_t n = 0;
    while (n < *bytes && job->pos < total) {
        if (job->pos < sizeof job->header) {
            buffer[n++] = job->header[job->pos++];
        } else {
            size_t off = size_t(job->pos - sizeof job->header);
            size_t take = job->data_len - off;
            if (take > *bytes - n) take = *bytes - n;
            memcpy(buffer + n, job->data + off, take);
            n += take;
            job->pos += take;
        }
    }
    *bytes = n;
    // Zero bytes must be reported as the end, or the decoder would keep asking.
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// libFLAC needs this to work out the decode position: it subtracts its unread buffered bytes from
// the value given here. The result includes the 42 header bytes.
FLAC__StreamDecoderTellStatus flac_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* user)
{
    *offset = static_cast<FlacJob*>(user)->pos;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* user)
{
    FlacJob* job = static_cast<FlacJob*>(user);
    // Each frame carries its own format, which may differ from the synthetic header. With one
    // channel, buffer[1] would not exist.
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16) {
        job->bad_frame = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // The second bound drops surplus samples of the last block, which would otherwise run past
    // dest.
    for (uint32_t i = 0; i < frame->header.blocksize && job->got_samples < job->out_samples; ++i) {
        uint8_t* p = job->out + size_t(job->got_samples) * 4;
        for (int ch = 0; ch < 2; ++ch) {
            // The cast keeps the two's complement bits: -2 becomes 0xFFFE and is written as FF FE.
            uint16_t v = uint16_t(buffer[ch][i]);
            p[ch * 2] = uint8_t(v >> 8);
            p[ch * 2 + 1] = uint8_t(v);
        }
        ++job->got_samples;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// The decoder may resynchronise and go on after an error, so the flag is what makes the hunk fail.
void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* user)
{
    static_cast<FlacJob*>(user)->bad_frame = true;
}

// Decodes the sector plane; *used receives how many bytes of `src` the FLAC
// frames took, where the subcode stream begins.
chd_error flac_decode(ChdCodecState* state, const uint8_t* src, uint32_t src_len, uint8_t* dest,
                      uint32_t dest_len, uint32_t* used, char* error, size_t error_len)
{
    FLAC__StreamDecoder* dec = static_cast<FLAC__StreamDecoder*>(state->flac);
    if (!dec) {
        dec = FLAC__stream_decoder_new();
        if (!dec) return chd_fail(error, error_len, CHDERR_OUT_OF_MEMORY, "The FLAC decoder cannot start.");
        state->flac = dec;
    }
    // Starts from the stereo pairs in the plane and halves until at most 2352: 8 frames are 18816
    // bytes, 4704 pairs, so the block size is 2352.
    uint32_t block = dest_len / 4;
    while (block > CHD_CD_SECTOR_BYTES) block /= 2;

    FlacJob job{};
    static const uint8_t streaminfo[42] = {
        'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22,  // last metadata block: STREAMINFO, 34 bytes
        0, 0, 0, 0,                                  // block sizes (set below)
        0, 0, 0, 0, 0, 0,                            // frame sizes unknown
        0x0A, 0xC4, 0x42, 0xF0, 0, 0, 0, 0,          // 44100 Hz, 2 channels, 16 bits, length unknown
    };
    memcpy(job.header, streaminfo, sizeof job.header);
    // Smallest and largest block size get the same big-endian value; 2352 is stored as 09 30.
    job.header[8] = job.header[10] = uint8_t(block >> 8);
    job.header[9] = job.header[11] = uint8_t(block);
    job.data = src;
    job.data_len = src_len;
    job.out = dest;
    job.out_samples = dest_len / 4;

    // The decoder keeps the address of job until the finish call below, so job has to outlive the
    // loop.
    if (FLAC__stream_decoder_init_stream(dec, flac_read, nullptr, flac_tell, nullptr, nullptr, flac_write,
                                         nullptr, flac_error, &job) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return chd_fail(error, error_len, CHDERR_CODEC_ERROR, "The FLAC decoder cannot start.");
    bool ok = FLAC__stream_decoder_process_until_end_of_metadata(dec);
    while (ok && !job.bad_frame && job.got_samples < job.out_samples) {
        uint32_t before = job.got_samples;
        ok = FLAC__stream_decoder_process_single(dec);
        FLAC__StreamDecoderState st = FLAC__stream_decoder_get_state(dec);
        if (st == FLAC__STREAM_DECODER_END_OF_STREAM || st == FLAC__STREAM_DECODER_ABORTED) break;
        // Input used up is not enough to stop, since buffered frames may remain. A step that also
        // adds no samples ends the loop, which could otherwise spin on a short stream.
        if (ok && job.got_samples == before && job.pos >= sizeof job.header + uint64_t(src_len)) break;
    }
    FLAC__uint64 position = 0;
    // Has to be read before the finish call, which resets the decoder so that the next hunk can
    // start it again.
    bool have_pos = FLAC__stream_decoder_get_decode_position(dec, &position);
    FLAC__stream_decoder_finish(dec);
    if (job.got_samples != job.out_samples || job.bad_frame)
        return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR,
                        "The FLAC sector data gives %u of %u samples%s.", job.got_samples, job.out_samples,
                        job.bad_frame ? " (a damaged or foreign frame)" : "");
    // The position counts the synthetic header: 10042 means that the FLAC frames took 10000 bytes
    // and the subcode starts at src + 10000. The checks keep the subtraction from wrapping and the
    // rest inside src.
    if (!have_pos || position < sizeof job.header || position - sizeof job.header > src_len)
        return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR,
                        "The FLAC sector data does not say where it ends.");
    *used = uint32_t(position - sizeof job.header);
    return CHDERR_NONE;
}

}  // namespace

// dest must hold dest_len bytes. With ecc_pending, one bit per frame, ECC is only marked as owed;
// with null it is rebuilt here. On failure dest and ecc_pending are untouched, since both are
// written only after the two planes have decoded.
chd_error chd_cd_decompress(ChdCodecState* state, uint32_t codec, const uint8_t* src, uint32_t src_len,
                            uint8_t* dest, uint32_t dest_len, uint8_t* ecc_pending, char* error, size_t error_len)
{
    if (dest_len == 0 || dest_len % CHD_CD_FRAME_BYTES != 0)
        return chd_fail(error, error_len, CHDERR_INVALID_DATA,
                        "A CD hunk of %u bytes is not a whole number of %u-byte frames.", dest_len,
                        CHD_CD_FRAME_BYTES);
    const uint32_t frames = dest_len / CHD_CD_FRAME_BYTES;
    const uint32_t sector_bytes = frames * CHD_CD_SECTOR_BYTES;
    const uint32_t subcode_bytes = frames * CHD_CD_SUBCODE_BYTES;
    // The planes lie back to back: for 8 frames, 18816 sector bytes and then 768 of subcode. The
    // pointers are taken after the resize, which may move the buffer.
    state->planes.resize(dest_len);
    uint8_t* sectors = state->planes.data();
    uint8_t* subcode = sectors + sector_bytes;

    // Stays 0 for FLAC, whose input has no bitmap, and so switches off the sync and ECC step at
    // the end.
    uint32_t ecc_bytes = 0;
    chd_error err;
    if (codec == CHD_CODEC_CD_FLAC) {
        uint32_t used = 0;
        err = flac_decode(state, src, src_len, sectors, sector_bytes, &used, error, error_len);
        if (err == CHDERR_NONE)
            err = inflate_raw(state, src + used, src_len - used, subcode, subcode_bytes, "subcode", error,
                              error_len);
    } else {
        ecc_bytes = (frames + 7) / 8;
        // A hunk of 8 frames is 19584 bytes: 1 bitmap byte and 2 length bytes, a header of 3.
        const uint32_t len_bytes = dest_len < 65536 ? 2 : 3;
        const uint32_t head = ecc_bytes + len_bytes;
        if (src_len < head)
            return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR,
                            "The compressed CD hunk is %u bytes, shorter than its %u-byte header.", src_len, head);
        uint32_t base_len = chd_be16(src + ecc_bytes);
        // The length is big-endian: bytes 01 02 03 give 0x0102, then 0x010203.
        if (len_bytes == 3) base_len = (base_len << 8) | src[ecc_bytes + 2];
        // Comparing with the remainder avoids an overflowing sum; src_len is known to be at least
        // head by now.
        if (base_len > src_len - head)
            return chd_fail(error, error_len, CHDERR_DECOMPRESSION_ERROR,
                            "The compressed CD hunk claims %u bytes of sector data but holds %u.", base_len,
                            src_len - head);
        const uint8_t* base = src + head;
        const uint8_t* sub = base + base_len;
        const uint32_t sub_len = src_len - head - base_len;
        if (codec == CHD_CODEC_CD_ZLIB)
            err = inflate_raw(state, base, base_len, sectors, sector_bytes, "sector data", error, error_len);
        else if (codec == CHD_CODEC_CD_LZMA)
            err = lzma_decode(state, base, base_len, sectors, sector_bytes, error, error_len);
        else if (codec == CHD_CODEC_CD_ZSTD)
            err = zstd_decode(state, base, base_len, sectors, sector_bytes, "sector data", error, error_len);
        else {
            char tag[5];
            chd_tag_text(codec, tag);
            return chd_fail(error, error_len, CHDERR_NOT_SUPPORTED, "The codec '%s' is not supported.", tag);
        }
        // For cdzl the same inflater serves both streams, one after the other.
        if (err == CHDERR_NONE) {
            if (codec == CHD_CODEC_CD_ZSTD)
                err = zstd_decode(state, sub, sub_len, subcode, subcode_bytes, "subcode", error, error_len);
            else
                err = inflate_raw(state, sub, sub_len, subcode, subcode_bytes, "subcode", error, error_len);
        }
    }
    if (err != CHDERR_NONE) return err;

    // Cleared first, so frames whose bit is not set below count as complete.
    if (ecc_pending) memset(ecc_pending, 0, (frames + 7) / 8);
    for (uint32_t f = 0; f < frames; ++f) {
        uint8_t* frame = dest + size_t(f) * CHD_CD_FRAME_BYTES;
        memcpy(frame, sectors + size_t(f) * CHD_CD_SECTOR_BYTES, CHD_CD_SECTOR_BYTES);
        memcpy(frame + CHD_CD_SECTOR_BYTES, subcode + size_t(f) * CHD_CD_SUBCODE_BYTES, CHD_CD_SUBCODE_BYTES);
        // Bits run from the lowest up: frame 10 is bit 0x04 of src[1].
        if (ecc_bytes && (src[f / 8] & (1u << (f % 8)))) {
            memcpy(frame, cd_sector_sync, CD_SECTOR_SYNC_BYTES);
            if (ecc_pending) {
                // zero whatever the stream left there, as the rebuilt CRC assumes
                memset(frame + CD_SECTOR_ECC_P_OFFSET, 0, CHD_CD_SECTOR_BYTES - CD_SECTOR_ECC_P_OFFSET);
                // chd_cd_read_frame rebuilds the ECC later, when a caller asks for it, and clears
                // the bit.
                ecc_pending[f / 8] |= uint8_t(1u << (f % 8));
            } else
                cd_sector_ecc_generate(frame);
        }
    }
    return CHDERR_NONE;
}

// Also fits a state in which few or no decoders were created, as null ones are skipped.
void chd_codecs_release(ChdCodecState* state)
{
    if (z_stream* z = static_cast<z_stream*>(state->inflater)) {
        // Frees what zlib allocated inside; the struct itself came from new and goes separately.
        inflateEnd(z);
        delete z;
    }
    if (lzma_stream* l = static_cast<lzma_stream*>(state->lzma)) {
        lzma_end(l);
        delete l;
    }
    if (state->flac) FLAC__stream_decoder_delete(static_cast<FLAC__StreamDecoder*>(state->flac));
    if (state->zstd) ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(state->zstd));
    // With the pointers null, the state can be released again or used for another hunk, which
    // creates new decoders.
    state->inflater = state->lzma = state->flac = state->zstd = nullptr;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(state->planes);
}
