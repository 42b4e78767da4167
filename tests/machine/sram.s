| Battery RAM in the odd bytes of 0x200001-0x203FFF. Adds 1 to the byte at
| 0x200001 (a start counter), reads it back, and reads the word at
| 0x200000, which word accesses see as cartridge ROM:
|   0xFF0000.l  0x5A7E0001 once done
|   0xFF0004.b  the counter as found
|   0xFF0005.b  the counter read back after the write
|   0xFF0006.w  the word at 0x200000
    .include "cart.inc"
    cart_header entry=start, title="QVLPC MACHINE SRAM", sram_start=0x200001, sram_end=0x203FFF

start:
    move.w  #0x2700, sr
    lea     0xFF0000, a0
    move.b  0x200001, d0
    move.b  d0, 4(a0)
    addq.b  #1, d0
    move.b  d0, 0x200001
    move.b  0x200001, 5(a0)
    move.w  0x200000, 6(a0)
    move.l  #0x5A7E0001, (a0)
1:  bra.s   1b
