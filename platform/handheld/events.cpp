// The event side of the handheld port: the raw event source (the event
// script's lines for the current round, then SDL's queue), the round count,
// and the translation into the events the handheld port delivers: the
// stylus in panel or landscape coordinates, the application buttons as key
// symbols 193 to 197.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/handheld/handheld_internal.h"

namespace {

// A line of the event script: an event to deliver, or a panel snapshot.
struct ScriptLine {
  uint32_t round;
  SDL_Event event;   // unless png_path is set
  std::string png_path;
};

struct KeyName {
  std::string_view name;
  int32_t sym;
};

constexpr KeyName KEY_NAMES[] = {
    {"escape", SDLK_ESCAPE}, {"return", SDLK_RETURN}, {"tab", SDLK_TAB},         {"backspace", SDLK_BACKSPACE},
    {"space", SDLK_SPACE},   {"up", SDLK_UP},         {"down", SDLK_DOWN},       {"left", SDLK_LEFT},
    {"right", SDLK_RIGHT},   {"pageup", SDLK_PAGEUP}, {"pagedown", SDLK_PAGEDOWN}, {"home", SDLK_HOME},
    {"end", SDLK_END},
};

// The PC keys that stand for the handheld's application buttons.
struct KeyMapping {
  int32_t pc;
  int32_t handheld;
};
constexpr KeyMapping APPLICATION_KEYS[] = {
    {SDLK_ESCAPE, 193},  // the panel key
    {SDLK_z, 194},       // A
    {SDLK_x, 195},       // B
    {SDLK_c, 196},       // C
    {SDLK_TAB, 197},     // Mode
};

}  // namespace

// The script's lines in the order of their rounds (the file's order within
// a round), the next one to take effect, and the rounds ended so far.
static std::vector<ScriptLine> script;
static size_t script_next;
static uint32_t poll_round;

int32_t handheld_translate_key(int32_t sym) {
  for (const KeyMapping& k : APPLICATION_KEYS)
    if (k.pc == sym) return k.handheld;
  return sym;
}

void handheld_stylus_position(HandheldTurn turn, uint16_t window_x, uint16_t window_y, uint16_t* x, uint16_t* y) {
  const int32_t px = std::min<int32_t>(window_x / HANDHELD_WINDOW_SCALE, DEVICE_FB_WIDTH - 1);
  const int32_t py = std::min<int32_t>(window_y / HANDHELD_WINDOW_SCALE, DEVICE_FB_HEIGHT - 1);
  // The turned cases undo display_panel_index: panel row py, column px.
  switch (turn) {
    case HANDHELD_UPRIGHT:
      *x = static_cast<uint16_t>(px);
      *y = static_cast<uint16_t>(py);
      break;
    case HANDHELD_TURN_LEFT:
      *x = static_cast<uint16_t>(DEVICE_FB_HEIGHT - 1 - py);
      *y = static_cast<uint16_t>(px);
      break;
    case HANDHELD_TURN_RIGHT:
      *x = static_cast<uint16_t>(py);
      *y = static_cast<uint16_t>(DEVICE_FB_WIDTH - 1 - px);
      break;
  }
}

void handheld_window_position(HandheldTurn turn, uint16_t x, uint16_t y, uint16_t* window_x, uint16_t* window_y) {
  int32_t k = y * DEVICE_FB_WIDTH + x;
  if (turn != HANDHELD_UPRIGHT) k = display_panel_index(x, y, turn == HANDHELD_TURN_RIGHT);
  *window_x = static_cast<uint16_t>(k % DEVICE_FB_WIDTH * HANDHELD_WINDOW_SCALE);
  *window_y = static_cast<uint16_t>(k / DEVICE_FB_WIDTH * HANDHELD_WINDOW_SCALE);
}

uint32_t handheld_poll_round() { return poll_round; }

static bool script_due() { return script_next < script.size() && script[script_next].round <= poll_round; }

int handheld_next_event(SDL_Event* event) {
  while (script_due()) {
    const ScriptLine& line = script[script_next++];
    if (line.png_path.empty()) {
      *event = line.event;
      return 1;
    }
    if (handheld_write_panel_png(line.png_path.c_str()) != 0)
      std::fprintf(stderr, "qvlpc: cannot write %s\n", line.png_path.c_str());
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_PollEvent(event) != 0) return 1;
  ++poll_round;
  return 0;
}

