// The console: the line editor and its Backspace repeat, the commands, the
// chat line that waits for the next opening, and the interruptible sleep.
// Labels: threads
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gen/galaxy.h"
#include "noise/noise.h"
#include "noise/random.h"
#include "nav/location.h"
#include "nav/ship.h"
#include "nav/world_state.h"
#include "platform/clipboard.h"
#include "page_text.h"
#include "ui/console.h"
#include "ui/messages.h"
#include "world/tables.h"
#include "world/transition.h"
#include "platform/headless/headless.h"

namespace {

constexpr uint32_t inputColour = 0xFF96FAFAu;
constexpr int inputRow = 95, inputColumn = 29; // pixel (224, 752)

struct ConsoleTest : ::testing::Test {
  Ship craft{100, 100, 0.0f};
  std::unique_ptr<ViewGrid> view = std::make_unique<ViewGrid>();

  void SetUp() override {
    openHeadlessWindow();
    unsetenv("DISPLAY"); // no clipboard owner to paste from
    resetConsole();
    resetMessageLog();
    setHeadlessClock(1000.0);
  }

  bool backspaceHeld = false; // for edit()

  std::string edit(const std::string& line, const std::string& key, const std::string& mask = "") {
    clearPage();
    FrameInput input = frameInput({}, key);
    if (backspaceHeld) input.heldKeys.set(KeyBackspace);
    return editLine(console.editor, "> ", 224, 752, line, input, mask);
  }

  // One console frame with these keys held, the way the main loop runs it.
  std::string step(std::string line, const std::string& key, std::initializer_list<int> held) {
    clearPage();
    console.line = line;
    consoleStep(console, frameInput(held, key), craft, *view);
    return console.line;
  }
};

TEST_F(ConsoleTest, TypingAddsOnlyCodes32To246) {
  struct Row {
    std::string key;
    std::string line;
  };
  const Row rows[] = {
      {"c", "abc"},       {" ", "ab "},        {"~", "ab~"},          {"\x7F", "ab\x7F"},
      {"\xF6", "ab\xF6"}, {"\xF7", "ab"},      {"\xFF", "ab"},        {"\t", "ab"},
      {"\x1B", "ab"},     {"\x1F", "ab"},      {"", "ab"},            {extendedKey(KeyF1), "ab"},
      {extendedKey(KeyUp), "ab"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(static_cast<unsigned char>(row.key.empty() ? 0 : row.key[0])));
    std::string line = edit("ab", row.key);
    EXPECT_EQ(line, row.line);
    EXPECT_EQ(readRow(inputRow), std::string(inputColumn - 1, ' ') + "> " + row.line + "|");
    EXPECT_EQ(readCell(inputColumn, inputRow).colour, inputColour);
  }
}

// The line used to grow without end; typing at the limit adds nothing, and
// Backspace still works there.
TEST_F(ConsoleTest, TypingStopsAtTheLineLimit) {
  const std::string almost(consoleLineLimit - 1, 'a');
  const std::string full = edit(almost, "b");
  EXPECT_EQ(full, almost + "b");
  EXPECT_EQ(edit(full, "c"), full);
  EXPECT_EQ(edit(full, "\x08"), almost);
}

TEST_F(ConsoleTest, MaskHidesTheTextBehindItsFirstCharacter) {
  EXPECT_EQ(edit("abc", "d", "*#"), "abcd");
  EXPECT_EQ(readRow(inputRow), std::string(inputColumn - 1, ' ') + "> ****|");
}

// Held Backspace: one at once, one after half a second, then every 0.01 s,
// at most one per call; letting go brings the half second back.
TEST_F(ConsoleTest, HeldBackspaceRepeatsAfterHalfASecond) {
  struct Step {
    double advance;
    bool held;
    const char* line;
  };
  const Step steps[] = {
      {0, true, "abcdefg"},  {0.3, true, "abcdefg"}, {0.21, true, "abcdef"},
      {0.005, true, "abcdef"}, {0.01, true, "abcde"},  {0.011, true, "abcd"},
      {0, true, "abcd"},       {1.0, false, "abcd"},   {0, true, "abc"},
      {0.1, true, "abc"},      {0.41, true, "ab"},
  };
  std::string line = "abcdefgh";
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    advanceHeadlessClock(s.advance);
    backspaceHeld = s.held;
    line = edit(line, "");
    EXPECT_EQ(line, s.line);
  }
}

