// The X11 backend's one record and the calls its files make on each other:
// the connection and events (x11.cpp), the keyboard (keys.cpp), the
// window and its size (window.cpp), and the present (present.cpp).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/mirror.h"
#include "platform/scaling.h"
#include "platform/shrink.h"

// Main thread only. The Xlib error handlers, which run on any thread, never
// read it: what they need of the window is copied into xlibWatch (errors.h).
struct X11State {
  // Connection and window
  Display* display = nullptr;
  Window window = 0;  // 0 once another client destroyed it
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0; // our own, for a visual other than the default
  Atom wmProtocols = 0, wmDelete = 0;

  // Size and place
  int windowedWidth = 0, windowedHeight = 0; // when not fullscreen
  int width = 0, height = 0;  // the window's, from its last ConfigureNotify
  PictureLayout layout;       // where the picture stands in it
  bool fullscreen = false;
  bool wmFullscreen = false;  // asked of the window manager, not done by hand
  int windowedX = 0, windowedY = 0; // restored when fullscreen ends by hand

  // Upload of one 1024 x 768 page
  XImage* image = nullptr;         // the one written next
  bool shm = false;                // images live in shared segments
  // Two shared images, so a frame is written into one while the server may
  // still read the other; they take turns. Xlib keeps a pointer to each
  // segment record, so the records never move.
  XImage* shared[2] = {};
  XShmSegmentInfo segments[2] = {};
  bool busy[2] = {};               // put, its completion not yet seen
  int next = 0;                    // the shared image written next
  // Page i always goes to shared image i, so an image that holds that page's
  // last shown picture takes only the cells changed since; -1: unknown.
  int mirrors[2] = {-1, -1};
  int completionEvent = -1;        // the ShmCompletion event type
  bool direct = false;             // page pixels can be sent as they are
  std::vector<uint32_t> converted; // the image's data otherwise
  // Otherwise each channel's top bits go to its place in the server's pixel
  // (a 16-bit server's 5, 6 and 5 bits): red, green, blue.
  int channelShift[3] = {}, channelBits[3] = {};
  const Page* shown = nullptr;     // repainted on Expose and after a resize

  // Enlarging in the server: the page goes to a pixmap, RENDER scales it
  // onto the window with the nearest filter.
  bool render = false;
  Pixmap pixmap = 0;
  Picture source = 0, target = 0;
  int sourceScale = 0; // the scale the source's transform is set for

  // Enlarging on the client: bands of scaled rows.
  XImage* band = nullptr;
  XShmSegmentInfo bandSegment = {};
  bool bandShm = false;
  std::vector<uint32_t> bandMemory;
  int bandScale = 0;

  // Resampling on the client, to a size no whole scale gives (or any scale
  // a converting server cannot enlarge): the page averaged into a picture,
  // again only where it changed since the last present, and the rows that
  // changed put.
  ShrinkPlan plan;
  PictureMirror mirror;            // the page the picture was made from
  XImage* picture = nullptr;
  XShmSegmentInfo pictureSegment = {};
  bool pictureShm = false;
  bool pictureBusy = false;        // put from shared memory, not yet synced
  bool pictureStale = true;        // the window lost it: put every row
  std::vector<uint32_t> pictureMemory; // a plain picture's data
  std::vector<uint32_t> resampled; // before conversion, where it is needed
};

extern X11State x11;

// window.cpp
bool createWindow(const std::string& title);
void x11SetTitle(const std::string& title);
void toggleFullscreen();
void windowConfigured(int width, int height); // a ConfigureNotify of ours

// present.cpp
bool createImage(std::string& error);
bool setUpScaling();  // RENDER where offered; false only on a hard failure
void closeImage();
void x11Present(const Page& page);
void repaint();       // the page shown last, with the border cleared
void exposed();       // the page shown last, all of it put again
void putCompleted(const XEvent& event); // a ShmCompletion: that image is free

// keys.cpp
void keyPressed(XKeyEvent& event);
void keyReleased(XKeyEvent& event);

