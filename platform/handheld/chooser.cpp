// The file dialog: GetOpenFileNameW answers with the cartridge named on the
// command line, or runs a chooser drawn on the panel with the on-screen font.
//
// The chooser shows the dialog record's title and filter, the current
// directory and a list of its subdirectories and matching files, and waits
// for keys and stylus taps through the same event source as the program's
// event poll (so an event script drives it too), before the handheld's key
// translation: Escape is Escape here. It draws on the panel only, never on
// the screen surface, so the program's next flip shows its own picture again.
#include <SDL.h>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "frontend/osd.h"
#include "platform/handheld/chooser_layout.h"
#include "platform/handheld/handheld_internal.h"

namespace {

// How long the chooser sleeps when a round brought no event, in ms.
constexpr Uint32 IDLE_MS = 10;
// Entries a turn of the mouse wheel moves the selection by.
constexpr int32_t WHEEL_STEP = 3;

enum class Outcome : uint8_t { NONE, CHANGED, CHOSEN, CANCELLED };

struct ChooserState {
  std::string title;
  std::string description;
  std::string patterns;  // ';'-separated
  std::string dir;       // absolute, no '/' at the end (except the root)
  std::vector<std::string> entries;
  int32_t selected;      // index into entries
  int32_t top;           // the entry shown in the first list row
  std::string message;   // shown until the next change of directory
  uint32_t max_path;     // bytes of a path with its terminator
  std::string chosen;
};

}  // namespace

static ChooserState chooser;
static std::string start_dir;
static std::string dialog_answer;

void handheld_set_chooser_dir(const std::string& dir) { start_dir = dir; }

void handheld_set_dialog_answer(const std::string& path) { dialog_answer = path; }

// ---- Listing -------------------------------------------------------------------

static bool matches(const std::string& name, const std::string& patterns) {
  size_t from = 0;
  while (from <= patterns.size()) {
    size_t to = patterns.find(';', from);
    if (to == std::string::npos) to = patterns.size();
    std::string pattern = patterns.substr(from, to - from);
    pattern.erase(0, pattern.find_first_not_of(' '));
    pattern.erase(pattern.find_last_not_of(' ') + 1);
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    from = to + 1;
  }
  return false;
}

static std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

static bool name_before(const std::string& a, const std::string& b) {
  const int order = strcasecmp(a.c_str(), b.c_str());
  return order != 0 ? order < 0 : a < b;
}

bool handheld_chooser_list(const std::string& dir, const std::string& patterns, std::vector<std::string>& entries) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  std::vector<std::string> dirs, files;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st;
    if (stat(join(dir, name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      dirs.push_back(name);
    else if (S_ISREG(st.st_mode) && matches(name, patterns))
      files.push_back(name);
  }
  closedir(d);
  std::sort(dirs.begin(), dirs.end(), name_before);
  std::sort(files.begin(), files.end(), name_before);
  entries.clear();
  if (dir != "/") entries.push_back("../");
  for (const std::string& name : dirs) entries.push_back(name + "/");
  entries.insert(entries.end(), files.begin(), files.end());
  return true;
}

// ---- Drawing ---------------------------------------------------------------------

static void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour) {
  for (int32_t row = y; row < y + h; ++row) std::fill_n(handheld_panel + row * DEVICE_FB_WIDTH + x, w, colour);
}

static void draw_text(int32_t x, int32_t y, const std::string& text) {
  osd_draw_text_pitched(handheld_panel, DEVICE_FB_WIDTH, x, y, text.c_str());
}

// A text cut to one line: its start, or with keep_end its end, with '~'
// where the rest was.
static std::string fit(const std::string& text, bool keep_end = false) {
  if (text.size() <= CHOOSER_LINE_CHARS) return text;
  const size_t kept = CHOOSER_LINE_CHARS - 1;
  return keep_end ? "~" + text.substr(text.size() - kept) : text.substr(0, kept) + "~";
}