// Quick taps used to erase one character: the repeat delay also held back
// fresh presses.
TEST_F(ConsoleTest, EachNewBackspacePressErasesAtOnce) {
  std::string line = "abcde";
  for (const char* after : {"abcd", "abc", "ab"}) {
    SCOPED_TRACE(after);
    backspaceHeld = true;
    line = edit(line, "\b");
    EXPECT_EQ(line, after);
    advanceHeadlessClock(0.05);
    backspaceHeld = false;
    line = edit(line, "");
    advanceHeadlessClock(0.05);
  }
  backspaceHeld = true; // a fourth press held on: the next erase waits for the delay
  line = edit(line, "");
  EXPECT_EQ(line, "a");
  advanceHeadlessClock(0.3);
  line = edit(line, "");
  EXPECT_EQ(line, "a");
  advanceHeadlessClock(0.21);
  EXPECT_EQ(edit(line, ""), "");
}

// A line longer than the room up to the screen's edge ran off it, cursor and
// all; its end stays in view behind a mark (17) where it is cut.
TEST_F(ConsoleTest, ALongLineShowsItsEndAndTheCursor) {
  std::string digits;
  for (int i = 0; i < 200; ++i) digits += char('0' + i % 10);
  struct Row {
    size_t length;
    std::string shown;
  };
  const Row rows[] = {
      {97, "> " + digits.substr(0, 97) + "|"},
      {98, "> \x11" + digits.substr(2, 96) + "|"},
      {200, "> \x11" + digits.substr(104) + "|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    const std::string line = digits.substr(0, row.length);
    EXPECT_EQ(edit(line, ""), line);
    EXPECT_EQ(readRow(inputRow), std::string(inputColumn - 1, ' ') + row.shown);
  }
}

TEST_F(ConsoleTest, BackspaceCharacterErasesAndIsLostDuringTheDelay) {
  std::string line = edit("abc", "\b");
  EXPECT_EQ(line, "ab");
  advanceHeadlessClock(0.2);
  line = edit(line, "\b"); // too soon after the last erase: dropped
  EXPECT_EQ(line, "ab");
  advanceHeadlessClock(0.31);
  EXPECT_EQ(edit(line, "\b"), "a");
}

// Backspace on an empty line must not touch the repeat state: the count of
// one reached before still makes the next erase switch to the fast repeat.
TEST_F(ConsoleTest, BackspaceOnAnEmptyLineLeavesTheRepeatStateAlone) {
  backspaceHeld = true;
  std::string line = edit("a", "");
  ASSERT_EQ(line, "");
  advanceHeadlessClock(0.6);
  EXPECT_EQ(edit(line, ""), "");
  advanceHeadlessClock(0.1);
  line = edit("xyz", ""); // 0.7 s after the last erase
  EXPECT_EQ(line, "xy");
  advanceHeadlessClock(0.02);
  EXPECT_EQ(edit(line, ""), "x");
}

TEST_F(ConsoleTest, EnterClosesAndCarriesOutExactCommandsOnly) {
  struct Row {
    std::string line, after, message;
  };
  const Row rows[] = {
      {"/ping", "", "PING: 0"},
      {"/info", "", ""},
      {"/who", "", ""},
      {"/count", "", ""},
      {"/goto nowhere#at#all", "", ""}, // emptied whatever the goto reports
      {"hello", "hello", ""},
      {"/GOTO 4194312,4194292", "/GOTO 4194312,4194292", ""},
      {"/goto", "/goto", ""},
      {"/ping ", "/ping ", ""},
      {" /who", " /who", ""},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    resetMessageLog();
    worldState.level = Interstellar;
    console.open = true;
    EXPECT_EQ(step(row.line, "", {KeyEnter}), row.after);
    EXPECT_FALSE(console.open);
    EXPECT_EQ(messageLog.lines[1], row.message);
  }
}

TEST_F(ConsoleTest, WithoutEnterTheConsoleStaysOpen) {
  console.open = true;
  EXPECT_EQ(step("/pin", "g", {}), "/ping");
  EXPECT_TRUE(console.open);
  EXPECT_EQ(messageLog.lines[1], "");
}

TEST_F(ConsoleTest, GotoTakesTheCraftToTheTypedLocation) {
  fillRampValues();
  resetStaticTables();
  resetWorldState();
  buildStartUniverse();
  *view = ViewGrid(100, 100, interstellarTile);

  console.open = true;
  EXPECT_EQ(step("/goto 4194312,4194292", "", {KeyEnter}), "");
  EXPECT_FALSE(console.open);
  EXPECT_EQ(worldState.level, Interstellar);
  EXPECT_EQ(craft.x, 4194312);
  EXPECT_EQ(craft.y, 4194292);
}

// "/where" tells the path a bookmark would store and offers it for pasting.
TEST_F(ConsoleTest, WhereTellsAndOffersTheCraftsPath) {
  worldState.level = SolarSystem;
  worldState.starSystem.x = 4194318;
  worldState.starSystem.y = 4194287;
  craft.x = 511.5; // rounds to the even 512
  craft.y = -3.2;
  console.open = true;
  EXPECT_EQ(step("/where", "", {KeyEnter}), "");
  EXPECT_FALSE(console.open);
  EXPECT_EQ(messageLog.lines[1], "Location: 4194318,4194287#512,-3");
  EXPECT_EQ(clipboardGet(selectionClipboard), "4194318,4194287#512,-3");
}

// Chat text has no one to go to; it waits in the line and shows again.
TEST_F(ConsoleTest, ChatLineSurvivesClosingAndReopening) {
  console.open = true;
  std::string line = step("hell", "o", {KeyEnter}); // typed and sent in one frame
  EXPECT_FALSE(console.open);
  console.open = true; // the navigation step opens it again
  line = step(line, "", {});
  EXPECT_TRUE(console.open);
  EXPECT_EQ(line, "hello");
  EXPECT_EQ(readRow(inputRow), std::string(inputColumn - 1, ' ') + "> hello|");
}

// The navigation step opens the console in a frame where Enter may still be
// down from the last line: the console then closes again at once.
TEST_F(ConsoleTest, EnterHeldWhileOpeningClosesItAgain) {
  console.open = true;
  step("", "", {KeyEnter});
  EXPECT_FALSE(console.open);
}

// The shortcut's half-second pause used to stop every frame.
TEST_F(ConsoleTest, PasteWithNoClipboardAddsNothingAndNeverStops) {
  console.open = true;
  double before = programClock();
  EXPECT_EQ(step("abc", "", {KeyCtrl, KeyV}), "abc");
  EXPECT_EQ(programClock(), before);
  EXPECT_TRUE(console.open);
}

// A held Ctrl+V or Ctrl+C acts once, then again after half a second or once
// a new key has come; the frames between run on without waiting.
TEST_F(ConsoleTest, HeldShortcutsActOnceAPauseWhileTheFramesGoOn) {
  struct Frame {
    double advance;
    bool keyPosted;
    const char* line; // after Ctrl+V held, each paste adding "p"
    bool copied;      // whether Ctrl+C held next offered the line
  };
  const Frame frames[] = {
      {0, false, "xp", true},     {0.2, false, "xp", false},  {0.29, false, "xp", false},
      {0.02, false, "xpp", true}, {0.1, true, "xppp", true},  {0.1, false, "xppp", false},
  };
  console.open = true;
  auto frame = [&](std::initializer_list<int> held, bool keyPosted) {
    FrameInput input = frameInput(held);
    input.keyPosted = keyPosted;
    consoleStep(console, input, craft, *view);
  };
  console.line = "x";
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.line);
    advanceHeadlessClock(f.advance);
    const double before = programClock();
    platform.clipboardText[selectionClipboard] = "p";
    frame({KeyCtrl, KeyV}, f.keyPosted);
    EXPECT_EQ(console.line, f.line);
    frame({KeyCtrl, KeyC}, f.keyPosted);
    EXPECT_EQ(platform.clipboardText[selectionClipboard], f.copied ? f.line : "p");
    EXPECT_EQ(programClock(), before);
  }
}

