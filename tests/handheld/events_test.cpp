// The layer's events: the stylus turned from window pixels into panel or
// landscape coordinates, the fixed key table (presses and releases alike),
// what passes unchanged and what is dropped, the event script's rounds, and
// its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/display_map.h"
#include "platform/handheld/handheld.h"

namespace {

// Checks the stylus and key mappings by direct calls, and the event queue through a fixture that
// loads a script and drains it. Each call of round() polls until nothing is left, which also ends
// that script round, so successive calls walk through the script. The script and the display
// belong to the layer and outlive a test, so TearDown empties the one and closes the other.
class EventsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::string error;
    handheld_script_set("", error);
    handheld_quit();
  }
  static void script(const std::string& text) {
    std::string error;
    // A fatal gtest assertion needs a void function and leaves only this helper, not the test that
    // called it.
    ASSERT_EQ(handheld_script_set(text, error), 0) << error;
  }
  // Every event of the current round.
  static std::vector<SDL_Event> round() {
    // The poll that returns 0 ends the loop and moves the layer on to the next round, so a second
    // call does not see the same round again.
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (handheld_poll_event(&e)) events.push_back(e);
    return events;
  }
};

TEST(StylusTest, WindowPixelsToWhatTheProgramSees) {
  // Window pixel (100, 50) is panel column 50, row 25. Turned left that is (319 - 25, 50) = (294,
  // 50); turned right it is (25, 239 - 50) = (25, 189).
  struct Case {
    HandheldTurn turn;
    uint16_t wx, wy;
    uint16_t x, y;
  } cases[] = {
      // Upright: panel pixels, half the window's.
      {HANDHELD_UPRIGHT, 0, 0, 0, 0},
      {HANDHELD_UPRIGHT, 479, 639, 239, 319},
      {HANDHELD_UPRIGHT, 101, 51, 50, 25},
      {HANDHELD_UPRIGHT, 1000, 2000, 239, 319},  // beyond the window: its edge
      // Turned left: panel row r, column c is landscape (319 - r, c).
      {HANDHELD_TURN_LEFT, 0, 0, 319, 0},
      {HANDHELD_TURN_LEFT, 479, 639, 0, 239},
      {HANDHELD_TURN_LEFT, 100, 50, 294, 50},
      {HANDHELD_TURN_LEFT, 0, 639, 0, 0},
      // Turned right: panel row r, column c is landscape (r, 239 - c).
      {HANDHELD_TURN_RIGHT, 0, 0, 0, 239},
      {HANDHELD_TURN_RIGHT, 479, 639, 319, 0},
      {HANDHELD_TURN_RIGHT, 100, 50, 25, 189},
      {HANDHELD_TURN_RIGHT, 479, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.turn) + ": " + std::to_string(c.wx) + "," + std::to_string(c.wy));
    uint16_t x = 0, y = 0;
    handheld_stylus_position(c.turn, c.wx, c.wy, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST(StylusTest, TheTurnedStylusLandsOnThePixelItTouches) {
  // Goes over the whole panel in both turns. The same offset is added to both axes, so the top
  // left and the bottom right window pixel of each 2x2 block are tried.
  for (const bool right : {false, true}) {
    for (int32_t py = 0; py < DEVICE_FB_HEIGHT; ++py)
      for (int32_t px = 0; px < DEVICE_FB_WIDTH; ++px)
        for (const int32_t within : {0, 1}) {
          uint16_t x, y;
          handheld_stylus_position(right ? HANDHELD_TURN_RIGHT : HANDHELD_TURN_LEFT,
                                   static_cast<uint16_t>(2 * px + within), static_cast<uint16_t>(2 * py + within), &x,
                                   &y);
          // Ties the stylus to the drawing side: the landscape position reported for a touch must
          // be the one that display_panel_index places on the touched panel pixel. Panel (50, 25)
          // turned left gives (294, 50), which must lead back to index 25 * 240 + 50 = 6050.
          ASSERT_EQ(display_panel_index(x, y, right), py * DEVICE_FB_WIDTH + px) << px << "," << py;
        }
  }
}

TEST(StylusTest, TappingAPlaceThroughItsWindowPixel) {
  struct Case {
    HandheldTurn turn;
    uint16_t x, y;
  } corners[] = {{HANDHELD_UPRIGHT, 0, 0}, {HANDHELD_UPRIGHT, 239, 319}, {HANDHELD_TURN_LEFT, 0, 0},
                 {HANDHELD_TURN_LEFT, 319, 239}, {HANDHELD_TURN_RIGHT, 0, 0}, {HANDHELD_TURN_RIGHT, 319, 239}};
  // The window position is the top left pixel of the 2x2 block, hence 478 and 638 and not 479 and
  // 639. Landscape (0, 0) turned left lies at panel row 319, column 0, so its window pixel is (0,
  // 638).
  const uint16_t expected[][2] = {{0, 0}, {478, 638}, {0, 638}, {478, 0}, {478, 0}, {0, 638}};
  for (size_t i = 0; i < std::size(corners); ++i) {
    SCOPED_TRACE(i);
    uint16_t wx, wy;
    handheld_window_position(corners[i].turn, corners[i].x, corners[i].y, &wx, &wy);
    EXPECT_EQ(wx, expected[i][0]);
    EXPECT_EQ(wy, expected[i][1]);
  }
  // Position to window and back must give the same position for each landscape pixel. The reverse
  // trip could not be exact, since four window pixels share one position.
  for (const HandheldTurn turn : {HANDHELD_TURN_LEFT, HANDHELD_TURN_RIGHT})
    for (uint16_t y = 0; y < SCREEN_HEIGHT; ++y)
      for (uint16_t x = 0; x < SCREEN_WIDTH; ++x) {
        uint16_t wx, wy, back_x, back_y;
        handheld_window_position(turn, x, y, &wx, &wy);
        handheld_stylus_position(turn, wx, wy, &back_x, &back_y);
        ASSERT_EQ(back_x, x);
        ASSERT_EQ(back_y, y);
      }
}

TEST(KeyTableTest, ApplicationButtonsAndEverythingElse) {
  // The first five keys move to the codes 193 to 197; the others come back as they went in. The
  // row {193, 193} shows that a code already in that range is not translated a second time.
  struct Case {
    int32_t pc, handheld;
  } cases[] = {
      {SDLK_ESCAPE, 193}, {SDLK_z, 194},        {SDLK_x, 195},          {SDLK_c, 196},        {SDLK_TAB, 197},
      {SDLK_RETURN, 13},  {SDLK_UP, 273},       {SDLK_DOWN, 274},       {SDLK_RIGHT, 275},    {SDLK_LEFT, 276},
      {SDLK_a, 97},       {SDLK_y, 121},        {SDLK_SPACE, 32},       {193, 193},           {SDLK_F1, SDLK_F1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    EXPECT_EQ(handheld_translate_key(c.pc), c.handheld);
  }
}

TEST_F(EventsTest, KeysAreTranslatedOnPressAndRelease) {
  ASSERT_NE(handheld_set_video_mode(320, 240, 16, SDL_FULLSCREEN), nullptr);
  // The first word after the round is the action and the second the key, so "down up" presses the
  // up arrow. A key may also be given by its number: 122 is SDLK_z and must arrive as 194, just as
  // the named key would.
  script("0 down escape\n0 up escape\n0 down a\n0 up 122\n0 down up\n0 up up\n");
  const std::vector<SDL_Event> events = round();
  struct Expected {
    Uint8 type;
    int32_t sym;
  } expected[] = {{SDL_KEYDOWN, 193}, {SDL_KEYUP, 193}, {SDL_KEYDOWN, 97},
                  {SDL_KEYUP, 194},   {SDL_KEYDOWN, 273}, {SDL_KEYUP, 273}};
  ASSERT_EQ(events.size(), std::size(expected));
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].type, expected[i].type);
    EXPECT_EQ(events[i].key.keysym.sym, expected[i].sym);
    // The state field has to agree with the event type, since a program may look at either.
    EXPECT_EQ(events[i].key.state, expected[i].type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED);
  }
}

