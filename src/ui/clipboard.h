// Copy and paste through the X selections, each operation on its own X
// connection and each offer served by its own thread.
#pragma once

#include <string>

constexpr int selectionPrimary = 1;
constexpr int selectionSecondary = 2;
constexpr int selectionClipboard = 3;

std::string clipboardGet(int selection);
int clipboardSet(const std::string& text, int selection);
bool releaseSelections();
void shutdownClipboard();
