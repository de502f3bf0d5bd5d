/* What the machine core asks of individual devices besides their bus
   ports, DMA channels and clock rows: the serial ports' exchange state, the
   CD-ROM drive's load state, the SPU's control word, the GPU's VBlank and
   DMA list hooks and the precision layer's memory shadows. Each device
   installs its row; until then the core sees the device as absent (the
   neutral rows). Plain C. */
#ifndef PSX_CORE_DEVICE_ROWS_H
#define PSX_CORE_DEVICE_ROWS_H

#include <stdint.h>

#include "core/cdrom_debug_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxSerialRow {
    /* Brings the exchange up to date (before I_STAT is read). */
    void (*tick)(uint32_t cycles);
    /* An I_MASK write; 1 when a memory-card exchange took it over. */
    int (*card_handoff_on_imask)(uint32_t old_mask, uint32_t new_mask);
    /* Grows with every exchange step; the VBlank hold watches it. */
    uint32_t (*exchange_seq)(void);
    /* 1 while a memory-card exchange runs (VBlank waits for it). */
    int (*card_protocol_active)(void);
    /* 1 when a read of the port's register at phys (0x1F801040-5F) or of
       I_STAT, made now, changes nothing the guest can see. */
    int (*read_is_pure)(uint32_t phys);
} PsxSerialRow;

typedef struct PsxCdromRow {
    /* 1 while the drive loads data the game waits for. */
    int (*load_in_progress)(void);
    /* The sector of the last Setloc, or -1. */
    int32_t (*setloc_lba)(void);
    /* The live state, for the DMA history. */
    void (*debug_snapshot)(CdromDebugState* record);
} PsxCdromRow;

typedef struct PsxSpuRow {
    uint32_t (*ctrl)(void); /* SPUCNT */
} PsxSpuRow;

typedef struct PsxGpuRow {
    /* Once per VBlank the interrupt controller raises. */
    void (*vblank_tick)(void);
    void (*vblank_clear_deferred_present)(void);
    /* The DMA engine's linked-list walk on channel 2: begin and end of a
       walk, the prepass from its first node, every header it reads, every
       node it starts (validation, then the node itself), and the empty-node
       rank a DMA snapshot restores. */
    void (*list_begin)(void);
    void (*list_end)(void);
    void (*list_prepass)(uint32_t address);
    void (*list_validate_header)(uint32_t node_address, uint32_t header);
    void (*list_validate_node)(uint32_t node_address, uint32_t word_count);
    void (*list_node)(uint32_t node_address, uint32_t word_count);
    void (*list_restore_rank)(int32_t rank);
    /* Optional, for the GPU that is channel 2's device: a node the walk
       reads whole at once, as list_validate_header, list_validate_node and
       list_node in turn and then the DMA port's write_words of its count
       words (from node_address + 4) would take it. Null: the walk makes
       those calls itself. */
    void (*list_node_words)(uint32_t node_address, uint32_t header, const uint32_t* words, uint32_t count);
} PsxGpuRow;

typedef struct PsxPrecisionRow {
    /* The word's precision shadow is stale (a DMA or host store). */
    void (*invalidate_word)(uint32_t address);
} PsxPrecisionRow;

/* Never null. */
extern const PsxSerialRow* g_psx_serial;
extern const PsxCdromRow* g_psx_cdrom;
extern const PsxSpuRow* g_psx_spu;
extern const PsxGpuRow* g_psx_gpu;
extern const PsxPrecisionRow* g_psx_precision;

/* Each installs a complete row; null puts the device's absent row back. */
void psx_set_serial_row(const PsxSerialRow* row);
void psx_set_cdrom_row(const PsxCdromRow* row);
void psx_set_spu_row(const PsxSpuRow* row);
void psx_set_gpu_row(const PsxGpuRow* row);
void psx_set_precision_row(const PsxPrecisionRow* row);
/* Every device absent. */
void psx_reset_device_rows(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_DEVICE_ROWS_H */