TEST_F(EventsTest, TheStylusFollowsTheCurrentMode) {
  // One window point under three modes: the size and the rotate flag of the current mode alone
  // decide the turn, with no call in between to tell the stylus code.
  struct Case {
    int w, h;
    Uint32 flags;
    uint16_t x, y;  // of window pixel (100, 50)
  } cases[] = {{240, 320, SDL_FULLSCREEN, 50, 25},
               {320, 240, SDL_FULLSCREEN, 294, 50},
               {320, 240, SDL_FULLSCREEN | VIDEO_ROTATE_RIGHT, 25, 189}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " " + std::to_string(c.flags));
    ASSERT_NE(handheld_set_video_mode(c.w, c.h, 16, c.flags), nullptr);
    // Loading a script starts again at round 0, so each case can use the same round number
    // although earlier rounds have been polled.
    script("0 press 100 50\n0 release 100 50\n");
    const std::vector<SDL_Event> events = round();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(events[1].type, SDL_MOUSEBUTTONUP);
    for (const SDL_Event& e : events) {
      EXPECT_EQ(e.button.button, SDL_BUTTON_LEFT);
      EXPECT_EQ(e.button.x, c.x);
      EXPECT_EQ(e.button.y, c.y);
    }
  }
}

TEST_F(EventsTest, SdlEventsPassOrAreDropped) {
  ASSERT_NE(handheld_set_video_mode(320, 240, 16, SDL_FULLSCREEN), nullptr);
  script("");
  round();  // whatever the window's opening queued
  SDL_Event e{};
  e.type = SDL_ACTIVEEVENT;
  e.active.gain = 0;
  e.active.state = SDL_APPINPUTFOCUS | SDL_APPACTIVE;
  SDL_PushEvent(&e);
  // SDL_Event is a union, so it is cleared before each use; otherwise fields of the event pushed
  // before would show through in the next one.
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 10;
  e.button.y = 10;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 10;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_KEYUP;
  e.key.keysym.sym = SDLK_x;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);

  const std::vector<SDL_Event> events = round();
  // Five events went in and three come out: the right button and the motion are dropped. The focus
  // event keeps both of its state bits, and the key release of x is translated to 195 like a
  // scripted one.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, SDL_ACTIVEEVENT);
  EXPECT_EQ(events[0].active.gain, 0);
  EXPECT_EQ(events[0].active.state, SDL_APPINPUTFOCUS | SDL_APPACTIVE);
  EXPECT_EQ(events[1].type, SDL_KEYUP);
  EXPECT_EQ(events[1].key.keysym.sym, 195);
  EXPECT_EQ(events[2].type, SDL_QUIT);
}

