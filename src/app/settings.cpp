// The configuration file and the command-line options.
#include "app/settings.h"

#include <sstream>

#include "app/near.h"
#include "base/numbers.h"
#include "base/utf8.h"
#include "platform/files.h"

// Turns the settings file and the argument list into one StartupSettings, and writes the texts of
// options that end the process. The file's first two lines are positional, address then port, and
// the lines after them are "name = value" pairs. Both entry points write into the struct they are
// given: the file is looked up under its configPath, which an option can change, and a successful
// read replaces the address and port, so for those two the later call wins.
StartupSettings startupSettings;

const char* const starPicture[4] = {
    ".  . .   .    .       .    . . \\|/ .",
    " .       +     ..    .   *     -o-  ",
    "   * .     . .  . .     .  . . /|\\ .",
    ". .     .    . * .   +     *    .   ",
};

// A "name = value" line after the port; spaces and tabs around either part
// and a carriage return at the end are allowed. Unknown names are left alone.
static void readSettingLine(StartupSettings& settings, const std::string& line) {
  // The first "=" splits the line, so a value may itself contain one.
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  auto trimmed = [](std::string text) {
    const char* space = " \t\r";
    const size_t first = text.find_first_not_of(space);
    // Blank text must leave here: substr with npos as its start would throw. Past this point a
    // last non-blank character surely exists.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
  };
  const std::string name = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
  // Other values, such as "yes", leave the field as it was, while "0" also switches off a value
  // set earlier.
  if (name == "readable" && (value == "0" || value == "1")) settings.readable = value == "1";
}

int readConfiguration(StartupSettings& settings) {
  std::string text;
  int error = readSmallFile(settings.configPath, settingsFileLimit, text);
  if (error == fileCut) error = 0; // only its first two lines count, and it is never rewritten
  if (error) {
    // A failed read replaces even the default port with 0, but leaves the address alone.
    settings.port = 0;
    return error;
  }
  std::istringstream file(text);
  std::getline(file, settings.serverAddress);
  // A missing or non-numeric value reads as 0; out-of-range values saturate.
  int32_t port = 0;
  file >> port;
  settings.port = port;
  // A port that fails to parse, or ends the text, leaves the stream in a state where each later
  // getline would fail. Without this reset the named settings below it would be skipped.
  file.clear();
  std::string line;
  std::getline(file, line); // the rest of the port's line
  while (std::getline(file, line)) readSettingLine(settings, line);
  return 0;
}

// Past the end it gives an empty string, so a missing argument and an empty one look the same to
// the callers.
static std::string commandArgument(const std::vector<std::string>& args, size_t i) {
  return i < args.size() ? args[i] : std::string();
}

// The default path shown is the current configPath, so "-c my.ini -h" prints my.ini.
static void appendHelp(const StartupSettings& settings, std::string& out) {
  const std::string lines[] = {
      "Quorvane Drifter Solo Release (" + settings.exePath + ")",
      "(Networking disabled)",
      "Version 0.4.6",
      "Arguments:",
      "\t-h, --help",
      "\t\tDisplay this text and exit",
      "\t-v, --version",
      "\t\tDisplay version and exit",
      "\t-s <server_address>, --server <server_address>",
      "\t\tConnect to specified server",
      "\t-p <port>, --port <port>",
      "\t\tUse the specified port",
      "\t-u <name>, --user <name>",
      "\t\tAuto-login with given user name",
      "\t-w <password>, --password <password>",
      "\t\tAuto-login password, -u required",
      "\t-c <ini-file>, --config <ini-file>",
      "\t\tRead configuration from specified file",
      "\t\tdefault: " + settings.configPath,
      "\t-l <logfile>, --logfile <logfile>",
      "\t\tLog output to specified file",
      "\t--frame-log <file>",
      "\t\tWrite each frame's number, start time (s) and work (ms) to the file",
      "\t--goto <path>",
      "\t\tStart at the location <path> instead of the start location",
      "\t--near [<path> [<radius>]]",
      "\t\tList the star systems within <radius> cells (default 12, at most 64)",
      "\t\tof <path> (default the start location) with paths to paste, and exit",
      "\t--scale <1-8>",
      "\t\tShow each pixel as an N x N block (default: the largest up to 4 that fits)",
      "\t--fullscreen",
      "\t\tStart in fullscreen (F11 or Alt+Enter toggles it)",
      "\t--max-fps <n>",
      "\t\tDraw at most n frames a second (default: uncapped)",
      "\t--readable",
      "\t\tDraw the interface's texts in brighter colours, at 4.5:1 contrast or more",
      "\t\t(a line readable = 1 in data/server.ini does the same)",
      "\t--continue",
      "\t\tStart where the last game ended (data/last-place)",
      "\t--whole-pixels",
      "\t\tShow fullscreen at whole scales only instead of filling the screen",
  };
  for (const std::string& line : lines) out += line + "\n";
}

