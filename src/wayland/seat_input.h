// The seat's keyboard (keys as keysyms through libxkbcommon, in the compositor's keymap) and pointer (its position
// on the show's surfaces and its buttons), handed to an observer. The saver hides the pointer on its surfaces.
#pragma once

#include <cstdint>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

class SeatObserver {
 public:
  virtual ~SeatObserver() = default;
  virtual void KeyPressed(std::uint32_t keysym) = 0;
  virtual void ButtonPressed() = 0;
  // The pointer entered or moved over a surface: its position there, in the surface's logical pixels.
  virtual void PointerAt(wl_surface* surface, std::int32_t x, std::int32_t y) = 0;
};

class SeatInput {
 public:
  // Takes the seat (null where the compositor has none), freshly bound, and releases it.
  SeatInput(wl_seat* seat, SeatObserver& observer, bool hidePointer);
  ~SeatInput();
  SeatInput(const SeatInput&) = delete;
  SeatInput& operator=(const SeatInput&) = delete;

  // Protocol events (the listeners' entry points).
  void OnCapabilities(std::uint32_t capabilities);
  void OnKeymap(std::uint32_t format, int fd, std::uint32_t size);
  void OnKey(std::uint32_t key, std::uint32_t state);
  void OnModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  void OnPointerEnter(std::uint32_t serial, wl_surface* surface, std::int32_t x, std::int32_t y);
  void OnPointerMotion(std::int32_t x, std::int32_t y);
  void OnButton(std::uint32_t state);

 private:
  wl_seat* seat;
  SeatObserver* observer;
  bool hidePointer;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  wl_surface* pointerSurface = nullptr;  // the surface the pointer is on
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
};
