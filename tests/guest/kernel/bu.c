/* The "bu" device: on the first card format, files created, written,
   listed, read back, renamed, erased and brought back, the card full, the
   errors, and the card's own frames (header, directory, their check bytes)
   read raw, as another console would read the card; on the second card a
   file of its own, and the first card left as it was. */
#include "klib.h"

#define E_NOENT 2
#define E_EXIST 17
#define E_NOSPC 28
#define E_INVAL 22
#define O_CREAT 0x200u
#define BLOCK 8192u

/* Holds the bytes the card is expected to contain, so a change to a file is made here too, and
   read-backs in the other buffer are compared with it. */
static u8 out[2 * BLOCK] __attribute__((aligned(4)));
static u8 in[2 * BLOCK] __attribute__((aligned(4)));
static u8 frame[128];

/* The i >> 8 term keeps the bytes from repeating every 256: pattern(0, 0) is 0 but pattern(256, 0)
   is 1, so data read from the wrong offset shows up. Different seeds tell files apart. */
static u8 pattern(u32 i, u32 seed) { return (u8)(i * 13 + (i >> 8) + seed); }

/* a raw sector through the kernel's card driver; 1 when it was read */
static int raw(u32 port, u32 sector)
{
    bios_new_card();
    if (bios_card_read(port, sector, frame) != 1)
        return 0;
    /* Polls until the status is exactly 1. Bits 1 to 3 mean keep waiting, and any other status is
       a failure, as is running out of polls. The port's high digit picks the slot, so 0x10 asks
       for slot 1. The sector stays in frame only until the next call. */
    for (u32 spin = 0; spin < 0x100000u; spin++) {
        const u32 s = bios_card_status(port >> 4);
        if (s == 1)
            return 1;
        if (!(s & 0x0E))
            return 0;
    }
    return 0;
}