static void chooser_draw() {
  const ChooserState& c = chooser;
  fill(0, 0, DEVICE_FB_WIDTH, DEVICE_FB_HEIGHT, CHOOSER_BACKGROUND);
  fill(0, 0, DEVICE_FB_WIDTH, CHOOSER_HEADER_HEIGHT, CHOOSER_HEADER);
  draw_text(CHOOSER_TEXT_X, CHOOSER_TITLE_Y, fit(c.title));
  draw_text(CHOOSER_TEXT_X, CHOOSER_DESCRIPTION_Y, fit(c.description));
  draw_text(CHOOSER_TEXT_X, CHOOSER_PATTERN_Y, fit(c.patterns));
  draw_text(CHOOSER_TEXT_X, CHOOSER_DIR_Y, fit(c.dir, true));
  fill(0, CHOOSER_RULE_Y, DEVICE_FB_WIDTH, 1, CHOOSER_RULE);
  for (int32_t row = 0; row < CHOOSER_LIST_ROWS; ++row) {
    const int32_t index = c.top + row;
    if (index >= static_cast<int32_t>(c.entries.size())) break;
    const int32_t y = CHOOSER_LIST_Y + row * CHOOSER_LIST_ROW_HEIGHT;
    if (index == c.selected) fill(0, y - 1, DEVICE_FB_WIDTH, CHOOSER_LIST_ROW_HEIGHT, CHOOSER_SELECTION);
    draw_text(CHOOSER_TEXT_X, y, fit(c.entries[index]));
  }
  if (c.entries.empty()) draw_text(CHOOSER_TEXT_X, CHOOSER_LIST_Y, "(nothing to choose)");
  if (!c.message.empty()) {
    fill(0, CHOOSER_MESSAGE_TOP, DEVICE_FB_WIDTH, CHOOSER_MESSAGE_HEIGHT, CHOOSER_MESSAGE_BAND);
    draw_text(CHOOSER_TEXT_X, CHOOSER_MESSAGE_TOP + 2, fit(c.message));
  }
  for (const ChooserButton& b : CHOOSER_BUTTONS) {
    fill(b.x, CHOOSER_BUTTON_TOP, b.w, CHOOSER_BUTTON_HEIGHT, CHOOSER_BUTTON_EDGE);
    fill(b.x + 1, CHOOSER_BUTTON_TOP + 1, b.w - 2, CHOOSER_BUTTON_HEIGHT - 2, CHOOSER_BUTTON_FACE);
    const int32_t label_width = static_cast<int32_t>(std::strlen(b.label)) * 8;
    draw_text(b.x + (b.w - label_width) / 2, CHOOSER_BUTTON_TOP + 6, b.label);
  }
}

// ---- Navigation ----------------------------------------------------------------

static Outcome select_entry(int32_t index) {
  ChooserState& c = chooser;
  const int32_t last = static_cast<int32_t>(c.entries.size()) - 1;
  index = std::clamp(index, 0, std::max(last, 0));
  if (index == c.selected) return Outcome::NONE;
  c.selected = index;
  c.top = std::clamp(c.top, c.selected - CHOOSER_LIST_ROWS + 1, c.selected);
  return Outcome::CHANGED;
}

// Lists dir and makes it current, with the entry called select_name (if
// any) selected; a directory that cannot be read leaves all as it was.
static bool enter_dir(const std::string& dir, const std::string& select_name) {
  ChooserState& c = chooser;
  std::vector<std::string> entries;
  if (!handheld_chooser_list(dir, c.patterns, entries)) {
    c.message = "Cannot open " + dir;
    return false;
  }
  c.dir = dir;
  c.entries = std::move(entries);
  c.message.clear();
  const auto found = std::find(c.entries.begin(), c.entries.end(), select_name);
  c.selected = found != c.entries.end() ? static_cast<int32_t>(found - c.entries.begin()) : 0;
  c.top = std::max(0, c.selected - CHOOSER_LIST_ROWS / 2);
  return true;
}

