// See fakes.h. The state globals of the VDP and sound are defined here too,
// with the types their headers declare.
#include "tests/machine/fakes.h"

#include <cstring>

#include "machine/machine.h"
#include "platform/m68k/m68k_engines.h"
#include "platform/z80/z80_engines.h"
#include "sound/sound.h"
#include "video/render.h"
#include "video/vdp.h"

// Calls from the machine core end in record, which appends an event stamped with the current
// v_counter. Cyclone and DrZ80 interrupt requests are plain fields and not calls, so sync_fields
// compares them with the last values seen and adds the missing events. Engine runs call the test's
// hook after recording themselves, so whatever the hook causes comes later in the list.
std::vector<Event> fake_events;
std::function<int32_t(int32_t)> fake_m68k_run_hook;
std::function<void(int32_t)> fake_z80_run_hook;
bool fake_mame_accepts_irq = false;
int32_t fake_render_init_result = 1;

// Last levels seen, to turn the Cyclone and DrZ80 request fields (which the
// machine writes directly) into events at the next observable point.
static int32_t seen_cyclone_level = 0;
static int32_t seen_drz80_request = 0;
static int32_t (*mame_ack)(int32_t) = nullptr;

// An event gets the line on which the change is noticed, not the one on which the field was
// written, and several changes between two calls count as one. A drop of the 68000 level to 0 is
// remembered but not recorded, while the DrZ80 field is recorded in both directions. The 68000 is
// checked first, so when both fields changed its event comes first.
static void sync_fields() {
  if (cyclone_ctx.irq_level != seen_cyclone_level) {
    seen_cyclone_level = cyclone_ctx.irq_level;
    if (seen_cyclone_level != 0) fake_events.push_back({Ev::M68K_IRQ, seen_cyclone_level, 0, v_counter});
  }
  if (drz80_ctx.irq_pending != seen_drz80_request) {
    seen_drz80_request = drz80_ctx.irq_pending;
    fake_events.push_back({Ev::Z80_IRQ, seen_drz80_request, 0, v_counter});
  }
}

// Syncing first puts a field change ahead of the call that followed it, which the tests of event
// order rely on.
static void record(Ev kind, int32_t arg = 0, int32_t arg2 = 0) {
  sync_fields();
  fake_events.push_back({kind, arg, arg2, v_counter});
}

// The seen values are copied from the contexts and not zeroed, so a request still standing is not
// reported as new. The MAME acknowledge callback is kept.
void fake_clear() {
  fake_events.clear();
  fake_m68k_run_hook = nullptr;
  fake_z80_run_hook = nullptr;
  fake_mame_accepts_irq = false;
  fake_render_init_result = 1;
  seen_cyclone_level = cyclone_ctx.irq_level;
  seen_drz80_request = drz80_ctx.irq_pending;
}

void fake_sync() { sync_fields(); }

