/* The kernel of the stand-in BIOS: its init (data cleared, the default
   configuration of 16 events and 4 threads, the interrupt chain with the
   system-call, root-counter and port handlers) and the call tables with
   the console's A0/B0/C0 function numbers. ROM code fills the entries the
   ROM library serves after the copy (kv_lib_install); every entry nobody
   serves names itself on the TTY. All kernel data lives in BSS outside the
   kernel window. */
#include "kernel.h"

/* Ties the kernel's units together: kernel_init brings up their state, and constant address tables
   let calls reach their functions by number. Most prototypes serve only to give the tables those
   addresses. k_header leads to the call entries, the exception entry and kernel_init, which must
   run before a unit's state is used. Table sizes and order must agree with the offsets in
   layout.h, because k_get_b0_table and k_get_c0_table return those fixed addresses, not the
   symbols defined here. */
extern u32 __kbss_start[], __kbss_end[];

void a0_entry(void);
void b0_entry(void);
void c0_entry(void);
void exc_entry(void);
void k_unserved_a0(void);
void k_unserved_b0(void);
void k_unserved_c0(void);

/* the services, by unit */
int k_puts(const char* s);
u32 k_get_system_info(u32 index);
/* Does not come back: it ends in k_park, so a caller must not count on the code after the call. */
void k_system_error(u32 type, u32 code);
void k_flush_cache(void);
u32 k_get_c0_table(void);
u32 k_get_b0_table(void);
int k_free_evcb_slot(void);
int k_free_tcb_slot(void);
void k_unresolved_exception(void);
void k_hook_entry_int(u32 buffer);
void k_reset_entry_int(void);
int k_enqueue_syscall_handler(u32 prio);
u32 k_open_event(u32 cls, u32 spec, u32 mode, u32 func);
int k_close_event(u32 h);
int k_wait_event(u32 h);
int k_test_event(u32 h);
int k_enable_event(u32 h);
int k_disable_event(u32 h);
int k_undeliver_event(u32 cls, u32 spec);
u32 k_open_thread(u32 pc, u32 sp, u32 gp);
int k_close_thread(u32 handle);
int k_change_thread(u32 handle);
/* Set, get and reset refuse counter 3, which has no counter registers here; start and stop accept
   it, since they only change its line in I_MASK. */
int k_set_rcnt(u32 spec, u32 target, u32 mode);
int k_get_rcnt(u32 spec);
int k_start_rcnt(u32 spec);
int k_stop_rcnt(u32 spec);
int k_reset_rcnt(u32 spec);
int k_change_clear_rcnt(u32 n, u32 flag);
int k_init_pad(u8* buf1, u32 size1, u8* buf2, u32 size2);
int k_start_pad(void);
int k_stop_pad(void);
/* Passes null buffers to k_init_pad, so buffers given to an earlier InitPAD are no longer filled. */
int k_pad_init_and_start(u32 type, u32* dest, u32 unused1, u32 unused2);
u32 k_pad_get_buttons(void);
int k_change_clear_pad(u32 flag);
int k_init_card(u32 pad_enable);
int k_start_card(void);
int k_stop_card(void);
int k_card_read(u32 port, u32 sector, u8* dst);
int k_card_write(u32 port, u32 sector, u8* src);
int k_card_info(u32 port);
int k_card_load(u32 port);
void k_new_card(void);
u32 k_card_status(u32 slot);
u32 k_wait_card_status(u32 slot);

void kernel_init(void)
{
    /* Must come first: chain heads, driver flags and k_custom_exit live here, and a later clear
       would unlink the handlers queued below. */
    for (u32* p = __kbss_start; p < __kbss_end; p++)
        *p = 0;
    k_conf_init();
    k_exc_init();
    /* Each entry goes to the head of list 1, so the chain tries VBlank first, then counters 2, 1
       and 0, all after the system-call entry at priority 0. */
    k_rcnt_enqueue(1);
    k_sio_init();
}

typedef u32 Slot;
/* The cast drops the signature, so the compiler cannot notice a function placed under the wrong
   number. */
#define FN(f) ((Slot)(f))

