# Cartridge images from source.
#
# qvl_add_cartridge(NAME <name> SOURCE <file.s> [Z80 <file.z80>]
#                   [DEPENDS files...])
#
# Assembles a 68000 program (GNU as for m68k, -m68000) into a cartridge image
# ${CMAKE_BINARY_DIR}/roms/<name>.bin, padded to a power of two of at least
# 8 KB with the header's checksum and ROM end filled in. With Z80, the Z80
# program is assembled first to <name>_z80.bin in the same folder, which the
# 68000 source can take in with: .incbin "<name>_z80.bin".
# The 68000 source normally starts with: .include "cart.inc" and the
# cart_header macro (roms/include/cart.inc).
# Creates the target <name>_cart and sets <name>_CART_PATH in the caller's
# scope to the image's path.
find_program(M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(M68K_LD m68k-linux-gnu-ld REQUIRED)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)
find_program(Z80ASM z80asm REQUIRED)

function(qvl_add_cartridge)
  cmake_parse_arguments(C "" "NAME;SOURCE;Z80" "DEPENDS" ${ARGN})
  set(out_dir ${CMAKE_BINARY_DIR}/roms)
  file(MAKE_DIRECTORY ${out_dir})
  get_filename_component(src ${C_SOURCE} ABSOLUTE)
  get_filename_component(src_dir ${src} DIRECTORY)
  set(deps ${src} ${CMAKE_SOURCE_DIR}/roms/include/cart.inc ${CMAKE_SOURCE_DIR}/roms/cart.ld ${C_DEPENDS})

  if(C_Z80)
    get_filename_component(z80_src ${C_Z80} ABSOLUTE)
    get_filename_component(z80_dir ${z80_src} DIRECTORY)
    set(z80_bin ${out_dir}/${C_NAME}_z80.bin)
    add_custom_command(
      OUTPUT ${z80_bin}
      COMMAND ${Z80ASM} -I ${z80_dir} -I ${CMAKE_SOURCE_DIR}/roms/include -o ${z80_bin} ${z80_src}
      DEPENDS ${z80_src}
      COMMENT "Assembling Z80 program ${C_NAME}_z80.bin")
    list(APPEND deps ${z80_bin})
  endif()

  set(obj ${out_dir}/${C_NAME}.o)
  set(elf ${out_dir}/${C_NAME}.elf)
  set(raw ${out_dir}/${C_NAME}.raw)
  set(bin ${out_dir}/${C_NAME}.bin)
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${M68K_AS} -m68000 --register-prefix-optional
            -I ${src_dir} -I ${CMAKE_SOURCE_DIR}/roms/include -I ${out_dir}
            -o ${obj} ${src}
    COMMAND ${M68K_LD} -T ${CMAKE_SOURCE_DIR}/roms/cart.ld -o ${elf} ${obj}
    COMMAND ${M68K_OBJCOPY} -O binary ${elf} ${raw}
    COMMAND mkcart ${raw} ${bin}
    DEPENDS ${deps} mkcart
    COMMENT "Assembling cartridge ${C_NAME}.bin")
  add_custom_target(${C_NAME}_cart ALL DEPENDS ${bin})
  set(${C_NAME}_CART_PATH ${bin} PARENT_SCOPE)
endfunction()
