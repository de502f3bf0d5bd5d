/* The "bu" device: files of a memory card ("bu00:" the card in port 1,
   "bu10:" port 2) over the card's directory, on the kernel's sector calls.
   The card is 16 blocks of 64 sectors of 128 bytes; block 0 holds the
   header sector ("MC"), one directory frame per data block (sectors 1-15:
   the block's state, the file size, the next block of the file and the
   file name, with an XOR check byte), the broken-sector list and a copy of
   the header in its last sector. A file is a chain of blocks, named in its
   first block's frame. Reads and writes are whole sectors: the position
   and the length must be multiples of 128. The directory is read again at
   every call by name, so a changed card is always seen; the asynchronous
   mode is served as the blocking one (done when the call returns). */
#include "lib.h"

#define BLOCK_BYTES 8192u
#define SECTOR 128u
#define ST_FIRST 0x51
#define ST_MIDDLE 0x52
#define ST_LAST 0x53
#define ST_FREE 0xA0
#define ST_DELETED 0x50 /* added to an in-use state by erase */
#define NO_NEXT 0xFFFFu
#define NAME_MAX 20
#define NO_UNIT 0xFFFFFFFFu
#define CARD_SPIN 0x2000000u

/* ---- sectors through the kernel: started, then waited for */

static int card_done(u32 unit)
{
    for (u32 spin = CARD_SPIN; spin; spin--) {
        const int s = k_card_wait(unit);
        if (s == 1)
            return 0;
        if (s & 0x30)
            return -1; /* failed or timed out */
    }
    return -1;
}

static int sector_io(u32 unit, u32 sector, void* buf, int write)
{
    for (int tries = 0; tries < 3; tries++) {
        const int started = write ? k_card_write(unit, sector, buf) : k_card_read(unit, sector, buf);
        if (started == 1 && card_done(unit) == 0)
            return 0;
    }
    return -1;
}

static u8 check_byte(const u8* s)
{
    u8 x = 0;
    for (u32 i = 0; i < SECTOR - 1; i++)
        x ^= s[i];
    return x;
}

/* ---- the directory */

static int load_dir(u32 unit)
{
    u8* s = LIB->card_sector;
    LIB->card_unit = NO_UNIT;
    if (sector_io(unit, 0, s, 0) < 0)
        return E_IO;
    if (s[0] != 'M' || s[1] != 'C')
        return E_FORMAT;
    for (u32 i = 0; i < CARD_FRAMES; i++) {
        if (sector_io(unit, 1 + i, s, 0) < 0)
            return E_IO;
        CardFrame* d = &LIB->card_dir[i];
        lib_memset(d, 0, sizeof *d);
        d->state = s[0];
        d->size = le32(s + 4);
        d->next = (u16)(s[8] | s[9] << 8);
        for (u32 k = 0; k < NAME_MAX && s[10 + k]; k++)
            d->name[k] = (char)s[10 + k];
    }
    LIB->card_unit = unit;
    return 0;
}

static int write_frame(u32 unit, u32 i)
{
    const CardFrame* d = &LIB->card_dir[i];
    u8* s = LIB->card_sector;
    lib_memset(s, 0, SECTOR);
    s[0] = d->state;
    for (u32 k = 0; k < 4; k++)
        s[4 + k] = (u8)(d->size >> (8 * k));
    s[8] = (u8)d->next;
    s[9] = (u8)(d->next >> 8);
    for (u32 k = 0; k < NAME_MAX && d->name[k]; k++)
        s[10 + k] = (u8)d->name[k];
    s[SECTOR - 1] = check_byte(s);
    return sector_io(unit, 1 + i, s, 1) < 0 ? E_IO : 0;
}

/* the file name after the device, without a leading separator; null when
   it is empty or too long */
static const char* file_name(const char* path)
{
    while (*path == '\\' || *path == '/')
        path++;
    const size_t n = lib_strlen(path);
    return n && n <= NAME_MAX ? path : 0;
}

/* the frame that starts the file of this name in the given state, or -1 */
static int find(const char* name, u8 state)
{
    for (int i = 0; i < CARD_FRAMES; i++) {
        const CardFrame* d = &LIB->card_dir[i];
        if (d->state == state && lib_strncmp(d->name, name, NAME_MAX) == 0)
            return i;
    }
    return -1;
}

static int is_free(u8 state) { return state == ST_FREE || (state >= 0xA1 && state <= 0xA3); }

