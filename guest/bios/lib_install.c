/* The kernel-call entries that ROM code serves (the C library, the file
   devices, program loading): written into the kernel's call tables in RAM
   (layout.h) after the kernel copy and its init, before the vectors go in,
   with the library's data set up first. An entry nobody fills keeps the
   kernel's own. */
#include "lib.h"

static int add_cdrom(void) { return fs_add_device(&fs_cdrom_dcb); }
static int add_card(void) { return fs_add_device(&fs_card_dcb); }

/* the memory-card device's set-up: its directory read afresh */
static int card_init(void)
{
    if (fs_card_dcb.init)
        fs_card_dcb.init();
    return 0;
}

/* both TTY forms are the one "tty" device */
static int add_tty(void)
{
    fs_remove_device("tty");
    return fs_add_device(&fs_tty_dcb);
}

typedef struct {
    u16 table; /* 0xA0, 0xB0 */
    u16 n;
    void* fn;
} Row;

#define A(n, f) {0xA0, n, (void*)(f)}
#define B(n, f) {0xB0, n, (void*)(f)}

static const Row rows[] = {
    /* files: the same calls in both tables */
    A(0x00, lib_open), A(0x01, lib_lseek), A(0x02, lib_read), A(0x03, lib_write), A(0x04, lib_close),
    A(0x05, lib_ioctl), A(0x07, lib_get_device_flag), A(0x08, lib_getc), A(0x09, lib_putc),
    B(0x32, lib_open), B(0x33, lib_lseek), B(0x34, lib_read), B(0x35, lib_write), B(0x36, lib_close),
    B(0x37, lib_ioctl), B(0x39, lib_get_device_flag), B(0x3A, lib_getc), B(0x3B, lib_putc),
    B(0x40, lib_chdir), B(0x41, lib_format), B(0x42, lib_firstfile), B(0x43, lib_nextfile),
    B(0x44, lib_rename), B(0x45, lib_erase), B(0x46, lib_undelete), B(0x47, fs_add_device),
    B(0x48, fs_remove_device), B(0x49, fs_print_devices), B(0x54, lib_last_error),
    B(0x55, lib_last_file_error), B(0x59, lib_testdevice),
    /* console input: an end of line */
    A(0x3B, lib_getchar), A(0x3D, lib_gets), B(0x3C, lib_getchar), B(0x3E, lib_gets),
    /* numbers and characters */
    A(0x0A, lib_todigit), A(0x0C, lib_strtoul), A(0x0D, lib_strtol), A(0x0E, lib_abs), A(0x0F, lib_abs),
    A(0x10, lib_atoi), A(0x11, lib_atoi), A(0x12, lib_atob), A(0x25, lib_toupper), A(0x26, lib_tolower),
    A(0x2F, lib_rand), A(0x30, lib_srand),
    /* non-local jumps */
    A(0x13, lib_setjmp), A(0x14, lib_longjmp),
    /* strings and memory */
    A(0x15, lib_strcat), A(0x16, lib_strncat), A(0x17, lib_strcmp), A(0x18, lib_strncmp),
    A(0x19, lib_strcpy), A(0x1A, lib_strncpy), A(0x1B, lib_strlen), A(0x1C, lib_strchr),
    A(0x1D, lib_strrchr), A(0x1E, lib_strchr), A(0x1F, lib_strrchr), A(0x20, lib_strpbrk),
    A(0x21, lib_strspn), A(0x22, lib_strcspn), A(0x23, lib_strtok), A(0x24, lib_strstr),
    A(0x27, lib_bcopy), A(0x28, lib_bzero), A(0x29, lib_bcmp), A(0x2A, lib_memcpy), A(0x2B, lib_memset),
    A(0x2C, lib_memmove), A(0x2D, lib_memcmp), A(0x2E, lib_memchr),
    /* sorting and searching */
    A(0x31, lib_qsort), A(0x35, lib_lsearch), A(0x36, lib_bsearch),
    /* the heap */
    A(0x33, lib_malloc), A(0x34, lib_free), A(0x37, lib_calloc), A(0x38, lib_realloc), A(0x39, lib_init_heap),
    A(0x3F, lib_printf),
    /* programs */
    A(0x41, lib_load_test), A(0x42, lib_load), A(0x43, lib_exec), A(0x51, lib_load_exec), A(0xA0, lib_boot),
    /* the GPU */
    A(0x46, lib_gpu_dw), A(0x47, lib_gpu_send_dma), A(0x48, lib_gpu_gp1), A(0x49, lib_gpu_cw),
    A(0x4A, lib_gpu_cwp), A(0x4B, lib_gpu_send_list), A(0x4C, lib_gpu_abort_dma), A(0x4D, lib_gpu_status),
    A(0x4E, lib_gpu_sync),
    /* the drive and the devices */
    A(0x54, lib_96_init), A(0x71, lib_96_init), A(0x56, lib_96_remove), A(0x72, lib_96_remove),
    A(0x55, card_init), A(0x70, card_init), A(0x96, add_cdrom), A(0x97, add_card), A(0x98, add_tty),
    A(0x99, add_tty), A(0xA4, lib_cd_get_lbn), A(0xA5, lib_cd_read_sector), A(0xA6, lib_cd_get_status),
};

void kv_lib_install(void)
{
    lib_memset(LIB, 0, sizeof *LIB);
    LIB->rand_next = 1; /* as if srand(1) */
    fs_init();
    for (u32 i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        const Row* r = &rows[i];
        const u32 table = r->table == 0xA0 ? KV_A0_TABLE : KV_B0_TABLE;
        RAM32(table + 4 * r->n) = (u32)r->fn;
    }
}
