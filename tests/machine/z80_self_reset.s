| Loads z80_self_reset.z80, lets it run, and spins.
    .include "cart.inc"
    cart_header entry=start, title="QVLPC MACHINE Z80 SELF RESET"

start:
    move.w  #0x2700, sr
    move.w  #0x100, 0xA11100
    move.w  #0x100, 0xA11200
1:  btst    #0, 0xA11100
    bne.s   1b
    lea     z80_program(pc), a1
    lea     0xA00000, a2
    move.w  #z80_program_end - z80_program - 1, d0
2:  move.b  (a1)+, (a2)+
    dbra    d0, 2b
    move.w  #0, 0xA11200
    move.w  #0, 0xA11100
    move.w  #0x100, 0xA11200
3:  bra.s   3b

z80_program:
    .incbin "machine_z80_self_reset_z80.bin"
z80_program_end:
    .even