/* New file of `blocks` blocks in the first free frames; its first frame. */
static int create(u32 unit, const char* name, u32 blocks, int* first)
{
    int chain[CARD_FRAMES];
    u32 n = 0;
    for (int i = 0; i < CARD_FRAMES && n < blocks; i++)
        if (is_free(LIB->card_dir[i].state))
            chain[n++] = i;
    if (n < blocks)
        return E_NOSPC;
    for (u32 k = 0; k < n; k++) {
        CardFrame* d = &LIB->card_dir[chain[k]];
        lib_memset(d, 0, sizeof *d);
        d->state = k == 0 ? ST_FIRST : k == n - 1 ? ST_LAST : ST_MIDDLE;
        d->next = k + 1 < n ? (u16)chain[k + 1] : NO_NEXT;
        if (k == 0) {
            d->size = blocks * BLOCK_BYTES;
            lib_strncpy(d->name, name, NAME_MAX);
        }
    }
    /* the first frame last: until it is written the file does not exist */
    for (u32 k = n; k-- > 0;)
        if (write_frame(unit, (u32)chain[k]))
            return E_IO;
    *first = chain[0];
    return 0;
}

/* ---- the device */

static int bu_open(Fcb* f, const char* path, u32 mode)
{
    const char* name = file_name(path);
    if (!name)
        return E_INVAL;
    int e = load_dir(f->unit);
    if (e)
        return e;
    int i = find(name, ST_FIRST);
    if (mode & O_CREAT) {
        if (i >= 0)
            return E_EXIST;
        const u32 blocks = mode >> 16 ? mode >> 16 : 1;
        if (blocks > CARD_FRAMES)
            return E_NOSPC;
        if ((e = create(f->unit, name, blocks, &i)))
            return e;
    } else if (i < 0) {
        return E_NOENT;
    }
    f->first = (u32)i;
    f->size = LIB->card_dir[i].size;
    f->pos = 0;
    return 0;
}

static int bu_close(Fcb* f) { return 0; }

/* The card sector holding byte `pos` of the file that starts at block
   `first`; -1 when the chain ends before it. */
static int sector_of(u32 first, u32 pos)
{
    u32 b = first;
    for (u32 k = pos / BLOCK_BYTES; k; k--) {
        b = LIB->card_dir[b].next;
        if (b >= CARD_FRAMES)
            return -1;
    }
    return (int)((b + 1) * 64 + (pos % BLOCK_BYTES) / SECTOR);
}

static int transfer(Fcb* f, u8* buf, u32 len, int write)
{
    if ((f->pos | len) % SECTOR) {
        f->error = E_INVAL;
        return -1;
    }
    if (f->pos >= f->size)
        return 0;
    if (len > f->size - f->pos)
        len = f->size - f->pos;
    if (LIB->card_unit != f->unit && load_dir(f->unit)) {
        f->error = E_IO;
        return -1;
    }
    for (u32 done = 0; done < len; done += SECTOR) {
        const int s = sector_of(f->first, f->pos);
        if (s < 0 || sector_io(f->unit, (u32)s, buf + done, write) < 0) {
            f->error = E_IO;
            return done ? (int)done : -1;
        }
        f->pos += SECTOR;
    }
    return (int)len;
}

static int bu_read(Fcb* f, void* dst, u32 len) { return transfer(f, dst, len, 0); }
static int bu_write(Fcb* f, const void* src, u32 len) { return transfer(f, (u8*)src, len, 1); }

/* Gives every block of the file that starts at frame i the state `to`
   plus its place (first, middle, last), first frame last. */
static int restate(u32 unit, int i, u8 base)
{
    int chain[CARD_FRAMES];
    int n = 0;
    for (int b = i; b >= 0 && b < CARD_FRAMES && n < CARD_FRAMES; b = LIB->card_dir[b].next == NO_NEXT ? -1 : LIB->card_dir[b].next)
        chain[n++] = b;
    for (int k = n; k-- > 0;) {
        CardFrame* d = &LIB->card_dir[chain[k]];
        d->state = (u8)(base + (k == 0 ? 1 : k == n - 1 ? 3 : 2));
        if (write_frame(unit, (u32)chain[k]))
            return E_IO;
    }
    return 0;
}

static int bu_erase(Fcb* f, const char* path)
{
    const char* name = file_name(path);
    if (!name)
        return E_INVAL;
    const int e = load_dir(f->unit);
    if (e)
        return e;
    const int i = find(name, ST_FIRST);
    return i < 0 ? E_NOENT : restate(f->unit, i, ST_FIRST - 1 + ST_DELETED);
}

