// The view's geometry: the square of cells around the craft and where it
// stands on the page. The craft's cell is the middle one.
#pragma once

constexpr int viewRadius = 36;
constexpr int viewSide = 2 * viewRadius + 1;   // 73
constexpr int viewCells = viewSide * viewSide; // 5329

// Page pixels of the view's top-left cell and of its middle cell, where the
// craft is drawn; a cell is 8 x 8 pixels.
constexpr int viewLeft = 224, viewTop = 56;
constexpr int viewRight = viewLeft + 8 * viewSide;  // 808, excluded
constexpr int viewBottom = viewTop + 8 * viewSide;  // 640, excluded
constexpr int viewMiddleX = viewLeft + 8 * viewRadius; // 512
constexpr int viewMiddleY = viewTop + 8 * viewRadius;  // 344
