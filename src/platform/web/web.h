// The browser backend: the page on a canvas, keys from the page's keyboard
// events, sleeps that give the browser its turn, and the browser services
// the game's web entry uses (address fragment, storage, downloads). Copy and
// paste go through the browser's clipboard and the page's paste event.
// Built only by the browser build.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

const PlatformBackend& webBackend();

// Waits for the display's next frame, which never comes while the tab is
// hidden: one game frame a display frame, as --max-fps paces natively.
void waitForDisplayFrame();

// The address fragment's location path at start-up; "" for none.
std::string startingPlace();
// A location path the address was changed to since the last call, if any.
bool takeTravelRequest(std::string& place);
// Shows the place in the address without adding to the history.
void showPlace(const std::string& place);

// Keeps `directory` in the browser's storage: mounts it and waits for its
// stored files. False if the browser keeps nothing (private windows). Every
// fsync of a file in it writes the directory back before it returns, so each
// safe write of the game's reaches the storage as it would a disk.
bool keepDirectory(const std::string& directory);

// Hands a file to the browser as a download under `name`.
void offerDownload(const std::string& path, const std::string& name);
// Names of files handed out as downloads, kept in the browser's storage so
// that a reload never hands out a name twice; empty where nothing is kept.
std::vector<std::string> handedOutNames();
void rememberHandedOut(const std::string& name);

// The page around the game: the game ended (the page offers to play again),
// whether the player asked to since, and start-up failing with a reason.
void showGameEnded();
bool takePlayAgain();
void showStartFailure(const std::string& text);
