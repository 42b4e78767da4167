// The file dialog's record as the program's start-up fills it, with its
// 260-unit path buffer, and the start-up's narrowing of the answer.
#pragma once

#include <string>

#include "platform/handheld/handheld.h"

struct StartDialog {
  OPENFILENAMEW record{};
  WCHAR path[260] = {};

  StartDialog() {
    record.lStructSize = 76;
    record.lpstrFilter = u"Genesis/Megadrive ROMs\0*.bin;*.smd;*.zip\0";
    record.lpstrFile = path;
    record.nMaxFile = 260;
    record.lpstrTitle = u"QvlPC - Select ROM";
    record.Flags = OFN_EXPLORER;
  }
  // The low byte of each unit.
  std::string narrowed() const {
    std::string out;
    for (const WCHAR* p = path; *p != 0; ++p) out.push_back(static_cast<char>(*p & 0xFF));
    return out;
  }
};