TEST_F(EventsTest, ScriptLinesComeInTheirRounds) {
  ASSERT_NE(handheld_set_video_mode(320, 240, 16, SDL_FULLSCREEN), nullptr);
  round();
  // The rounds stand out of order on purpose: lines are picked by their round number, and the
  // file's order counts only among lines of the same round. Comments and blank lines yield no
  // event.
  script("# a comment, then a blank line\n\n2 quit\n0 focus lost\n2 focus gained\n0 down return\n");
  EXPECT_EQ(handheld_poll_round(), 0u);
  std::vector<SDL_Event> events = round();  // round 0: the file's order within the round
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, SDL_ACTIVEEVENT);
  EXPECT_EQ(events[0].active.gain, 0);
  EXPECT_EQ(events[0].active.state, SDL_APPINPUTFOCUS);
  EXPECT_EQ(events[1].type, SDL_KEYDOWN);
  EXPECT_EQ(handheld_poll_round(), 1u);
  // A round without lines still takes one empty drain, so the events of round 2 do not move
  // forward into round 1.
  EXPECT_TRUE(round().empty());
  EXPECT_EQ(handheld_poll_round(), 2u);
  EXPECT_EQ(handheld_poll_event(nullptr), 1);  // asking does not take the event
  events = round();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, SDL_QUIT);
  EXPECT_EQ(events[1].type, SDL_ACTIVEEVENT);
  EXPECT_EQ(events[1].active.gain, 1);
  EXPECT_EQ(handheld_poll_round(), 3u);
  EXPECT_EQ(handheld_poll_event(nullptr), 0);
}

TEST_F(EventsTest, ASnapshotLineWritesThePanelAsItsRoundBegins) {
  SDL_Surface* s = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(s, nullptr);
  const std::string path = ::testing::TempDir() + "/handheld_round.png";
  // A picture left by an earlier run would make the check after round 0 fail.
  std::remove(path.c_str());
  script("1 png " + path + "\n1 quit\n");
  round();
  // Draining round 0 must not write the file yet, although its last poll has already ended that
  // round.
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
  const std::vector<SDL_Event> events = round();
  // The png line yields no event of its own, so the quit of the same round is all that comes out.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, SDL_QUIT);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST(ScriptTest, BadLinesAreReportedWithTheirNumber) {
  // Window positions run from 0 to 479 and 0 to 639, so 480 and 640 are the first values refused.
  // Causes are matched as parts of the message, which leaves the rest of its wording free.
  struct Case {
    const char* line;
    const char* cause;  // a part of the message
  } cases[] = {
      {"x down a", "not a round"},         {"-1 quit", "not a round"},
      {"0 jump", "no event is called 'jump'"}, {"0", "missing"},
      {"0 down", "key"},                   {"0 down nosuchkey", "key"},
      {"0 up 00", "key"},                  {"0 down 400", "key"},
      {"0 press 480 0", "window position"}, {"0 release 0 640", "window position"},
      {"0 press 1", "window position"},    {"0 focus maybe", "'lost' or 'gained'"},
      {"0 quit now", "'now' is one field too many"}, {"0 png", "file name"},
      {"0 down a b", "one field too many"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    EXPECT_EQ(handheld_script_set(std::string("# fine\n0 quit\n") + c.line + "\n", error), -1);
    // rfind with start 0 can match only at the very beginning, so this tests for a prefix.
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
  }
  std::string error;
  // A file that cannot be opened is reported in the same way as a bad line: -1 and a message.
  EXPECT_EQ(handheld_script_load("/no/such/script", error), -1);
  EXPECT_FALSE(error.empty());
}

}  // namespace