static Outcome go_parent() {
  const std::string& dir = chooser.dir;
  if (dir == "/") return Outcome::NONE;
  const size_t slash = dir.rfind('/');
  const std::string parent = slash == 0 ? "/" : dir.substr(0, slash);
  enter_dir(parent, dir.substr(slash + 1) + "/");
  return Outcome::CHANGED;
}

static Outcome open_selected() {
  ChooserState& c = chooser;
  if (c.entries.empty()) return Outcome::NONE;
  const std::string& name = c.entries[c.selected];
  if (name == "../") return go_parent();
  if (name.back() == '/') {
    enter_dir(join(c.dir, name.substr(0, name.size() - 1)), "");
    return Outcome::CHANGED;
  }
  const std::string path = join(c.dir, name);
  if (path.size() >= c.max_path) {
    c.message = "Path too long: " + std::to_string(path.size()) + " bytes";
    return Outcome::CHANGED;
  }
  c.chosen = path;
  return Outcome::CHOSEN;
}

static Outcome act(ChooserAction action) {
  switch (action) {
    case ChooserAction::PARENT: return go_parent();
    case ChooserAction::PAGE_UP: return select_entry(chooser.selected - CHOOSER_LIST_ROWS);
    case ChooserAction::PAGE_DOWN: return select_entry(chooser.selected + CHOOSER_LIST_ROWS);
    case ChooserAction::OPEN: return open_selected();
    case ChooserAction::CANCEL: return Outcome::CANCELLED;
  }
  return Outcome::NONE;
}

// A stylus press at panel pixel (x, y): a list row selects its entry, or
// opens it when it is already selected; a button acts.
static Outcome tap(int32_t x, int32_t y) {
  ChooserState& c = chooser;
  if (y >= CHOOSER_LIST_Y - 1 && y < CHOOSER_LIST_Y - 1 + CHOOSER_LIST_ROWS * CHOOSER_LIST_ROW_HEIGHT) {
    const int32_t index = c.top + (y - (CHOOSER_LIST_Y - 1)) / CHOOSER_LIST_ROW_HEIGHT;
    if (index >= static_cast<int32_t>(c.entries.size())) return Outcome::NONE;
    return index == c.selected ? open_selected() : select_entry(index);
  }
  if (y >= CHOOSER_BUTTON_TOP && y < CHOOSER_BUTTON_TOP + CHOOSER_BUTTON_HEIGHT)
    for (const ChooserButton& b : CHOOSER_BUTTONS)
      if (x >= b.x && x < b.x + b.w) return act(b.action);
  return Outcome::NONE;
}

static Outcome handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_UP: return select_entry(chooser.selected - 1);
        case SDLK_DOWN: return select_entry(chooser.selected + 1);
        case SDLK_PAGEUP:
        case SDLK_LEFT: return act(ChooserAction::PAGE_UP);
        case SDLK_PAGEDOWN:
        case SDLK_RIGHT: return act(ChooserAction::PAGE_DOWN);
        case SDLK_HOME: return select_entry(0);
        case SDLK_END: return select_entry(static_cast<int32_t>(chooser.entries.size()) - 1);
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return open_selected();
        case SDLK_BACKSPACE: return go_parent();
        case SDLK_ESCAPE: return Outcome::CANCELLED;
        default: return Outcome::NONE;
      }
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.button == SDL_BUTTON_WHEELUP) return select_entry(chooser.selected - WHEEL_STEP);
      if (e.button.button == SDL_BUTTON_WHEELDOWN) return select_entry(chooser.selected + WHEEL_STEP);
      if (e.button.button != SDL_BUTTON_LEFT) return Outcome::NONE;
      uint16_t x, y;
      handheld_stylus_position(HANDHELD_UPRIGHT, e.button.x, e.button.y, &x, &y);
      return tap(x, y);
    }
    case SDL_QUIT: return Outcome::CANCELLED;
    case SDL_VIDEOEXPOSE: return Outcome::CHANGED;
    default: return Outcome::NONE;
  }
}

