/*
 * Checks how the start-up settings are filled from the argument list and from the settings file.
 * The command line tests go through parse(), which hands back the status, the text to print and
 * the settings of one run. Status -1 lets start-up go on, 0 ends it after printing, and 2 refuses
 * a value, with the reason in optionError and not in the printed text. The configuration tests
 * write a real file in a temporary directory for each row of a table and read it with
 * readConfiguration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/settings.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  StartupSettings settings;
};

// The arguments are taken by value because the program name is put in front of them. Port 4000 is
// set beforehand as a mark: a test that still finds it knows that no argument changed the port.
Outcome parse(std::vector<std::string> args) {
  Outcome o;
  o.settings.exePath = "./quorvane";
  o.settings.port = 4000;
  args.insert(args.begin(), "./quorvane");
  o.status = parseCommandLine(o.settings, args, o.out);
  return o;
}

} // namespace

TEST(CommandLine, OptionsThatPrintEndWithStatusZero) {
  struct Row {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // An unknown argument also ends with status 0. Short options cannot be joined, a value cannot be
  // attached with =, and case matters, so -hv, --server=a and -H are unknown.
  const Row rows[] = {
      {{"-h"}, "Quorvane Drifter Solo Release (./quorvane)"},
      {{"--help"}, "Quorvane Drifter Solo Release (./quorvane)"},
      {{"-v"}, "./quorvane 0.4.6"},
      {{"--version"}, "./quorvane 0.4.6"},
      {{"--stars"}, ".  . .   .    .       .    . . \\|/ ."},
      {{"-x"}, "Unknown command line argument: -x"},
      {{"--server=a"}, "Unknown command line argument: --server=a"},
      {{"-H"}, "Unknown command line argument: -H"},
      {{"-hv"}, "Unknown command line argument: -hv"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    Outcome o = parse(row.args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), row.firstLine);
  }
}

TEST(CommandLine, HelpTextIsComplete) {
  Outcome o = parse({"-c", "other.ini", "-h"});
  ASSERT_EQ(o.status, 0);
  std::vector<std::string> lines;
  // Only text closed by a line end is counted, so a last line without one would be missed and the
  // count of 41 would fail.
  for (size_t p = 0, q; (q = o.out.find('\n', p)) != std::string::npos; p = q + 1)
    lines.push_back(o.out.substr(p, q - p));
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[1], "(Networking disabled)");
  EXPECT_EQ(lines[2], "Version 0.4.6");
  EXPECT_EQ(lines[8], "\t-s <server_address>, --server <server_address>");
  EXPECT_EQ(lines[15], "\t\tAuto-login password, -u required");
  EXPECT_EQ(lines[18], "\t\tdefault: other.ini");
  EXPECT_EQ(lines[20], "\t\tLog output to specified file");
  EXPECT_EQ(lines[21], "\t--frame-log <file>");
  EXPECT_EQ(lines[23], "\t--goto <path>");
  EXPECT_EQ(lines[25], "\t--near [<path> [<radius>]]");
  EXPECT_EQ(lines[28], "\t--scale <1-8>");
  EXPECT_EQ(lines[30], "\t--fullscreen");
  EXPECT_EQ(lines[32], "\t--max-fps <n>");
  EXPECT_EQ(lines[34], "\t--readable");
  EXPECT_EQ(lines[37], "\t--continue");
  EXPECT_EQ(lines[39], "\t--whole-pixels");
  // Both --stars and --no-launcher are accepted, but the help leaves them out.
  EXPECT_EQ(o.out.find("--stars"), std::string::npos);
  EXPECT_EQ(o.out.find("no-launcher"), std::string::npos);
}

TEST(CommandLine, UnknownArgumentSuggestsHelp) {
  // The x belongs to -l, so bogus is the first unknown argument. Reading stops there, and the -h
  // after it prints no help.
  Outcome o = parse({"-l", "x", "bogus", "-h"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Unknown command line argument: bogus\nTry --help\n");
}

// Escape sequences in an unknown argument reached the terminal, and all of
// a 100 KB argument was printed.
TEST(CommandLine, UnknownArgumentIsShownSafely) {
  const std::string ellipsis = "\u2026";
  // The limit of 200 counts characters of the argument, not bytes or shown length: 199 letters and
  // one two-byte letter pass whole, and 201 letters lose the last. Control characters and bytes
  // that are not UTF-8 are shown byte by byte in hex. The C1 literal is split in two because the
  // digits 31 would otherwise be read as part of the escape before them.
  const struct {
    const char* what;
    std::string argument, shown;
  } rows[] = {
      {"escape sequence", "\x1b]2;owned\x07x", "\\x1B]2;owned\\x07x"},
      {"line ends and DEL", "a\r\nb\x7f", "a\\x0D\\x0Ab\\x7F"},
      {"C1 control as UTF-8", "\xc2\x9b" "31m", "\\xC2\\x9B31m"},
      {"bytes that are not UTF-8", "\xff\xc3(", "\\xFF\\xC3("},
      {"letters of other scripts", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"200 characters", std::string(199, 'a') + "\xc3\xa9", std::string(199, 'a') + "\xc3\xa9"},
      {"201 characters", std::string(201, 'a'), std::string(200, 'a') + ellipsis},
      {"100 KB", std::string(100000, '\x1b'), [] {
         // 200 escape bytes at four shown characters each give 800 before the ellipsis.
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\\x1B";
         return s;
       }() + ellipsis},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Outcome o = parse({row.argument, "-h"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Unknown command line argument: " + row.shown + "\nTry --help\n");
  }
}

TEST(CommandLine, StarPictureLinesAre36Characters) {
  Outcome o = parse({"--stars"});
  // Four lines of 36 characters, each with its line end, make 148 bytes.
  EXPECT_EQ(o.out.size(), 4u * 37u);
  for (const char* line : starPicture) EXPECT_EQ(std::string(line).size(), 36u);
}

TEST(CommandLine, ValueOptionsConsumeTheirValue) {
  struct Row {
    std::vector<std::string> args;
    std::string server, user, password, logFile, configPath;
    int32_t port;
  };
  // An option takes the next argument whatever it looks like, so -c -h names a file called -h and
  // prints no help. An option at the end without a value changes nothing. For -p, text, zero and
  // negative numbers keep the old port, while a number too large becomes INT32_MAX. An empty
  // argument ends the reading, so the -x after it is not reported.
  const Row rows[] = {
      {{"-s", "-v"}, "-v", "", "", "", "data/server.ini", 4000},
      {{"--server", "host", "-p", "123"}, "host", "", "", "", "data/server.ini", 123},
      {{"-p", "abc"}, "", "", "", "", "data/server.ini", 4000},
      {{"-p", "0"}, "", "", "", "", "data/server.ini", 4000},
      {{"-p", "-5", "-u", "me"}, "", "me", "", "", "data/server.ini", 4000},
      {{"-p", "99999999999"}, "", "", "", "", "data/server.ini", INT32_MAX},
      {{"-w", "secret", "-l", "game.log"}, "", "", "secret", "game.log", "data/server.ini", 4000},
      {{"-c", "other.ini", "-d", "--no-launcher"}, "", "", "", "", "other.ini", 4000},
      {{"-c", "-h"}, "", "", "", "", "-h", 4000},
      {{"-s"}, "", "", "", "", "data/server.ini", 4000},
      {{"-c"}, "", "", "", "", "data/server.ini", 4000},
      {{"-u", "a", "", "-x"}, "", "a", "", "", "data/server.ini", 4000},
      {{"", "-x"}, "", "", "", "", "data/server.ini", 4000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + (row.args.size() > 1 ? row.args[1] : ""));
    Outcome o = parse(row.args);
    EXPECT_EQ(o.status, -1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.settings.serverAddress, row.server);
    EXPECT_EQ(o.settings.userName, row.user);
    EXPECT_EQ(o.settings.password, row.password);
    EXPECT_EQ(o.settings.logFile, row.logFile);
    EXPECT_EQ(o.settings.configPath, row.configPath);
    EXPECT_EQ(o.settings.port, row.port);
  }
}

TEST(CommandLine, DisplayOptionsTakeWholeNumbersInRange) {
  struct Row {
    std::vector<std::string> args;
    int scale, maxFps;
    bool fullscreen;
  };
  // The value 0 means the option was not given, which is why 0 cannot be asked for. Leading zeros
  // are allowed: 03 is 3.
  const Row rows[] = {
      {{}, 0, 0, false},
      {{"--scale", "1"}, 1, 0, false},
      {{"--scale", "8", "--fullscreen"}, 8, 0, true},
      {{"--max-fps", "60", "--scale", "03"}, 3, 60, false},
      {{"--max-fps", "1"}, 0, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    Outcome o = parse(row.args);
    EXPECT_EQ(o.status, -1);
    EXPECT_EQ(o.settings.scale, row.scale);
    EXPECT_EQ(o.settings.maxFps, row.maxFps);
    EXPECT_EQ(o.settings.fullscreen, row.fullscreen);
    EXPECT_EQ(o.settings.optionError, "");
  }
}

TEST(CommandLine, WholePixelsIsAFlagThatTakesNoValue) {
  // If the flag took a value it would swallow --scale, and the 2 left over would be an unknown
  // argument.
  Outcome o = parse({"--whole-pixels", "--scale", "2"});
  EXPECT_EQ(o.status, -1);
  EXPECT_TRUE(o.settings.wholePixels);
  EXPECT_EQ(o.settings.scale, 2);
  EXPECT_FALSE(parse({}).settings.wholePixels);
}

TEST(CommandLine, DisplayOptionsOutOfRangeEndWithStatusTwoAndOneLine) {
  // Unlike -p, these options do not fall back or clamp: a number too large, a fraction, a leading
  // space, trailing letters and a missing value are refused alike.
  const std::vector<std::string> rows[] = {
      {"--scale", "0"},   {"--scale", "9"},      {"--scale", "2.5"}, {"--scale", "-2"},
      {"--scale", " 2"},  {"--scale"},           {"--scale", "x"},   {"--scale", "99999999999"},
      {"--max-fps", "0"}, {"--max-fps", "-60"},  {"--max-fps"},      {"--max-fps", "60fps"},
  };
  for (const std::vector<std::string>& args : rows) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Outcome o = parse(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // Finding the text at position 0 makes this a test of how the message begins; the upper limit
    // after it is left unchecked.
    EXPECT_EQ(o.settings.optionError.rfind(args[0] + " takes a whole number from 1 to ", 0), 0u)
        << o.settings.optionError;
    EXPECT_EQ(o.settings.optionError.find('\n'), std::string::npos);
  }
}

// --goto reads its path as strictly as --near does, before any window.
TEST(CommandLine, GotoTakesAPathTheGuideCanRead) {
  // The path is stored as typed, outer # signs included.
  Outcome ok = parse({"--goto", "#4194318,4194287#512,512#", "--scale", "2"});
  EXPECT_EQ(ok.status, -1);
  EXPECT_EQ(ok.settings.gotoPath, "#4194318,4194287#512,512#");
  EXPECT_EQ(ok.settings.scale, 2);
  const std::vector<std::string> refused[] = {
      {"--goto"}, {"--goto", ""}, {"--goto", "12,x"}, {"--goto", "1,2#3,4#5,6#7,8#9,10#11,12#13,14"},
      {"--goto", "99999999999,1"}, {"--goto", " 1,2"},
  };
  for (const std::vector<std::string>& args : refused) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Outcome o = parse(args);
    EXPECT_EQ(o.status, 2);
    // A missing value is reported like an empty one, with nothing between the quotes.
    const std::string named = "\"" + (args.size() > 1 ? args[1] : std::string()) + "\"";
    EXPECT_EQ(o.settings.optionError.rfind("--goto: Cannot read the path " + named, 0), 0u)
        << o.settings.optionError;
    EXPECT_EQ(o.settings.optionError.find('\n'), std::string::npos);
  }
}

TEST(Configuration, ReadsAddressLineThenPort) {
  namespace fs = std::filesystem;
  // The process number keeps test runs going on at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("quorvane-config-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Row {
    const char* name;
    std::string content; // "\x01" means: no file at all
    std::string server;
    int32_t port;
  };
  // A missing file leaves the address alone, while an empty one clears it. The address is the
  // first line byte for byte, so a carriage return stays in it. The port skips leading spaces and
  // tabs, stops at the first character that is no digit, and is 0 without digits. The long line
  // fills the first MiB exactly: 1048573 + 3 bytes, so its port is still read.
  const Row rows[] = {
      {"missing", "\x01", "kept", 0},
      {"empty", "", "", 0},
      {"address only", "example.org\n", "example.org", 0},
      {"address and port", "example.org\n11000\n", "example.org", 11000},
      {"spaces before port", "a b c\n \t 8080 trailing\n", "a b c", 8080},
      {"garbage port", "host\nport\n", "host", 0},
      {"huge port", "host\n99999999999\n", "host", INT32_MAX},
      {"crlf", "host\r\n123\r\n", "host\r", 123},
      {"binary", std::string("\x00\xff\x01\n\x02", 5), std::string("\x00\xff\x01", 3), 0},
      {"no line end", "only-a-line", "only-a-line", 0},
      {"long line", std::string((1 << 20) - 3, 'x') + "\n7\n", std::string((1 << 20) - 3, 'x'), 7},
      // Only the first MiB is read: the port past it is never seen.
      {"megabyte line", std::string(1 << 20, 'x') + "\n7\n", std::string(1 << 20, 'x'), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::path file = dir / "server.ini";
    fs::remove(file);
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // it is read.
    if (row.content != "\x01") std::ofstream(file, std::ios::binary) << row.content;
    StartupSettings settings;
    settings.serverAddress = "kept";
    settings.configPath = file.string();
    readConfiguration(settings);
    EXPECT_EQ(settings.serverAddress, row.server);
    EXPECT_EQ(settings.port, row.port);
  }
  fs::remove_all(dir);
}

TEST(CommandLine, ReadableTakesNoValue) {
  Outcome off = parse({"--scale", "2"});
  EXPECT_FALSE(off.settings.readable);
  // As with --whole-pixels, --scale must still be read as an option of its own.
  Outcome on = parse({"--readable", "--scale", "2"});
  EXPECT_EQ(on.status, -1);
  EXPECT_TRUE(on.settings.readable);
  EXPECT_EQ(on.settings.scale, 2);
}

// A "readable" line after the port turns readable text on or off; the
// address and port lines never do, and other names and values change nothing.
TEST(Configuration, ReadableLineAfterThePort) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("quorvane-readable-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Row {
    const char* name;
    std::string content;
    bool before, readable;
    int32_t port;
  };
  // The last valid line wins, and values other than 0 and 1 keep what was set before. That is why
  // "other value keeps on" starts from true: from false, ignoring the line and turning the text
  // off would look the same. Spaces, tabs and a carriage return around the name and value are
  // dropped here, though the address line keeps its carriage return.
  const Row rows[] = {
      {"on", "host\n11000\nreadable = 1\n", false, true, 11000},
      {"no spaces, no line end", "host\n11000\nreadable=1", false, true, 11000},
      {"tabs and crlf", "host\r\n11000\r\n\treadable\t=\t1 \r\n", false, true, 11000},
      {"later line", "host\n11000\n# note\nother = 3\nreadable = 1\n", false, true, 11000},
      {"off again", "host\n11000\nreadable = 1\nreadable = 0\n", true, false, 11000},
      {"as the address", "readable = 1\n11000\n", false, false, 11000},
      {"as the port", "host\nreadable = 1\n", false, false, 0},
      {"on the port's line", "host\n11000 readable = 1\n", false, false, 11000},
      {"other value", "host\n11000\nreadable = yes\n", false, false, 11000},
      {"other value keeps on", "host\n11000\nreadable = 2\n", true, true, 11000},
      {"other name", "host\n11000\nreadables = 1\n", false, false, 11000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::path file = dir / "server.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << row.content;
    StartupSettings settings;
    settings.readable = row.before;
    settings.configPath = file.string();
    readConfiguration(settings);
    EXPECT_EQ(settings.readable, row.readable);
    EXPECT_EQ(settings.port, row.port);
  }
  fs::remove_all(dir);
}
