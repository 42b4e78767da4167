| Loads z80_self_reset.z80, lets it run, and spins.
    .include "cart.inc"
    cart_header entry=start, title="QVLPC MACHINE Z80 SELF RESET"

start:
    move.w  #0x2700, sr
    load_z80 z80_program, z80_program_end
3:  bra.s   3b

z80_program:
    .incbin "machine_z80_self_reset_z80.bin"
z80_program_end:
    .even