// A paste whose answer the test gives when it likes.
struct SlowPaste {
  bool asked = false, answered = false, noAnswer = false;
  std::string text;
} slowPaste;
bool slowPasteStart(int) {
  if (slowPaste.asked) return false;
  slowPaste.asked = true;
  return true;
}
int slowPasteTake(std::string& text) {
  if (!slowPaste.asked) return int(PasteResult::NoPaste);
  if (!slowPaste.answered) return int(PasteResult::Waiting);
  slowPaste.asked = slowPaste.answered = false;
  text = slowPaste.text;
  return int(slowPaste.noAnswer ? PasteResult::NoAnswer : PasteResult::Done);
}

struct ConsolePasteTest : ConsoleTest {
  void SetUp() override {
    ConsoleTest::SetUp();
    static PlatformBackend slow = headlessBackend();
    slow.pasteStart = slowPasteStart;
    slow.pasteTake = slowPasteTake;
    usePlatform(slow);
    std::string error;
    ASSERT_TRUE(openWindow("t", error)) << error;
    setHeadlessClock(1000.0);
    slowPaste = SlowPaste();
    console.open = true;
  }
  void TearDown() override { usePlatform(headlessBackend()); }

  // Frames of the typed keys while the paste is awaited ("C" for Ctrl+C),
  // then the answer and one frame more.
  void pasteWith(const std::string& start, const std::vector<std::string>& keys,
                 const std::string& answer, bool noAnswer = false) {
    console.line = start;
    consoleStep(console, frameInput({KeyCtrl, KeyV}), craft, *view);
    ASSERT_TRUE(console.pasting);
    for (const std::string& key : keys) {
      advanceHeadlessClock(0.05);
      clearPage();
      if (key == "C") consoleStep(console, frameInput({KeyCtrl, KeyC}), craft, *view);
      else consoleStep(console, frameInput({}, key), craft, *view);
      ASSERT_EQ(console.line, start) << "changed before the paste was in";
      EXPECT_EQ(readRow(inputRow), std::string(inputColumn - 1, ' ') + "> " + start + "|");
    }
    slowPaste.answered = true;
    slowPaste.noAnswer = noAnswer;
    slowPaste.text = answer;
    consoleStep(console, frameInput({}), craft, *view);
    EXPECT_FALSE(console.pasting);
  }
};

