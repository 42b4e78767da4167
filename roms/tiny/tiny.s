| The smallest cartridge that does something: it copies its Z80 program
| into Z80 RAM, then counts frames in work RAM forever. Used by the tests
| to prove the cartridge pipeline.
    .include "cart.inc"
    cart_header entry=start, title="QVLPC TINY", region="JUE", sram_start=0x200001, sram_end=0x203FFF

start:
    move.w  #0x2700, sr
    lea     0xFF0000, a0
    move.l  #0x51A7C0DE, (a0)          | marker: the program ran
    move.w  #0x100, 0xA11100           | take the Z80 bus
    move.w  #0x100, 0xA11200           | Z80 out of reset
1:  btst    #0, 0xA11100
    bne.s   1b
    lea     z80_program(pc), a1
    lea     0xA00000, a2
    move.w  #z80_program_end - z80_program - 1, d0
2:  move.b  (a1)+, (a2)+
    dbra    d0, 2b
    move.w  #0, 0xA11200               | reset the Z80 ...
    move.w  #0, 0xA11100               | ... release its bus ...
    move.w  #0x100, 0xA11200           | ... and let it run from 0
3:  addq.l  #1, 4(a0)
    bra.s   3b

z80_program:
    .incbin "tiny_z80.bin"
z80_program_end:
    .even
