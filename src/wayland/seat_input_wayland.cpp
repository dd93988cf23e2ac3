// The seat's keyboard and pointer, read with libwayland-client and libxkbcommon.
#include "wayland/seat_input.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Recovers the SeatInput that the constructor and OnCapabilities pass as the listeners' user data.
// That pointer is the object's own address, so the object has to stay where it is while its
// proxies live.
SeatInput* Of(void* data) { return static_cast<SeatInput*>(data); }

// libwayland keeps a pointer to a listener table rather than a copy, so these tables have static
// storage and outlast every proxy.
const wl_seat_listener kSeatListener = {
    [](void* data, wl_seat*, std::uint32_t capabilities) { Of(data)->OnCapabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener kKeyboardListener = {
    [](void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
      Of(data)->OnKeymap(format, fd, size);
    },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},  // enter: keys held then are no presses
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
      Of(data)->OnKey(key, state);
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
       std::uint32_t group) { Of(data)->OnModifiers(depressed, latched, locked, group); },
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},  // repeat_info: a held key ends the saver once
};

const wl_pointer_listener kPointerListener = {
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
      Of(data)->OnPointerEnter(serial, surface, wl_fixed_to_int(x), wl_fixed_to_int(y));
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
      Of(data)->OnPointerMotion(wl_fixed_to_int(x), wl_fixed_to_int(y));
    },
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
      Of(data)->OnButton(state);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},  // axis: a wheel is no button
    [](void*, wl_pointer*) {},                                            // frame
    [](void*, wl_pointer*, std::uint32_t) {},                             // axis_source
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},              // axis_stop
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},               // axis_discrete
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},               // axis_value120
};

}  // namespace

// The observer is borrowed and must outlive this object, since every handler calls it without a
// check.
SeatInput::SeatInput(wl_seat* seat, SeatObserver& observer, bool hidePointer)
    : seat(seat), observer(&observer), hidePointer(hidePointer) {
  context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // The keyboard and pointer are not requested here: they follow from the capabilities event, once
  // the connection is dispatched. With a null seat no event comes and both stay null.
  if (seat != nullptr) wl_seat_add_listener(seat, &kSeatListener, this);
}

SeatInput::~SeatInput() {
  if (keyboard != nullptr) {
    // The release request exists only from a certain interface version on. Below it, only the
    // client's proxy can be destroyed, without telling the compositor.
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
      wl_keyboard_release(keyboard);
    } else {
      wl_keyboard_destroy(keyboard);
    }
  }
  if (pointer != nullptr) {
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
      wl_pointer_release(pointer);
    } else {
      wl_pointer_destroy(pointer);
    }
  }
  if (seat != nullptr) {
    if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
      wl_seat_release(seat);
    } else {
      wl_seat_destroy(seat);
    }
  }
  if (state != nullptr) xkb_state_unref(state);
  if (keymap != nullptr) xkb_keymap_unref(keymap);
  if (context != nullptr) xkb_context_unref(context);
}

// The event carries the full current set, not a change, so it is compared with the proxies that
// exist. Going from 3 (pointer and keyboard) to 2 drops the pointer and leaves the keyboard alone;
// a repeated value does nothing.
void SeatInput::OnCapabilities(std::uint32_t capabilities) {
  const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (hasKeyboard && keyboard == nullptr) {
    keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard, &kKeyboardListener, this);
  } else if (!hasKeyboard && keyboard != nullptr) {
    wl_keyboard_destroy(keyboard);
    keyboard = nullptr;
  }
  if (hasPointer && pointer == nullptr) {
    pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(pointer, &kPointerListener, this);
  } else if (!hasPointer && pointer != nullptr) {
    wl_pointer_destroy(pointer);
    pointer = nullptr;
  }
}

// The descriptor belongs to this handler, which closes it on every path, including an unknown
// format or a failed mapping.
void SeatInput::OnKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && context != nullptr) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      // The keymap's text ends in a NUL within `size` bytes.
      xkb_keymap* loaded = xkb_keymap_new_from_string(context, static_cast<const char*>(text),
                                                      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      // The compiled keymap does not refer to the text, so the mapping can go at once.
      munmap(text, size);
      // A keymap that does not compile leaves the previous keymap and state in use.
      if (loaded != nullptr) {
        if (state != nullptr) xkb_state_unref(state);
        if (keymap != nullptr) xkb_keymap_unref(keymap);
        keymap = loaded;
        // The new state starts with no modifiers active; OnModifiers fills them in.
        state = xkb_state_new(keymap);
      }
    }
  }
  close(fd);
}

void SeatInput::OnKey(std::uint32_t key, std::uint32_t keyState) {
  if (keyState != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  // Evdev codes are 8 below XKB's key codes. Without a keymap a key is still a key (it ends the saver).
  const std::uint32_t keysym = state != nullptr ? xkb_state_key_get_one_sym(state, key + 8) : XKB_KEY_NoSymbol;
  // For example, Escape is evdev code 1 and is looked up as 9. NoSymbol also results when the key
  // yields no keysym or several.
  observer->KeyPressed(keysym);
}

void SeatInput::OnModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                            std::uint32_t group) {
  // The compositor sends one effective group, passed as the locked layout; the depressed and
  // latched layouts stay 0.
  if (state != nullptr) xkb_state_update_mask(state, depressed, latched, locked, 0, 0, group);
}

void SeatInput::OnPointerEnter(std::uint32_t serial, wl_surface* surface, std::int32_t x, std::int32_t y) {
  // Motion events name no surface, so the one entered is kept for OnPointerMotion.
  pointerSurface = surface;
  // A null cursor surface hides the pointer. This is repeated on each enter, because the cursor
  // image is undefined then and the request needs that enter's serial.
  if (hidePointer) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  observer->PointerAt(surface, x, y);
}

void SeatInput::OnPointerMotion(std::int32_t x, std::int32_t y) {
  if (pointerSurface != nullptr) observer->PointerAt(pointerSurface, x, y);
}

void SeatInput::OnButton(std::uint32_t buttonState) {
  // Releases are ignored, so a click is reported once.
  if (buttonState == WL_POINTER_BUTTON_STATE_PRESSED) observer->ButtonPressed();
}
