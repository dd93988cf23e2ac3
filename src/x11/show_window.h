// The X11 side of the show: the display, the window it draws into (its own, the root or a foreign one), the GLX
// context, and the events that resize, hide or end it.
#pragma once

#include <cstdint>
#include <string>

#include "linux/show_options.h"

struct _XDisplay;
struct __GLXcontextRec;
struct __GLXFBConfigRec;

class ShowWindow {
 public:
  ShowWindow() = default;
  ~ShowWindow();  // the context and any window of its own go; the foreign window stays
  ShowWindow(const ShowWindow&) = delete;
  ShowWindow& operator=(const ShowWindow&) = delete;

  // Opens the display, finds or creates the window, makes a 3.3 core context current on it. False with *error
  // set (no display, no such window, an InputOnly window, no suitable context or visual).
  bool Open(const ShowOptions& options, std::string* error);

  // Handles every queued event. Returns false once the show should end (window destroyed or closed, q or Escape).
  bool HandleEvents();
  // Waits up to `microseconds` on the X connection and the stop signals, handling the events that come meanwhile.
  // Returns at once when a stop signal comes or the show should end (false then, as HandleEvents), and early with
  // untilSeen when the window can be seen again. A lost connection ends the program there (status 1).
  bool Wait(std::uint32_t microseconds, bool untilSeen);
  // Whether the window can be seen: mapped (its parents too; checked again about once a second) and not fully
  // covered by other windows.
  bool Viewable();
  void SwapBuffers();

  unsigned width() const { return windowWidth; }
  unsigned height() const { return windowHeight; }
  unsigned depthBits() const { return depthSize; }

 private:
  // FindConfig's two visual ids that are no X visual id (X never gives out 0 or a 30-bit id).
  static constexpr unsigned long kOpaqueVisual = 0;    // the first configuration with a 24-bit visual
  static constexpr unsigned long kFirstConfig = ~0ul;  // the first configuration, whatever its visual
  // Of the configurations the show draws with (double-buffered RGB, 8 bits a channel, a depth buffer), in GLX's
  // order of preference, the first whose visual is visualId. None where no configuration has it.
  __GLXFBConfigRec* FindConfig(unsigned long visualId) const;
  // The configuration of a window of ours when no visual is asked for: a 24-bit one, else the first. None with
  // *error set where the display has no configuration at all.
  __GLXFBConfigRec* FallbackConfig(std::string* error) const;
  bool ChooseOwnConfig(const ShowOptions& options, std::string* error);
  bool CreateDrawWindow(unsigned long parent, bool ownWindow, bool privateColormap, std::string* error);
  void QueryViewable();

  _XDisplay* display = nullptr;
  unsigned long target = 0;      // the window asked for (own, root or foreign)
  unsigned long drawWindow = 0;  // the window drawn into: target, or a child of it with a GL visual
  bool ownDrawWindow = false;    // drawWindow was created here
  bool ownTopLevel = false;      // --window
  unsigned long protocolsAtom = 0;  // WM_PROTOCOLS, the type of a window manager's ClientMessage
  unsigned long deleteAtom = 0;     // WM_DELETE_WINDOW
  unsigned long colormap = 0;       // created here (freed with the window)
  __GLXFBConfigRec* config = nullptr;
  __GLXcontextRec* context = nullptr;
  unsigned windowWidth = 1;
  unsigned windowHeight = 1;
  unsigned depthSize = 0;
  bool viewable = false;       // mapped, as last asked
  bool fullyCovered = false;   // the last VisibilityNotify of drawWindow said VisibilityFullyObscured
  long lastViewableCheck = 0;  // milliseconds
};
