// Placeholder until the console-font reader lands.
#include "app/platform/platform.h"

bool loadConsoleFont(std::string& error) {
  error = "no console font reader built";
  return false;
}