// Before, the paste stopped every frame until the owner answered; keys
// typed meanwhile now wait, and follow the pasted text in their order.
TEST_F(ConsolePasteTest, KeysTypedWhileAPasteIsAwaitedFollowIt) {
  pasteWith("go ", {"1", "2", "\b", "C", "3", "\t"}, "PASTE");
  EXPECT_EQ(console.line, "go PASTE13");
  EXPECT_EQ(platform.clipboardText[selectionClipboard], "go PASTE1"); // Ctrl+C where it came
  EXPECT_TRUE(console.open);
}

TEST_F(ConsolePasteTest, EnterTypedWhileAPasteIsAwaitedConfirmsTheLineWithIt) {
  pasteWith("", {"n", "g", "\r", "x"}, "/pi");
  EXPECT_FALSE(console.open);
  EXPECT_EQ(console.line, "");
  EXPECT_EQ(messageLog.lines[1], pingAnswer());
  EXPECT_EQ(messageLog.lines[2], "");
}

TEST_F(ConsolePasteTest, APasteWithNoAnswerGivesUpWithAMessage) {
  pasteWith("ab", {"c"}, "", true);
  EXPECT_EQ(console.line, "abc");
  EXPECT_EQ(messageLog.lines[1], pasteGaveUpText());
  EXPECT_EQ(messageLog.lines[2], "");
}

// keySleep: a backend whose n-th sleep posts a key.
int sleepsBeforeKey = 0;
void sleepThenKey(int milliseconds) {
  platform.fakeNow += milliseconds / 1000.0;
  if (--sleepsBeforeKey == 0) postKey("v");
}

TEST(KeySleep, WaitsInFiftyMillisecondStepsUntilAKeyIsPosted) {
  struct Row {
    int milliseconds;
    int keyAfterSleeps; // -1: posted before the call; 0: never
    double waited;
    bool flagLeft; // posted after the last check: the tail is slept out
  };
  const Row rows[] = {
      {500, 0, 0.5, false},  {500, -1, 0, false}, {500, 1, 0.05, false},
      {500, 3, 0.15, false}, {500, 8, 0.4, false}, {500, 9, 0.5, true},
      {120, 0, 0.12, false}, {30, 0, 0.03, false}, {0, 0, 0, false},
  };
  static PlatformBackend waiting = headlessBackend();
  waiting.sleep = sleepThenKey;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.milliseconds) + " ms, key after " +
                 std::to_string(row.keyAfterSleeps));
    usePlatform(waiting);
    sleepsBeforeKey = row.keyAfterSleeps;
    if (row.keyAfterSleeps < 0) postKey("v");
    double before = programClock();
    keySleep(row.milliseconds);
    EXPECT_NEAR(programClock() - before, row.waited, 1e-6);
    EXPECT_EQ(takeKeyPosted(), row.flagLeft);
  }
  usePlatform(headlessBackend());
}

} // namespace