/* Eight words, the last three zero, fill the 0x20 bytes that KV_A0_TABLE skips after
   KV_KERNEL_HEADER. */
__attribute__((section(".ktables.0"), used)) const Slot k_header[8] = {
    FN(a0_entry), FN(b0_entry), FN(c0_entry), FN(exc_entry), FN(kernel_init),
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverride-init"
/* The range has to stay first: a later initializer for the same slot wins, so at the end it would
   replace every service. */
__attribute__((section(".ktables.1"), used)) const Slot a0_table[KV_A0_COUNT] = {
    [0 ... KV_A0_COUNT - 1] = FN(k_unserved_a0),
    [0x06] = FN(k_exit_now),
    [0x3C] = FN(k_putchar),
    [0x3E] = FN(k_puts),
    [0x40] = FN(k_unresolved_exception),
    [0x44] = FN(k_flush_cache),
    [0x9C] = FN(k_set_conf),
    [0x9D] = FN(k_get_conf),
    [0xA1] = FN(k_system_error),
    [0xAB] = FN(k_card_info),
    [0xAC] = FN(k_card_load),
    [0xB4] = FN(k_get_system_info),
};
/* Starts at 0x8020 + 4 * 0xC0 = 0x8320; function 0x17 is therefore the word at 0x837C. */
__attribute__((section(".ktables.2"), used)) const Slot b0_table[KV_B0_COUNT] = {
    [0 ... KV_B0_COUNT - 1] = FN(k_unserved_b0),
    [0x00] = FN(k_alloc),
    [0x01] = FN(k_free),
    [0x02] = FN(k_set_rcnt),
    [0x03] = FN(k_get_rcnt),
    [0x04] = FN(k_start_rcnt),
    [0x05] = FN(k_stop_rcnt),
    [0x06] = FN(k_reset_rcnt),
    [0x07] = FN(k_deliver_event),
    [0x08] = FN(k_open_event),
    [0x09] = FN(k_close_event),
    [0x0A] = FN(k_wait_event),
    [0x0B] = FN(k_test_event),
    [0x0C] = FN(k_enable_event),
    [0x0D] = FN(k_disable_event),
    [0x0E] = FN(k_open_thread),
    [0x0F] = FN(k_close_thread),
    [0x10] = FN(k_change_thread),
    [0x12] = FN(k_init_pad),
    [0x13] = FN(k_start_pad),
    [0x14] = FN(k_stop_pad),
    [0x15] = FN(k_pad_init_and_start),
    [0x16] = FN(k_pad_get_buttons),
    [0x17] = FN(k_return_from_exception),
    [0x18] = FN(k_reset_entry_int),
    [0x19] = FN(k_hook_entry_int),
    [0x20] = FN(k_undeliver_event),
    [0x38] = FN(k_exit_now),
    [0x3D] = FN(k_putchar),
    [0x3F] = FN(k_puts),
    [0x4A] = FN(k_init_card),
    [0x4B] = FN(k_start_card),
    [0x4C] = FN(k_stop_card),
    [0x4E] = FN(k_card_write),
    [0x4F] = FN(k_card_read),
    [0x50] = FN(k_new_card),
    [0x56] = FN(k_get_c0_table),
    [0x57] = FN(k_get_b0_table),
    [0x5B] = FN(k_change_clear_pad),
    [0x5C] = FN(k_card_status),
    [0x5D] = FN(k_wait_card_status),
};
/* Runs from 0x84A0 to 0x8520, below the kernel data at 0x9000. */
__attribute__((section(".ktables.3"), used)) const Slot c0_table[KV_C0_COUNT] = {
    [0 ... KV_C0_COUNT - 1] = FN(k_unserved_c0),
    [0x00] = FN(k_rcnt_enqueue),
    [0x01] = FN(k_enqueue_syscall_handler),
    [0x02] = FN(k_enq_intrp),
    [0x03] = FN(k_deq_intrp),
    [0x04] = FN(k_free_evcb_slot),
    [0x05] = FN(k_free_tcb_slot),
    [0x08] = FN(k_init_memory),
    [0x0A] = FN(k_change_clear_rcnt),
};
#pragma GCC diagnostic pop
