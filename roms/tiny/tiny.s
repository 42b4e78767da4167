| The smallest cartridge that does something: it copies its Z80 program
| into Z80 RAM, then counts frames in work RAM forever. Used by the tests
| to prove the cartridge pipeline.
    .include "cart.inc"
    cart_header entry=start, title="QVLPC TINY", region="JUE", sram_start=0x200001, sram_end=0x203FFF

start:
    move.w  #0x2700, sr
    lea     0xFF0000, a0
    move.l  #0x51A7C0DE, (a0)          | marker: the program ran
    load_z80 z80_program, z80_program_end
3:  addq.l  #1, 4(a0)
    bra.s   3b

z80_program:
    .incbin "tiny_z80.bin"
z80_program_end:
    .even