// Turns a raw event into what the handheld port delivers; false for the
// events the port does not pass on.
static bool translate_event(SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      handheld_stylus_position(handheld_current_turn(), event.button.x, event.button.y, &event.button.x,
                               &event.button.y);
      return true;
    case SDL_MOUSEMOTION:
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event.key.keysym.sym = static_cast<SDLKey>(handheld_translate_key(event.key.keysym.sym));
      return true;
    case SDL_VIDEOEXPOSE:
      handheld_present();
      return false;
    default:
      return true;
  }
}

int handheld_poll_event(SDL_Event* event) {
  if (event == nullptr) return script_due() || (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_PollEvent(nullptr) != 0);
  SDL_Event raw;
  while (handheld_next_event(&raw) != 0) {
    if (translate_event(raw)) {
      *event = raw;
      return 1;
    }
  }
  return 0;
}

// ---- The event script ------------------------------------------------------

static bool parse_number(std::string_view text, uint32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

static bool parse_key(std::string_view text, int32_t& sym) {
  for (const KeyName& k : KEY_NAMES)
    if (k.name == text) {
      sym = k.sym;
      return true;
    }
  // A single letter or digit is its own symbol (SDL's letters are lower case).
  if (text.size() == 1 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= '0' && text[0] <= '9'))) {
    sym = text[0];
    return true;
  }
  uint32_t number;
  if (!parse_number(text, number) || number == 0 || number >= SDLK_LAST) return false;
  sym = static_cast<int32_t>(number);
  return true;
}

// Parses one line's fields after the round into line; the cause on failure.
static bool parse_line(std::istringstream& fields, ScriptLine& line, std::string& cause) {
  std::string what, a, b, extra;
  fields >> what;
  SDL_Event& e = line.event;
  e = SDL_Event{};
  if (what == "down" || what == "up") {
    int32_t sym;
    if (!(fields >> a) || !parse_key(a, sym)) {
      cause = "a key number or name is needed after '" + what + "'";
      return false;
    }
    e.type = what == "down" ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = what == "down" ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
  } else if (what == "press" || what == "release") {
    uint32_t x, y;
    if (!(fields >> a >> b) || !parse_number(a, x) || !parse_number(b, y) || x >= HANDHELD_WINDOW_WIDTH ||
        y >= HANDHELD_WINDOW_HEIGHT) {
      cause = "'" + what + "' needs a window position, x 0-479 and y 0-639";
      return false;
    }
    e.type = what == "press" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.type = e.type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = what == "press" ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Uint16>(x);
    e.button.y = static_cast<Uint16>(y);
  } else if (what == "focus") {
    if (!(fields >> a) || (a != "lost" && a != "gained")) {
      cause = "'focus' is followed by 'lost' or 'gained'";
      return false;
    }
    e.type = SDL_ACTIVEEVENT;
    e.active.type = SDL_ACTIVEEVENT;
    e.active.gain = a == "gained" ? 1 : 0;
    e.active.state = SDL_APPINPUTFOCUS;
  } else if (what == "quit") {
    e.type = SDL_QUIT;
    e.quit.type = SDL_QUIT;
  } else if (what == "png") {
    std::getline(fields >> std::ws, line.png_path);
    while (!line.png_path.empty() && std::isspace(static_cast<unsigned char>(line.png_path.back())))
      line.png_path.pop_back();
    if (line.png_path.empty()) {
      cause = "'png' needs a file name";
      return false;
    }
    return true;
  } else {
    cause = what.empty() ? "an event is missing after the round" : "no event is called '" + what + "'";
    return false;
  }
  if (fields >> extra) {
    cause = "'" + extra + "' is one field too many";
    return false;
  }
  return true;
}

int handheld_script_set(const std::string& text, std::string& error) {
  std::vector<ScriptLine> lines;
  std::istringstream in(text);
  std::string source;
  for (int32_t number = 1; std::getline(in, source); ++number) {
    std::istringstream fields(source);
    std::string round_text;
    if (!(fields >> round_text) || round_text[0] == '#') continue;
    ScriptLine line{};
    std::string cause;
    if (!parse_number(round_text, line.round))
      cause = "'" + round_text + "' is not a round number";
    else
      parse_line(fields, line, cause);
    if (!cause.empty()) {
      error = "line " + std::to_string(number) + ": " + cause;
      return -1;
    }
    lines.push_back(std::move(line));
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const ScriptLine& a, const ScriptLine& b) { return a.round < b.round; });
  script = std::move(lines);
  script_next = 0;
  poll_round = 0;
  return 0;
}

int handheld_script_load(const char* path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = std::strerror(errno);
    return -1;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return handheld_script_set(text.str(), error);
}
