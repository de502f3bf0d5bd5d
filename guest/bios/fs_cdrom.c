/* The "cdrom" device and the A0h CD helpers: files of the disc's ISO 9660
   volume opened by path (from the current directory that chdir sets, or
   from the root), read at any position and length, listed by firstfile and
   nextfile; whole sectors by CdReadSector, a file's first sector by
   CdGetLbn, the drive's status by CdGetStatus, and the drive's set-up by
   _96_init. The drive is run by polling (cd_drive.c) with its interrupt
   masked, so no handler of the kernel or the program sees these commands'
   answers; each operation sets the read mode first, since the program may
   have changed it. Whole sectors bound for word-aligned RAM go there by DMA
   channel 3, the rest byte by byte from the data FIFO. */
#include "lib.h"

#define I_CDROM 4u

static u32 drive_begin(void)
{
    const u32 mask = I_MASK;
    I_MASK = mask & ~I_CDROM;
    return mask;
}

static void drive_end(u32 mask)
{
    I_STAT = ~I_CDROM; /* the answers were ours */
    I_MASK = mask;
}

/* the directory relative paths start from */
static void cwd(IsoEntry* e)
{
    e->lba = LIB->cd_cwd_lba;
    e->size = LIB->cd_cwd_size;
    e->flags = 2;
}

static const IsoEntry* cwd_or_root(IsoEntry* e)
{
    cwd(e);
    return e->lba ? e : 0;
}

/* ---- reading sectors into memory */

typedef struct {
    u8* dst;
    u32 skip; /* bytes of the first sector before the wanted ones */
    u32 left;
} Copy;

static int dma_ok(const u8* p) { return ((u32)p & 3) == 0 && ((u32)p & 0x1FFFFFFFu) < 0x00800000u; }

static int copy_sector(void* ctx, u32 index)
{
    Copy* c = ctx;
    if (c->skip == 0 && c->left >= 2048 && dma_ok(c->dst)) {
        if (cd_dma((u32)c->dst, 512) < 0)
            return -1;
        c->dst += 2048;
        c->left -= 2048;
        return c->left ? 1 : 0;
    }
    u32 i = 0;
    for (; i < c->skip; i++)
        (void)cd_data_byte();
    for (; i < 2048 && c->left; i++, c->left--)
        *c->dst++ = cd_data_byte();
    c->skip = 0;
    return c->left ? 1 : 0;
}

/* len bytes from byte `offset` of the data that starts at lba */
static int read_bytes(u32 lba, u32 offset, void* dst, u32 len)
{
    if (!len)
        return 0;
    Copy c = {dst, offset & 2047, len};
    const u32 first = lba + (offset >> 11);
    const u32 count = (c.skip + len + 2047) >> 11;
    return cd_read(first, count, copy_sector, &c) < 0 || c.left ? -1 : 0;
}

static int set_mode(void) { return cd_set_mode(0x80); }

/* ---- the device */

static int cd_open(Fcb* f, const char* path, u32 mode)
{
    if (mode & (O_WRITE | O_CREAT))
        return E_INVAL; /* the disc is read-only */
    const u32 m = drive_begin();
    IsoEntry here, e;
    const int found = set_mode() == 0 && iso_find(cwd_or_root(&here), path, &e);
    drive_end(m);
    if (!found)
        return E_NOENT;
    if (e.flags & 2)
        return E_INVAL;
    f->first = e.lba;
    f->size = e.size;
    f->pos = 0;
    return 0;
}

static int cd_close(Fcb* f) { return 0; }

static int cd_file_read(Fcb* f, void* dst, u32 len)
{
    if (f->pos >= f->size)
        return 0;
    if (len > f->size - f->pos)
        len = f->size - f->pos;
    const u32 m = drive_begin();
    const int r = set_mode() == 0 ? read_bytes(f->first, f->pos, dst, len) : -1;
    drive_end(m);
    if (r < 0) {
        f->error = E_IO;
        return -1;
    }
    f->pos += len;
    return (int)len;
}

/* ---- listing: the n-th record of a directory that matches the pattern */

typedef struct {
    const char* pattern;
    u32 skip; /* matching records still to pass */
    u32 index; /* records seen */
    IsoRecord hit;
    int found;
} List;

static int list_record(void* ctx, const IsoRecord* r)
{
    List* l = ctx;
    l->index++;
    if (r->id_len == 0 || (r->id_len == 1 && (u8)r->id[0] <= 1))
        return 1; /* "." and "..", or a name too long */
    /* a pattern without a version matches the name without one */
    char name[32];
    u32 n = 0;
    const int versioned = lib_strchr(l->pattern, ';') != 0;
    for (; n < r->id_len && (versioned || r->id[n] != ';'); n++)
        name[n] = r->id[n];
    name[n] = 0;
    if (!fs_match(l->pattern, name))
        return 1;
    if (l->skip) {
        l->skip--;
        return 1;
    }
    l->hit = *r;
    l->found = 1;
    return 0;
}