std::vector<Event> fake_filter(Ev kind) {
  sync_fields();
  std::vector<Event> out;
  for (const Event& e : fake_events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::string fake_describe(const std::vector<Event>& events) {
  // The names are indexed by the value of Ev, so this list must keep the order and length of that
  // enum. One event prints as, for example, "m68k_run(487,0)@100 ".
  static const char* names[] = {"m68k_run", "m68k_irq", "z80_run",   "z80_irq", "z80_reset", "z80_end_slice",
                                "render",   "sprites",  "fm_tick",   "mix",     "fm_reset",  "vdp_data_r",
                                "vdp_ctrl_r", "vdp_hv_r", "vdp_data_w", "vdp_ctrl_w", "vdp_test_w", "fm_r",
                                "fm_w",     "psg_w"};
  std::string s;
  for (const Event& e : events)
    s += std::string(names[static_cast<int>(e.kind)]) + "(" + std::to_string(e.arg) + "," + std::to_string(e.arg2) +
         ")@" + std::to_string(e.line) + " ";
  return s;
}

// ---------------------------------------------------------------------------
// VDP and renderer

uint16_t vdp_status;
int32_t hint_pending;
int32_t vint_pending;
int32_t hint_counter;
int32_t visible_lines = 224;
int32_t interlace_double;
uint8_t vdp_reg[VDP_REG_COUNT];

void vdp_init() {}
void vdp_shutdown() {}
void vdp_reset() {}
void vdp_ctrl_write(uint16_t value) { record(Ev::VDP_CTRL_W, value); }
void vdp_data_write(uint16_t value) { record(Ev::VDP_DATA_W, value); }
void vdp_test_write(uint16_t value) { record(Ev::VDP_TEST_W, value); }
uint16_t vdp_ctrl_read() {
  record(Ev::VDP_CTRL_R);
  return FAKE_VDP_STATUS;
}
uint16_t vdp_data_read() {
  record(Ev::VDP_DATA_R);
  return FAKE_VDP_DATA;
}
uint16_t vdp_hv_read() {
  record(Ev::VDP_HV_R);
  return FAKE_VDP_HV;
}

int32_t render_init() { return fake_render_init_result; }
void render_reset() {}
void render_shutdown() {}
// The second argument captures fm_target at the moment of drawing, so a test can check how far the
// sound had been advanced by then.
void render_line(int32_t line) { record(Ev::RENDER_LINE, line, sound_state.fm_target); }
void render_parse_sprites(int32_t line) { record(Ev::PARSE_SPRITES, line); }

// ---------------------------------------------------------------------------
// Sound

SoundState sound_state;
int32_t sound_line_pos[SOUND_LINES_PER_FRAME];

void sound_state_clear() {
  sound_state.enabled = 0;
  sound_state.fm_target = sound_state.fm_pos = sound_state.psg_target = sound_state.psg_pos = 0;
}
void sound_clear_buffers() {}
void sound_init_timer_tables() {}
void sound_fm_write(uint32_t port, uint8_t data) { record(Ev::FM_W, static_cast<int32_t>(port), data); }
uint8_t sound_fm_read(uint32_t port) {
  record(Ev::FM_R, static_cast<int32_t>(port));
  return FAKE_FM_STATUS;
}
void sound_psg_write(uint8_t data) { record(Ev::PSG_W, data); }
void sound_fm_timers_tick() { record(Ev::FM_TICK); }
void sound_fm_reset() { record(Ev::FM_RESET); }
void audio_frame_mix() { record(Ev::FRAME_MIX); }

// ---------------------------------------------------------------------------
// 68000 engines

static int32_t musashi_used = 0;

void musashi_select_model(int32_t) {}
void musashi_reset() {}
int32_t musashi_run(int32_t cycles) {
  record(Ev::M68K_RUN, cycles);
  // During the hook the count reads 0, and afterwards the full budget. The hook's return value is
  // dropped, so this face never overshoots.
  musashi_used = 0;
  if (fake_m68k_run_hook) fake_m68k_run_hook(cycles);
  musashi_used = cycles;
  return cycles;
}
int32_t musashi_cycles_used() { return musashi_used; }
void musashi_set_irq_level(int32_t level) {
  // Accepted at once, as with the mask below the level.
  if (level != 0) record(Ev::M68K_IRQ, level);
}
uint32_t musashi_read_register(void*, int32_t) { return 0; }
void musashi_write_register(int32_t, uint32_t) {}

void cyclone_run(CycloneContext* context) {
  // The level must be synced before it is cleared below, or a request written since the last event
  // would vanish unrecorded.
  sync_fields();
  // The engine takes the pending level at the start of its run.
  context->irq_level = 0;
  // With the seen level back at 0, raising the same level again on the next line counts as a new
  // event.
  seen_cyclone_level = 0;
  record(Ev::M68K_RUN, context->cycles);
  int32_t overshoot = 0;
  if (fake_m68k_run_hook) overshoot = fake_m68k_run_hook(context->cycles);
  // The remainder goes below zero by the overshoot: an overshoot of 5 on a budget of 487 leaves
  // -5, meaning 492 cycles were used.
  context->cycles = -overshoot;
}

// ---------------------------------------------------------------------------
// Z80 engines

void mamez80_reset(void*) {
  record(Ev::Z80_RESET, 0);
  // A reset forgets the callback, so it has to be set again afterwards for an interrupt to be
  // acknowledged.
  mame_ack = nullptr;
}
void mamez80_set_ack_callback(int32_t (*callback)(int32_t)) { mame_ack = callback; }
int32_t mamez80_run(int32_t cycles) {
  record(Ev::Z80_RUN, cycles);
  if (fake_z80_run_hook) fake_z80_run_hook(cycles);
  return cycles;
}
void mamez80_set_irq_line(int32_t, int32_t state) {
  record(Ev::Z80_IRQ, state);
  // The assertion is already recorded when the callback runs, so a withdrawal made by the callback
  // follows it in the list. That nested call has state 0 and does not come back here.
  if (state == 1 && fake_mame_accepts_irq && mame_ack != nullptr) mame_ack(0);
}
void mamez80_end_slice() { record(Ev::Z80_END_SLICE, 0); }
uint32_t mamez80_read_register(int32_t) { return 0; }
void mamez80_write_register(int32_t, uint32_t) {}

// Unlike mamez80_run this returns 0 and not the cycles. It leaves irq_pending alone, so a request
// stays up until other code clears it.
int32_t drz80_run(DrZ80Context*, int32_t cycles) {
  sync_fields();
  record(Ev::Z80_RUN, cycles);
  if (fake_z80_run_hook) fake_z80_run_hook(cycles);
  return 0;
}
void drz80_end_slice() { record(Ev::Z80_END_SLICE, 1); }
