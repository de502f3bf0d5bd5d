/* Booting from the disc as the console's shell does: the ISO 9660 volume
   descriptor, the path of SYSTEM.CNF's BOOT line (PSX.EXE without one)
   walked through the directories, the kernel configured from its TCB,
   EVENT and STACK lines (SetConf), then the PS-X EXE: its header into the
   scratchpad and its image straight into RAM by DMA channel 3. Directory
   records and SYSTEM.CNF are read byte by byte from the data FIFO, so no
   sector buffer is needed. */
#include "layout.h"
#include "shell.h"

#define PATH_MAX_LEN 64

typedef struct {
    u32 lba, size;
    u8 flags; /* bit 1: directory */
} IsoEntry;

static u32 le32(const u8* p) { return p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
static u8 upper(u8 c) { return c >= 'a' && c <= 'z' ? (u8)(c - 32) : c; }

static void skip(u32 n)
{
    while (n--)
        (void)cd_data_byte();
}

/* ---- the volume descriptor at LBA 16: the root directory */

static int pvd_sector(void* ctx, u32 index)
{
    IsoEntry* root = ctx;
    static const char id[6] = {1, 'C', 'D', '0', '0', '1'};
    for (int i = 0; i < 6; i++)
        if (cd_data_byte() != (u8)id[i])
            return -1;
    skip(156 - 6);
    u8 rec[34];
    for (int i = 0; i < 34; i++)
        rec[i] = cd_data_byte();
    root->lba = le32(rec + 2);
    root->size = le32(rec + 10);
    root->flags = rec[25];
    return 0;
}

/* ---- one directory: the record named like the path component */

typedef struct {
    const char* name; /* component, ended by '\\', '/', ';' or NUL */
    IsoEntry found;
    int hit;
} DirScan;

static int component_end(char c) { return c == 0 || c == '\\' || c == '/' || c == ';'; }

/* Record identifiers end at ';' (the version); "NAME." is a name without
   extension. Letters compare without case. */
static int name_matches(const char* want, const u8* id, u32 len)
{
    u32 n = 0;
    while (n < len && id[n] != ';')
        n++;
    if (n && id[n - 1] == '.')
        n--;
    u32 i = 0;
    for (; i < n; i++)
        if (component_end(want[i]) || upper((u8)want[i]) != upper(id[i]))
            return 0;
    return component_end(want[i]);
}

static int dir_sector(void* ctx, u32 index)
{
    DirScan* d = ctx;
    u32 pos = 0;
    while (pos < 2048) {
        const u32 len = cd_data_byte();
        if (len == 0)
            return 1; /* the rest of this sector is padding */
        if (len < 34 || pos + len > 2048)
            return -1;
        u8 rec[33];
        rec[0] = (u8)len;
        for (int i = 1; i < 33; i++)
            rec[i] = cd_data_byte();
        const u32 id_len = rec[32];
        if (33 + id_len > len)
            return -1;
        u8 id[32];
        for (u32 i = 0; i < id_len; i++) {
            const u8 c = cd_data_byte();
            if (i < sizeof id)
                id[i] = c;
        }
        skip(len - 33 - id_len);
        pos += len;
        if (id_len <= sizeof id && name_matches(d->name, id, id_len)) {
            d->found.lba = le32(rec + 2);
            d->found.size = le32(rec + 10);
            d->found.flags = rec[25];
            d->hit = 1;
            return 0;
        }
    }
    return 1;
}

/* Walks path ("DIR\FILE.EXE;1") from the root; 1 when it names a file. */
static int iso_find(const char* path, IsoEntry* out)
{
    IsoEntry cur;
    if (cd_read(16, 1, pvd_sector, &cur) < 0)
        return 0;
    for (const char* p = path;;) {
        while (*p == '\\' || *p == '/')
            p++;
        if (!(cur.flags & 2) || component_end(*p))
            return 0;
        DirScan d = {p, {0, 0, 0}, 0};
        if (cd_read(cur.lba, (cur.size + 2047) >> 11, dir_sector, &d) < 0 || !d.hit)
            return 0;
        cur = d.found;
        while (!component_end(*p))
            p++;
        if (*p != '\\' && *p != '/')
            break;
    }
    if (cur.flags & 2)
        return 0;
    *out = cur;
    return 1;
}

/* ---- SYSTEM.CNF: the BOOT line */

/* the kernel's configuration lines, in SetConf's order */
enum { CNF_EVENT, CNF_TCB, CNF_STACK };

typedef struct {
    u32 left;              /* file bytes not read yet */
    char* path;            /* PATH_MAX_LEN bytes: what follows "cdrom:" */
    int hit;
    u32 conf[3];           /* the console's defaults unless a line names them */
} CnfScan;

static int starts_with(const char* s, const char* word)
{
    for (; *word; s++, word++)
        if (upper((u8)*s) != (u8)*word)
            return 0;
    return 1;
}

/* "KEY = value" (spaces optional, any case): where the value starts, or 0 */
static const char* value_of(const char* line, const char* key)
{
    if (!starts_with(line, key))
        return 0;
    while (*key++)
        line++;
    while (*line == ' ' || *line == '\t')
        line++;
    if (*line++ != '=')
        return 0;
    while (*line == ' ' || *line == '\t')
        line++;
    return line;
}

/* "BOOT = cdrom:\DIR\NAME;1" */
static int boot_line(const char* line, char* path)
{
    line = value_of(line, "BOOT");
    if (!line || !starts_with(line, "CDROM:"))
        return 0;
    line += 6;
    int n = 0;
    while (*line && *line != ' ' && *line != '\t' && n < PATH_MAX_LEN - 1)
        path[n++] = *line++;
    path[n] = 0;
    return n > 0;
}

/* "EVENT = 10": the hexadecimal value */
static int conf_line(const char* line, const char* key, u32* value)
{
    line = value_of(line, key);
    if (!line)
        return 0;
    u32 v = 0;
    int digits = 0;
    for (;; line++, digits++) {
        const u8 c = upper((u8)*line);
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            break;
        v = v << 4 | (u32)d;
    }
    if (!digits)
        return 0;
    *value = v;
    return 1;
}

static int cnf_sector(void* ctx, u32 index)
{
    CnfScan* c = ctx;
    char line[96];
    u32 n = 0;
    for (u32 i = 0; i < 2048 && c->left; i++) {
        const char ch = (char)cd_data_byte();
        c->left--;
        const int eol = ch == '\r' || ch == '\n';
        if (!eol && n < sizeof line - 1)
            line[n++] = ch;
        if (!eol && c->left && i < 2047)
            continue;
        line[n] = 0;
        n = 0;
        if (boot_line(line, c->path))
            c->hit = 1;
        conf_line(line, "EVENT", &c->conf[CNF_EVENT]);
        conf_line(line, "TCB", &c->conf[CNF_TCB]);
        conf_line(line, "STACK", &c->conf[CNF_STACK]);
    }
    return 0; /* the lines are expected in the first sector */
}

/* ---- the PS-X EXE */

typedef struct {
    u32 t_addr, t_words; /* image destination and size in words */
    u32 done;            /* words moved so far */
} ExeLoad;

static int exe_sector(void* ctx, u32 index)
{
    ExeLoad* e = ctx;
    if (index == 0) {
        static const char magic[8] = {'P', 'S', '-', 'X', ' ', 'E', 'X', 'E'};
        u8 h[0x50];
        for (int i = 0; i < 0x50; i++)
            h[i] = cd_data_byte();
        for (int i = 0; i < 8; i++)
            if (h[i] != (u8)magic[i])
                return -1;
        for (int i = 0; i < 0x50 / 4; i++)
            IO32(KV_EXE_HEADER + 4 * i) = le32(h + 4 * i);
        e->t_addr = le32(h + 0x18);
        e->t_words = le32(h + 0x1C) / 4;
        return e->t_words ? 1 : 0;
    }
    u32 words = e->t_words - e->done;
    if (words > 512)
        words = 512;
    if (cd_dma(e->t_addr + 4 * e->done, words) < 0)
        return -1;
    e->done += words;
    return e->done < e->t_words ? 1 : 0;
}

static void print_path(const char* p)
{
    print("kelvanite bios: boot cdrom:");
    print(p);
    rom_putchar('\n');
}

int disc_boot_load(void)
{
    if (!cd_start())
        return 0;
    char path[PATH_MAX_LEN];
    IsoEntry f;
    if (iso_find("SYSTEM.CNF;1", &f)) {
        CnfScan c = {f.size, path, 0, {16, 4, KV_DEFAULT_SP}};
        if (cd_read(f.lba, 1, cnf_sector, &c) < 0 || !c.hit)
            return -1;
        rom_set_conf(c.conf[CNF_EVENT], c.conf[CNF_TCB], c.conf[CNF_STACK]);
    } else {
        const char fallback[] = "\\PSX.EXE;1";
        for (u32 i = 0; i < sizeof fallback; i++)
            path[i] = fallback[i];
    }
    print_path(path);
    if (!iso_find(path, &f) || f.size < 2048)
        return -1;
    ExeLoad e = {0, 0, 0};
    const u32 sectors = (f.size + 2047) >> 11;
    if (cd_read(f.lba, sectors, exe_sector, &e) < 0 || !e.t_words || e.done != e.t_words)
        return -1;
    return 1;
}