/* Joins the bytes in little-endian order one at a time, so p needs no alignment. */
static u32 word(const u8* p) { return p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

/* The last byte of a frame is the XOR of the 127 before it. A free frame with state 0xA0, next
   0xFF 0xFF and zeros elsewhere therefore ends in 0xA0. */
static int check_ok(void)
{
    u8 x = 0;
    for (int i = 0; i < 127; i++)
        x ^= frame[i];
    return x == frame[127];
}

/* how many files the listing of pattern gives; the names joined by '|' */
static u32 list(const char* pattern, char* names, u32 room)
{
    /* The parameter hides the pattern() function here. The count stops at 16, and each name is
       followed by its own '|', so one file SECOND gives "SECOND|" and no files give an empty
       string. */
    DirEntry d;
    u32 n = 0, at = 0;
    names[0] = 0;
    for (DirEntry* e = bios_firstfile(pattern, &d); e && n < 16; e = bios_nextfile(&d), n++) {
        for (u32 i = 0; i < 20 && d.name[i] && at + 2 < room; i++)
            names[at++] = d.name[i];
        names[at++] = '|';
        names[at] = 0;
    }
    return n;
}

/* Fills out from the seed and leaves it there for the caller to compare with. The upper half of
   mode carries the number of blocks to reserve when creating. Returns -1 if the open fails,
   otherwise what bios_write returned. */
static int write_file(const char* path, u32 mode, u32 len, u32 seed)
{
    for (u32 i = 0; i < len; i++)
        out[i] = pattern(i, seed);
    const int fd = bios_open(path, mode);
    if (fd < 0)
        return -1;
    const int n = bios_write(fd, out, len);
    bios_close(fd);
    return n;
}

static u32 read_file(const char* path, u32 len)
{
    /* Cleared first so that bytes from an earlier read cannot satisfy a later comparison. A result
       of 0 covers a failed open, a failed read and an empty one alike. */
    bios_memset(in, 0, sizeof in);
    const int fd = bios_open(path, 1);
    if (fd < 0)
        return 0;
    const int n = bios_read(fd, in, len);
    bios_close(fd);
    return n < 0 ? 0 : (u32)n;
}

static void first_card(void)
{
    const u32 port = 0;
    char names[160];
    kt_expect("format", (u32)bios_format("bu00:"), 1);
    kt_expect("empty after format", list("bu00:*", names, sizeof names), 0);

    /* the card's header and a free directory frame, raw */
    kt_expect("raw header", (u32)raw(port, 0), 1);
    kt_expect("header MC", (u32)(frame[0] == 'M' && frame[1] == 'C'), 1);
    kt_expect("header check byte", (u32)check_ok(), 1);
    /* Sector 5 is the directory frame of block 5, still unused after the format. */
    kt_expect("raw free frame", (u32)raw(port, 5), 1);
    kt_expect("free state", word(frame), 0xA0);
    kt_expect("free next", (u32)(frame[8] | frame[9] << 8), 0xFFFF);
    kt_expect("free check byte", (u32)check_ok(), 1);
    /* Sector 63 is the last of the 64 sectors in block 0 and repeats the header. */
    kt_expect("raw header copy", (u32)raw(port, 63), 1);
    kt_expect("header copy MC", (u32)(frame[0] == 'M' && frame[1] == 'C'), 1);

    /* a file of two blocks, written whole, then one sector changed */
    const char* name = "BESLES-00000KTEST";
    const char* file = "bu00:BESLES-00000KTEST";
    kt_expect("create and write", (u32)write_file(file, 2u << 16 | O_CREAT | 2, 2 * BLOCK, port), 2 * BLOCK);
    kt_expect("create again", (u32)bios_open(file, 2u << 16 | O_CREAT), (u32)-1);
    kt_expect("its error", (u32)bios_last_error(), E_EXIST);
    int fd = bios_open(file, 2);
    kt_expect_true("open to write", fd >= 0);
    /* Offset 8320 is the second sector of the file's second block. The same offset is changed in
       out, which keeps it equal to the whole file for the comparison below. */
    kt_expect("seek into block 2", (u32)bios_lseek(fd, (int)BLOCK + 128, 0), BLOCK + 128);
    for (u32 i = 0; i < 128; i++)
        out[BLOCK + 128 + i] = (u8)(0xC0 ^ i);
    kt_expect("write a sector", (u32)bios_write(fd, out + BLOCK + 128, 128), 128);
    /* Transfers go in whole 128-byte sectors, so 100 is refused with an error, whereas a write at
       the very end of the file just returns 0. */
    kt_expect("unaligned length", (u32)bios_write(fd, out, 100), (u32)-1);
    kt_expect("its error", (u32)bios_last_file_error(fd), E_INVAL);
    kt_expect("past the end", (u32)bios_lseek(fd, 2 * (int)BLOCK, 0), 2 * BLOCK);
    kt_expect("write past the end", (u32)bios_write(fd, out, 128), 0);
    bios_close(fd);
    kt_expect("read back", read_file(file, sizeof in), 2 * BLOCK);
    kt_expect("contents", kt_diff(in, out, 2 * BLOCK), 2 * BLOCK);

    /* asynchronously: the card file event tells the end */
    const u32 done_ev = bios_open_event(0xF4000001u, 0x0004, 0x2000, 0);
    bios_enable_event(done_ev);
    fd = bios_open(file, 0x8000u | 1);
    kt_expect_true("open async", fd >= 0);
    kt_expect("no event before", (u32)bios_test_event(done_ev), 0);
    /* The buffer still holds these same bytes from the synchronous read, so without clearing it
       the contents check could pass with nothing transferred. */
    bios_memset(in, 0, 256);
    kt_expect("async read", (u32)bios_read(fd, in, 256), 256);
    /* Tested once, without a wait loop, so the event must already be delivered when bios_read
       returns. */
    kt_expect("async end event", (u32)bios_test_event(done_ev), 1);
    kt_expect("async contents", kt_diff(in, out, 256), 256);
    bios_close(fd);
    bios_close_event(done_ev);

    /* the file's first directory frame, raw */
    kt_expect("raw frame", (u32)raw(port, 1), 1);
    kt_expect("first block state", word(frame), 0x51);
    kt_expect("file size", word(frame + 4), 2 * BLOCK);
    /* The link is stored as the block number less one: the file occupies blocks 1 and 2, so 1 here
       means block 2. 0xFFFF in the last frame ends the chain. */
    kt_expect("next block", (u32)(frame[8] | frame[9] << 8), 1);
    kt_expect_str("file name", (const char*)frame + 10, name);
    kt_expect("frame check byte", (u32)check_ok(), 1);
    kt_expect("raw last frame", (u32)raw(port, 2), 1);
    kt_expect("last block state", word(frame), 0x53);
    kt_expect("last block next", (u32)(frame[8] | frame[9] << 8), 0xFFFF);

    /* a second file, the listing, rename, erase, undelete */
    kt_expect("second file", (u32)write_file("bu00:SECOND", O_CREAT | 2, BLOCK, 7), BLOCK);
    kt_expect("two files", list("bu00:*", names, sizeof names), 2);
    kt_expect_str("their names", names, "BESLES-00000KTEST|SECOND|");
    kt_expect("pattern", list("bu00:SEC*", names, sizeof names), 1);
    kt_expect("one-letter wildcard", list("bu00:S?COND", names, sizeof names), 1);
    DirEntry d;
    kt_expect_true("entry", bios_firstfile("bu00:SECOND", &d) != 0);
    kt_expect("entry size", d.size, BLOCK);
    /* Blocks 1 and 2 belong to the first file, so this one starts at block 3. */
    kt_expect("entry block", d.head, 3);
    kt_expect("rename", (u32)bios_rename("bu00:SECOND", "bu00:THIRD"), 1);
    kt_expect("old name gone", (u32)bios_open("bu00:SECOND", 1), (u32)-1);
    kt_expect("its error", (u32)bios_last_error(), E_NOENT);
    kt_expect("renamed reads", read_file("bu00:THIRD", BLOCK), BLOCK);
    for (u32 i = 0; i < BLOCK; i++)
        out[i] = pattern(i, 7);
    kt_expect("renamed contents", kt_diff(in, out, BLOCK), BLOCK);
    kt_expect("rename onto a file", (u32)bios_rename("bu00:THIRD", file), 0);
    kt_expect("erase", (u32)bios_erase("bu00:THIRD"), 1);
    kt_expect("erased is gone", list("bu00:*", names, sizeof names), 1);
    kt_expect("raw erased frame", (u32)raw(port, 3), 1);
    /* Erasing marks the frame 0xA1 rather than the 0xA0 of a fresh one, and the file can still be
       brought back while its block is not reused. */
    kt_expect("erased state", word(frame), 0xA1);
    kt_expect("erase twice", (u32)bios_erase("bu00:THIRD"), 0);
    kt_expect("undelete", (u32)bios_undelete("bu00:THIRD"), 1);
    kt_expect("back", read_file("bu00:THIRD", BLOCK), BLOCK);
    kt_expect("back contents", kt_diff(in, out, BLOCK), BLOCK);
    kt_expect("erase again", (u32)bios_erase("bu00:THIRD"), 1);

    /* 13 blocks are free: 14 do not fit, 13 do, and then the card is full */
    kt_expect("too large", (u32)bios_open("bu00:BIG", 14u << 16 | O_CREAT), (u32)-1);
    kt_expect("its error", (u32)bios_last_error(), E_NOSPC);
    /* Creating reserves all 13 blocks at once, with no data written. That takes the erased file's
       block 3 as well, which is why the undelete below must fail. */
    fd = bios_open("bu00:BIG", 13u << 16 | O_CREAT);
    kt_expect_true("thirteen blocks", fd >= 0);
    bios_close(fd);
    kt_expect("card full", (u32)bios_open("bu00:MORE", O_CREAT), (u32)-1);
    kt_expect("undelete over a new file", (u32)bios_undelete("bu00:THIRD"), 0);
    kt_expect("first file intact", read_file(file, 2 * BLOCK), 2 * BLOCK);
    /* The second file's data replaced part of out, so the expected image is rebuilt: the seed 0
       pattern, then the one changed sector. */
    for (u32 i = 0; i < 2 * BLOCK; i++)
        out[i] = pattern(i, port);
    for (u32 i = 0; i < 128; i++)
        out[BLOCK + 128 + i] = (u8)(0xC0 ^ i);
    kt_expect("first file contents", kt_diff(in, out, 2 * BLOCK), 2 * BLOCK);
    kt_expect("missing file", (u32)bios_open("bu00:NOPE", 1), (u32)-1);
    /* This name has 21 letters, one more than the 20 a name can hold. */
    kt_expect("name too long", (u32)bios_open("bu00:ABCDEFGHIJKLMNOPQRSTU", O_CREAT), (u32)-1);
    kt_expect("no name", (u32)bios_open("bu00:", 1), (u32)-1);
}

/* the second card: a file of its own; names do not cross cards */
static void second_card(void)
{
    char names[160];
    kt_expect("format 2", (u32)bios_format("bu10:"), 1);
    kt_expect("raw header 2", (u32)raw(0x10, 0), 1);
    kt_expect("header MC 2", (u32)(frame[0] == 'M' && frame[1] == 'C'), 1);
    kt_expect("write 2", (u32)write_file("bu10:OTHER", O_CREAT | 2, 256, 9), 256);
    /* A read of 512 bytes succeeds after writing only 256 because the file's size is its whole
       reserved block. Only the written part is compared. */
    kt_expect("read 2", read_file("bu10:OTHER", 512), 512);
    kt_expect("contents 2", kt_diff(in, out, 256), 256);
    kt_expect("listing 2", list("bu10:*", names, sizeof names), 1);
    kt_expect_str("names 2", names, "OTHER|");
    kt_expect("rename across cards", (u32)bios_rename("bu10:OTHER", "bu00:OTHER"), 0);
    kt_expect("rename 2", (u32)bios_rename("bu10:OTHER", "bu10:MINE"), 1);
    kt_expect("renamed 2", list("bu10:MINE", names, sizeof names), 1);
    kt_expect("not on the first card", (u32)bios_open("bu00:MINE", 1), (u32)-1);
}

int main(void)
{
    kt_begin("bu");
    kt_expect("init", (u32)bios_init_card(1), 1);
    kt_expect("start", (u32)bios_start_card(), 1);
    bios_bu_init();
    first_card();
    second_card();
    /* the first card was left alone by the second's */
    char names[160];
    /* Relies on what first_card left behind: its first file and BIG, with THIRD erased. The
       multitap check after it expects an open on bu01 to fail. */
    kt_expect("first card kept", list("bu00:*", names, sizeof names), 2);
    kt_expect_str("first card names", names, "BESLES-00000KTEST|BIG|");
    kt_expect("multitap slot", (u32)bios_open("bu01:X", 1), (u32)-1);
    return kt_done();
}