// Digits only, no sign or spaces, at most nine of them, within [low, high].
static bool wholeNumberIn(const std::string& text, int low, int high, int& value) {
  int32_t v = 0;
  // The separate sign test refuses "-0", which the strict reader accepts; empty text is left to
  // that reader to refuse. On refusal `value` keeps its old content.
  if (text.size() > 9 || (!text.empty() && text[0] == '-') || !readExactInteger(text, v) || v < low ||
      v > high)
    return false;
  value = v;
  return true;
}

// An argument as it may safely reach a terminal: control characters (C0,
// DEL, C1) and bytes that are not UTF-8 as \xNN, at most 200 characters.
static std::string shownArgument(const std::string& a) {
  constexpr int shownCharacters = 200;
  std::string shown;
  size_t pos = 0;
  for (int n = 0; pos < a.size() && n < shownCharacters; ++n) {
    // Decoding moves pos on, so the start is kept to copy or escape exactly the bytes of this
    // character.
    const size_t start = pos;
    const int32_t c = decodeUtf8Char(a, pos);
    // A malformed byte decodes to -1, fails the first test and is escaped with the control
    // characters.
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)) {
      shown.append(a, start, pos - start);
      continue;
    }
    static const char digits[] = "0123456789ABCDEF";
    // Escapes go byte by byte: ESC becomes \x1B, and U+0085, stored as C2 85, becomes \xC2\x85.
    for (size_t i = start; i < pos; ++i) {
      // Plain char may be signed, and a byte from 0x80 up would then give a negative index.
      const auto byte = static_cast<unsigned char>(a[i]);
      shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
    }
  }
  // Only a text with bytes left over gets the ellipsis; one of exactly 200 characters does not.
  if (pos < a.size()) shown += "\u2026";
  return shown;
}

static int optionError(StartupSettings& settings, const char* line) {
  settings.optionError = line;
  return 2;
}

int parseCommandLine(StartupSettings& settings, const std::vector<std::string>& args,
                     std::string& out) {
  for (size_t i = 1; !commandArgument(args, i).empty(); ++i) {
    const std::string a = commandArgument(args, i);
    auto is = [&a](const char* shortForm, const char* longForm) {
      return (shortForm && a == shortForm) || a == longForm;
    };
    // Advances the loop's own index, so the value is not read again as an option. Whatever follows
    // is taken, even if it starts with "-".
    auto next = [&]() { return commandArgument(args, ++i); };
    if (is("-h", "--help")) {
      appendHelp(settings, out);
      return 0;
    } else if (is("-v", "--version")) {
      out += settings.exePath + " 0.4.6\n";
      return 0;
    } else if (is("-p", "--port")) {
      int32_t port = leadingInteger(next());
      // Text after the digits is ignored, so "80x" gives 80; zero, a negative or a missing number
      // keeps the earlier port.
      if (port > 0) settings.port = port;
    } else if (is("-s", "--server")) {
      settings.serverAddress = next();
    } else if (is("-c", "--config")) {
      std::string file = next();
      if (!file.empty()) settings.configPath = file;
    } else if (is("-u", "--user")) {
      settings.userName = next();
    } else if (is("-w", "--password")) {
      settings.password = next();
    } else if (is("-l", "--logfile")) {
      settings.logFile = next();
    } else if (is(nullptr, "--scale")) {
      if (!wholeNumberIn(next(), 1, 8, settings.scale))
        return optionError(settings, "--scale takes a whole number from 1 to 8");
    } else if (is(nullptr, "--readable")) {
      settings.readable = true;
    } else if (is(nullptr, "--fullscreen")) {
      settings.fullscreen = true;
    } else if (is(nullptr, "--whole-pixels")) {
      settings.wholePixels = true;
    } else if (is(nullptr, "--max-fps")) {
      if (!wholeNumberIn(next(), 1, 100000, settings.maxFps))
        return optionError(settings, "--max-fps takes a whole number from 1 to 100000");
    } else if (is(nullptr, "--goto")) {
      // The cell only serves the check; the path itself is kept as text.
      NearCell cell;
      settings.gotoPath = next();
      if (!readNearPath(settings.gotoPath, cell)) {
        settings.optionError = "--goto: " + pathRefusal(settings.gotoPath);
        return 2;
      }
    } else if (is(nullptr, "--continue")) {
      settings.continueGame = true;
    } else if (is(nullptr, "--frame-log")) {
      settings.frameLogFile = next();
    } else if (is("-d", "--no-launcher")) {
    } else if (is(nullptr, "--near")) {
      // Its operands are the rest of the line; it prints and ends the process.
      std::vector<std::string> operands;
      while (!commandArgument(args, i + 1).empty()) operands.push_back(commandArgument(args, ++i));
      // Options before this one have been applied, but later ones count as operands: in "--near
      // 0,0 5 --readable" the third is refused with status 2.
      return runNear(operands, out);
    } else if (is(nullptr, "--stars")) {
      for (const char* line : starPicture) out += std::string(line) + "\n";
      return 0;
    } else {
      out += "Unknown command line argument: " + shownArgument(a) + "\nTry --help\n";
      return 0;
    }
  }
  // Reached only when no option ended the run, so start-up goes on.
  return -1;
}
