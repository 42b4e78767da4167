/* Cartridge images: everything at 68000 address 0, in source order. */
OUTPUT_FORMAT("elf32-m68k")
SECTIONS
{
  . = 0;
  .text 0 : { *(.text) *(.text.*) *(.rodata) *(.rodata.*) *(.data) *(.data.*) }
  /DISCARD/ : { *(.comment) *(.note*) }
}