/* Brings back an erased file whose blocks no new file took since. */
static int bu_undelete(Fcb* f, const char* path)
{
    const char* name = file_name(path);
    if (!name)
        return E_INVAL;
    const int e = load_dir(f->unit);
    if (e)
        return e;
    const int i = find(name, ST_FIRST + ST_DELETED);
    if (i < 0 || find(name, ST_FIRST) >= 0)
        return E_NOENT;
    for (u32 b = LIB->card_dir[i].next, n = 0; b != NO_NEXT; b = LIB->card_dir[b].next, n++)
        if (b >= CARD_FRAMES || n >= CARD_FRAMES || LIB->card_dir[b].state < 0xA2 || LIB->card_dir[b].state > 0xA3)
            return E_NOENT;
    return restate(f->unit, i, ST_FIRST - 1);
}

static int bu_rename(Fcb* f1, const char* old_path, Fcb* f2, const char* new_path)
{
    const char* from = file_name(old_path);
    const char* to = file_name(new_path);
    if (!from || !to)
        return E_INVAL;
    const int e = load_dir(f1->unit);
    if (e)
        return e;
    const int i = find(from, ST_FIRST);
    if (i < 0)
        return E_NOENT;
    if (find(to, ST_FIRST) >= 0)
        return E_EXIST;
    CardFrame* d = &LIB->card_dir[i];
    lib_memset(d->name, 0, sizeof d->name);
    lib_strncpy(d->name, to, NAME_MAX);
    return write_frame(f1->unit, (u32)i);
}

/* A formatted card: the header, every data block free, no broken sector,
   the spare sectors erased, the header's copy at the end of block 0. */
static int bu_format(Fcb* f)
{
    u8* s = LIB->card_sector;
    for (u32 sec = 0; sec < 64; sec++) {
        lib_memset(s, 0, SECTOR);
        if (sec == 0 || sec == 63) {
            s[0] = 'M';
            s[1] = 'C';
        } else if (sec <= CARD_FRAMES) {
            s[0] = ST_FREE;
            s[8] = s[9] = 0xFF;
        } else if (sec < 36) {
            s[0] = s[1] = s[2] = s[3] = 0xFF;
            s[8] = s[9] = 0xFF;
        } else {
            lib_memset(s, 0xFF, SECTOR);
        }
        if (sec < 36 || sec == 63)
            s[SECTOR - 1] = check_byte(s);
        if (sector_io(f->unit, sec, s, 1) < 0)
            return E_IO;
    }
    LIB->card_unit = NO_UNIT;
    return 0;
}

static DirEntry* bu_nextfile(Fcb* f, DirEntry* d)
{
    if (LIB->card_unit != f->unit && load_dir(f->unit))
        return 0;
    for (u32 i = LIB->search_pos; i < CARD_FRAMES; i++) {
        const CardFrame* c = &LIB->card_dir[i];
        if (c->state != ST_FIRST || !fs_match(LIB->pattern, c->name))
            continue;
        LIB->search_pos = i + 1;
        lib_memset(d, 0, sizeof *d);
        lib_strncpy(d->name, c->name, sizeof d->name); /* a 20-letter name has no end mark */
        d->attr = ST_FIRST & 0xF0;
        d->size = c->size;
        d->head = i + 1;
        return d;
    }
    LIB->search_pos = CARD_FRAMES;
    return 0;
}

static DirEntry* bu_firstfile(Fcb* f, const char* pattern, DirEntry* d)
{
    while (*pattern == '\\' || *pattern == '/')
        pattern++;
    if (lib_strlen(pattern) >= LIB_PATH)
        return 0;
    const int e = load_dir(f->unit);
    if (e) {
        LIB->last_error = (u32)e;
        return 0;
    }
    lib_strcpy(LIB->pattern, *pattern ? pattern : "*");
    LIB->search_pos = 0;
    return bu_nextfile(f, d);
}

static int bu_init(void)
{
    LIB->card_unit = NO_UNIT;
    return 0;
}

const Dcb fs_card_dcb = {
    .name = "bu",
    .flags = DEV_BLOCK | DEV_FS,
    .sector_size = SECTOR,
    .desc = "MEMORY CARD",
    .init = bu_init,
    .open = bu_open,
    .close = bu_close,
    .read = bu_read,
    .write = bu_write,
    .erase = bu_erase,
    .undelete = bu_undelete,
    .firstfile = bu_firstfile,
    .nextfile = bu_nextfile,
    .format = bu_format,
    .rename = bu_rename,
};
