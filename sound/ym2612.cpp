// The YM2612 FM synthesiser's public operations. Placeholder that keeps the
// interface linkable while the chip model is written: it creates chips and
// renders silence.
#include "sound/ym2612.h"

#include <new>

Ym2612Chip* ym2612_chips = nullptr;
int ym2612_chip_count = 0;

int ym2612_init(int count, int32_t clock, int32_t rate, Ym2612TimerHandler timer_handler,
                Ym2612IrqHandler irq_handler) {
  if (ym2612_chips != nullptr || count <= 0) return -1;
  ym2612_chips = new (std::nothrow) Ym2612Chip[count]();
  if (ym2612_chips == nullptr) return -1;
  ym2612_chip_count = count;
  for (int i = 0; i < count; i++) {
    Ym2612Chip& c = ym2612_chips[i];
    c.index = static_cast<uint8_t>(i);
    c.type = YM2612_TYPE;
    c.timer_reload = 1;
    c.timer_handler = timer_handler;
    c.irq_handler = irq_handler;
    c.clock = clock;
    c.rate = rate;
  }
  return 0;
}

void ym2612_shutdown() {
  delete[] ym2612_chips;
  ym2612_chips = nullptr;
  ym2612_chip_count = 0;
}

void ym2612_reset(int) {}

int ym2612_write(int chip, uint32_t, uint32_t) { return ym2612_chips[chip].irq; }

void ym2612_update(int, int16_t* const* buffers, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    buffers[0][i] = 0;
    buffers[1][i] = 0;
  }
}

int ym2612_read_status(int chip, uint32_t) { return ym2612_chips[chip].status; }
