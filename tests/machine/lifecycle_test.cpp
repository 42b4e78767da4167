// Machine init, reset and the two life-cycle messages.
#include <gtest/gtest.h>

#include <string>

#include "frontend/osd.h"
#include "tests/machine/test_setup.h"

namespace {

// Drives system_init, system_reset and system_run_frame on a machine prepared by
// test_machine_setup, then reads back the globals, engine contexts and recorded calls they leave.
// The two messages are looked up by exact text in osd_messages, where a slot with no frames left
// counts as empty, so a result of 0 means the message is not showing. Init comes before reset in
// each run that needs the swapped cartridge or a machine allowed to start.
int find_message(const char* text) {
  for (int i = 0; i < OSD_MAX_MESSAGES; ++i)
    if (osd_messages[i].frames > 0 && std::string(osd_messages[i].text) == text) return osd_messages[i].frames;
  return 0;
}

}  // namespace

TEST(LifeCycle, InitSwapsTheCartridgeOnceAndAnnouncesTheRate) {
  for (bool cyclone : {false, true}) {
    test_machine_setup(cyclone);
    // As loaded: the image's own byte order, stack 0x00FFFE00, entry 0x200.
    const uint8_t image[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
    // Init swaps each byte pair in place: 00 FF FE 00 becomes FF 00 00 FE, which the word reads
    // below turn back into 0x00FFFE00. A second swap would undo this.
    std::memcpy(cart_rom, image, sizeof image);
    cart_rom[CART_ROM_SIZE - 2] = 0x12;
    cart_rom[CART_ROM_SIZE - 1] = 0x34;
    vdp_rate = 50;
    system_running = 0;
    system_init();
    EXPECT_EQ(cart_rom[0], 0xFF);
    EXPECT_EQ(cart_rom[1], 0x00);
    EXPECT_EQ(cart_rom[CART_ROM_SIZE - 2], 0x34) << "the whole 4 MB, whatever the image size";
    EXPECT_EQ(m68k_read32(0), 0x00FFFE00u);
    EXPECT_EQ(m68k_read32(4), 0x00000200u);
    EXPECT_EQ(system_running, 1);
    EXPECT_EQ(find_message("VDP Rate: 50Hz"), 80);
    if (cyclone) {
      EXPECT_EQ(cyclone_ctx.rebase_pc, cyclone_checkpc);
      system_reset();
      // The context's pc includes code_base, so the difference gives the 68000 address taken from
      // the vector at 4.
      EXPECT_EQ(cyclone_ctx.pc - cyclone_ctx.code_base, 0x200u);
      EXPECT_EQ(cyclone_ctx.a[7], 0x00FFFE00u);
    }
  }
}

TEST(LifeCycle, ResetRestoresTheLatchesAndMemories) {
  for (int32_t sound : {0, 1}) {
    test_machine_setup(false, true);
    z80_reset_write(1);
    z80_busreq_write(1);
    z80_bank_register_write(1);
    z80_irq_pending = 1;
    io_write(4, 0x40);
    work_ram[0x1234] = 0x55;
    z80_ram[0x0123] = 0x66;
    drz80_ctx.reg_a = 0x12000000;
    system_running = 0;
    sound_state.enabled = sound;
    // Drops whatever the writes above recorded, so the FM_RESET count belongs to system_reset
    // alone.
    fake_clear();
    system_reset();
    EXPECT_EQ(z80_busack, 1);
    EXPECT_EQ(z80_busreq, 0);
    EXPECT_EQ(z80_reset_line, 0);
    EXPECT_EQ(z80_bank, 0u);
    EXPECT_EQ(z80_irq_pending, 0);
    EXPECT_EQ(io_reg[4], 0x00);
    EXPECT_EQ(work_ram[0x1234], 0);
    EXPECT_EQ(z80_ram[0x0123], 0);
    EXPECT_EQ(drz80_ctx.reg_a, 0u) << "DrZ80 context reset";
    EXPECT_EQ(system_running, 1);
    EXPECT_EQ(fake_filter(Ev::FM_RESET).size(), sound ? 1u : 0u);
    EXPECT_EQ(find_message("System reset"), 60);
  }
}

// Without the renderer's tables nothing may run: init reports it and the
// machine stays halted, through a reset too, until an init succeeds.
TEST(LifeCycle, InitWithoutRendererTablesLeavesTheMachineHalted) {
  test_machine_setup();
  // A rate message still showing from an earlier test would make the check for 0 below fail.
  osd_message_clear();
  vdp_rate = 60;
  fake_render_init_result = 0;
  EXPECT_EQ(system_init(), 0);
  EXPECT_EQ(system_running, 0);
  EXPECT_EQ(find_message("VDP Rate: 60Hz"), 0);
  system_reset();
  EXPECT_EQ(system_running, 0) << "a reset does not bring it up";
  fake_clear();
  fake_render_init_result = 0;
  EXPECT_EQ(system_run_frame(0), 0);
  EXPECT_TRUE(fake_events.empty()) << fake_describe(fake_events);

  fake_render_init_result = 1;
  EXPECT_EQ(system_init(), 1);
  EXPECT_EQ(system_running, 1);
  EXPECT_EQ(find_message("VDP Rate: 60Hz"), 80);
  system_reset();
  EXPECT_EQ(system_running, 1);
}