static DirEntry* list_next(Fcb* f, DirEntry* d)
{
    const IsoEntry dir = {LIB->cd_list_lba, LIB->cd_list_size, 2};
    List l = {LIB->pattern, LIB->search_pos, 0, {{0, 0, 0}, 0, {0}}, 0};
    const u32 m = drive_begin();
    const int r = set_mode() == 0 ? iso_scan(&dir, list_record, &l) : -1;
    drive_end(m);
    if (r < 0 || !l.found)
        return 0;
    LIB->search_pos++;
    lib_memset(d, 0, sizeof *d);
    for (u32 i = 0; i < sizeof d->name - 1 && l.hit.id[i]; i++)
        d->name[i] = l.hit.id[i];
    d->attr = l.hit.e.flags;
    d->size = l.hit.e.size;
    d->head = l.hit.e.lba;
    return d;
}

/* "DIR\PATTERN": the directory part opens the listing, the rest is the
   pattern (every record when it is empty) */
static DirEntry* cd_firstfile(Fcb* f, const char* path, DirEntry* d)
{
    const char* last = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/')
            last = p + 1;
    char dir_path[LIB_PATH];
    u32 n = (u32)(last - path);
    if (n >= sizeof dir_path || lib_strlen(last) >= LIB_PATH)
        return 0;
    lib_memcpy(dir_path, path, n);
    dir_path[n] = 0;
    const u32 m = drive_begin();
    IsoEntry here, dir;
    const int found = set_mode() == 0 && iso_find(cwd_or_root(&here), dir_path, &dir);
    drive_end(m);
    if (!found || !(dir.flags & 2)) {
        LIB->last_error = E_NOENT;
        return 0;
    }
    LIB->cd_list_lba = dir.lba;
    LIB->cd_list_size = dir.size;
    lib_strcpy(LIB->pattern, *last ? last : "*");
    LIB->search_pos = 0;
    return list_next(f, d);
}

static int cd_chdir(Fcb* f, const char* path)
{
    const u32 m = drive_begin();
    IsoEntry here, e;
    const int found = set_mode() == 0 && iso_find(cwd_or_root(&here), path, &e);
    drive_end(m);
    if (!found || !(e.flags & 2))
        return E_NOENT;
    LIB->cd_cwd_lba = e.lba;
    LIB->cd_cwd_size = e.size;
    return 0;
}

static int cd_init(void)
{
    LIB->cd_cwd_lba = LIB->cd_cwd_size = 0;
    return 0;
}

const Dcb fs_cdrom_dcb = {
    .name = "cdrom",
    .flags = DEV_BLOCK | DEV_FS,
    .sector_size = 2048,
    .desc = "CD-ROM",
    .init = cd_init,
    .open = cd_open,
    .close = cd_close,
    .read = cd_file_read,
    .firstfile = cd_firstfile,
    .nextfile = list_next,
    .chdir = cd_chdir,
};

/* ---- the A0h CD helpers */

/* A4h: the first sector of a file named like "\DIR\FILE.EXT;1", or -1 */
int lib_cd_get_lbn(const char* path)
{
    const u32 m = drive_begin();
    IsoEntry e;
    const int found = set_mode() == 0 && iso_find(0, path, &e);
    drive_end(m);
    return found && !(e.flags & 2) ? (int)e.lba : -1;
}

/* A5h: count sectors from lba to dst; answers count, or -1 */
int lib_cd_read_sector(u32 count, u32 lba, void* dst)
{
    if (count >= 0x200000u)
        return -1; /* more than any disc holds: the byte count would wrap */
    const u32 m = drive_begin();
    const int r = set_mode() == 0 ? read_bytes(lba, 0, dst, count * 2048) : -1;
    drive_end(m);
    return r < 0 ? -1 : (int)count;
}

/* A6h: the drive's status byte, or -1 when it does not answer */
int lib_cd_get_status(void)
{
    const u32 m = drive_begin();
    const int s = cd_get_stat();
    drive_end(m);
    return s;
}

/* _96_init: the drive reset and set up for reading, the device in the
   table again, the current directory back at the root */
int lib_96_init(void)
{
    const u32 m = drive_begin();
    (void)cd_start();
    drive_end(m);
    fs_remove_device("cdrom");
    fs_add_device(&fs_cdrom_dcb);
    return 0;
}

int lib_96_remove(void) { return fs_remove_device("cdrom") ? 0 : -1; }
