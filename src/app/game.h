// The entry routine: start-up, the frame cycle and shutdown.
#pragma once

int runGame(int argc, char** argv);
