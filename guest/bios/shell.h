/* What the shell's units share: register access, the TTY, the drive's
   command and sector protocol (cd_drive.c) and the disc boot (disc_boot.c).
   ROM code has no writable data: all state lives on the shell's stack in the
   scratchpad (layout.h). */
#ifndef KV_SHELL_H
#define KV_SHELL_H

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

#define IO32(a) (*(volatile u32*)(a))
#define I_STAT IO32(0xBF801070)
#define I_MASK IO32(0xBF801074)
#define DPCR   IO32(0xBF8010F0)
#define RAM32(a) (*(volatile u32*)(0xA0000000u | (a)))

static inline u32 le32(const u8* p) { return p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
static inline u8 upper(u8 c) { return c >= 'a' && c <= 'z' ? (u8)(c - 32) : c; }

void rom_putchar(int c);
void print(const char* s);
/* SetConf and GetConf through the kernel-call vector */
void rom_set_conf(u32 events, u32 tcbs, u32 stack);
void rom_get_conf(u32* events, u32* tcbs, u32* stack);

/* ---- the drive ---- */
/* Resets the drive and asks for its status; 1 when a disc is ready. */
int cd_start(void);
/* SetMode with one mode byte; 0, or -1 when the drive refused it. */
int cd_set_mode(u8 mode);
/* GetStat: the status byte, or -1 when the drive did not answer. */
int cd_get_stat(void);
/* Called once per sector of a read with the sector in the data FIFO:
   returns 1 for the next sector, 0 to end the read early, -1 on failure. */
typedef int (*cd_sector_fn)(void* ctx, u32 index);
/* Reads count sectors from lba at double speed; 0 when the consumer got
   what it wanted, -1 when the drive or the consumer failed. */
int cd_read(u32 lba, u32 count, cd_sector_fn fn, void* ctx);
/* The next byte of the data FIFO. */
u8 cd_data_byte(void);
/* DMA channel 3: the next `words` words of the data FIFO to RAM at `addr`. */
int cd_dma(u32 addr, u32 words);

/* ---- ISO 9660 (iso9660.c) ---- */
typedef struct {
    u32 lba, size;
    u8 flags; /* bit 1: directory */
} IsoEntry;
/* One directory record as a scan hands it over; id_len 0 for a name too
   long to keep. */
typedef struct {
    IsoEntry e;
    u8 id_len;
    char id[32];
} IsoRecord;
/* returns 1 for the next record, 0 to stop the scan */
typedef int (*iso_record_fn)(void* ctx, const IsoRecord* r);
/* The root directory from the volume descriptor; 0, or -1 on failure. */
int iso_root(IsoEntry* out);
/* Every record of a directory: 0 when fn stopped the scan, 1 when it saw
   them all, -1 when the directory could not be read. */
int iso_scan(const IsoEntry* dir, iso_record_fn fn, void* ctx);
/* Whether a path component (ended by '\\', '/', ';' or NUL) names the
   record: the version and a bare trailing '.' are ignored, letters compare
   without case. */
int iso_name_matches(const char* want, const char* id, u32 len);
/* Walks path from the directory `from` (from the root when it is null or
   the path starts with a separator); 1 when every component was found, the
   last one (file or directory) in *out. */
int iso_find(const IsoEntry* from, const char* path, IsoEntry* out);

/* ---- the ROM library ---- */
/* Fills the call-table entries ROM code serves (lib_install.c). */
void kv_lib_install(void);

/* ---- booting from the disc ---- */
/* Loads the disc's boot program (SYSTEM.CNF's BOOT line, else PSX.EXE) and
   puts its header words at KV_EXE_HEADER: 1 when loaded, 0 without a disc,
   -1 when the disc could not be booted. */
int disc_boot_load(void);

#endif
