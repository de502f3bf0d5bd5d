# Room before the program's C code, so that its functions lie past the end
# of the demo's text as well as inside it (a foreign program is rarely the
# demo's size). Never run.
        .set noreorder
        .text
        .globl  foreign_pad
foreign_pad:
        jr      $ra
        nop
        .space  0x1C00