// ---- The dialog ------------------------------------------------------------------

static std::string narrow(const WCHAR* text) {
  std::string out;
  if (text != nullptr)
    for (; *text != 0; ++text) out.push_back(static_cast<char>(*text & 0xFF));
  return out;
}

// The description and pattern of the filter pair numbered index (from 1;
// 0 or a number past the end: the first pair).
static void read_filter(const WCHAR* filter, uint32_t index, std::string& description, std::string& patterns) {
  description = "All files";
  patterns = "*";
  if (filter == nullptr || *filter == 0) return;
  for (uint32_t pair = 1; *filter != 0; ++pair) {
    const std::string d = narrow(filter);
    filter += d.size() + 1;
    const std::string p = narrow(filter);
    filter += p.size() + 1;
    if (pair == 1 || pair == index) {
      description = d;
      patterns = p;
    }
    if (pair == index || p.empty()) break;
  }
}

static void put_answer(OPENFILENAMEW& dialog, const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) dialog.lpstrFile[i] = static_cast<unsigned char>(path[i]);
  dialog.lpstrFile[path.size()] = 0;
  const size_t name = path.rfind('/') + 1;  // 0 when there is no '/'
  const size_t dot = path.rfind('.');
  dialog.nFileOffset = static_cast<uint16_t>(name);
  dialog.nFileExtension = static_cast<uint16_t>(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
}

static std::string current_dir() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
}

static int run_chooser(OPENFILENAMEW& dialog) {
  if (!handheld_open_window()) {
    std::fprintf(stderr, "qvlpc: no window for the file chooser: %s\n", SDL_GetError());
    return 0;
  }
  ChooserState& c = chooser;
  c = ChooserState{};
  c.title = narrow(dialog.lpstrTitle);
  if (c.title.empty()) c.title = "Open";
  read_filter(dialog.lpstrFilter, dialog.nFilterIndex, c.description, c.patterns);
  c.max_path = dialog.nMaxFile;
  std::string dir = narrow(dialog.lpstrInitialDir);
  if (dir.empty()) dir = !start_dir.empty() ? start_dir : current_dir();
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = real;
    std::free(real);
  }
  if (!enter_dir(dir, "")) {
    const std::string cause = c.message;
    enter_dir("/", "");
    c.message = cause;
  }

  SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
  Outcome outcome = Outcome::CHANGED;
  for (;;) {
    if (outcome == Outcome::CHANGED) {
      chooser_draw();
      handheld_present();
    }
    outcome = Outcome::NONE;
    SDL_Event e;
    while (handheld_next_event(&e) != 0) {
      const Outcome o = handle(e);
      if (o == Outcome::CHOSEN || o == Outcome::CANCELLED) {
        SDL_EnableKeyRepeat(0, 0);
        if (o == Outcome::CANCELLED) return 0;
        put_answer(dialog, c.chosen);
        return 1;
      }
      if (o == Outcome::CHANGED) outcome = o;
    }
    if (outcome == Outcome::NONE) SDL_Delay(IDLE_MS);
  }
}

int GetOpenFileNameW(OPENFILENAMEW* dialog) {
  if (dialog == nullptr || dialog->lpstrFile == nullptr || dialog->nMaxFile == 0) return 0;
  if (!dialog_answer.empty()) {
    if (dialog_answer.size() >= dialog->nMaxFile) {
      std::fprintf(stderr, "qvlpc: the path %s is %zu bytes long; at most %u fit\n", dialog_answer.c_str(),
                   dialog_answer.size(), dialog->nMaxFile - 1);
      return 0;
    }
    put_answer(*dialog, dialog_answer);
    return 1;
  }
  return run_chooser(*dialog);
}
