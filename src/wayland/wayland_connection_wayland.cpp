// The connection to the compositor: globals, outputs, and the waits on the connection beside the stop signals.
#include "wayland/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland/layer_shell_protocol.h"
#include "linux/stop_signals.h"
#include "xdg-shell-client-protocol.h"

namespace {

// The versions bound at most: those whose every event the listeners here handle.
constexpr std::uint32_t kCompositorVersion = 4;  // 3: wl_surface.set_buffer_scale; 4: damage_buffer
constexpr std::uint32_t kWmBaseVersion = 2;
constexpr std::uint32_t kLayerShellVersion = 4;  // 4: keyboard_interactivity "exclusive" and "on demand"
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kOutputVersion = 4;      // 2: scale and done; 4: name and description

void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      const char*, const char*, std::int32_t) {}
void OnOutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OnOutputDoneEvent(void* data, wl_output* output);
// Held in pendingScale until the output's done event, which closes a group of changes that belong
// together.
void OnOutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<OutputRecord*>(data)->pendingScale = std::max(factor, 1);
}
// Copied into the record's string, since the argument is valid only during the call.
void OnOutputName(void* data, wl_output*, const char* name) { static_cast<OutputRecord*>(data)->name = name; }
void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDoneEvent,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

// A compositor may treat a client that leaves pings unanswered as hung. The pong goes out with the
// next flush.
void OnPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {OnPing};

void OnRegistryGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
  static_cast<WaylandConnection*>(data)->OnGlobal(name, interface, version);
}
void OnRegistryGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  static_cast<WaylandConnection*>(data)->OnGlobalRemove(name);
}
const wl_registry_listener kRegistryListener = {OnRegistryGlobal, OnRegistryGlobalRemove};

// The output's connection back to its owner, set when it is bound.
WaylandConnection* outputOwner = nullptr;

// The listener's data is the record, which has no pointer to its connection, so the owner comes
// from the file-wide outputOwner. It holds one connection at a time, the last to connect.
void OnOutputDoneEvent(void* data, wl_output*) {
  if (outputOwner != nullptr) outputOwner->OnOutputDone(*static_cast<OutputRecord*>(data));
}

std::int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Binding above the offered version is a protocol error, so the lower of the two is used: offered
// 6 with a limit of 4 binds 4, offered 3 binds 3.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t most) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, most)));
}

}  // namespace

WaylandConnection::~WaylandConnection() {
  // Without a display nothing was bound, so there is nothing to release.
  if (display == nullptr) return;
  for (auto& output : outputs) {
    // The release request exists only from wl_output version 3 on and tells the compositor this
    // client is done with the output. Older ones can only be destroyed on the client's side.
    if (wl_output_get_version(output->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output->output);
    } else {
      wl_output_destroy(output->output);
    }
  }
  if (fractionalScale != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScale);
  if (viewporter != nullptr) wp_viewporter_destroy(viewporter);
  if (layerShell != nullptr) zwlr_layer_shell_v1_destroy(layerShell);
  if (wmBase != nullptr) xdg_wm_base_destroy(wmBase);
  if (compositor != nullptr) wl_compositor_destroy(compositor);
  if (registry != nullptr) wl_registry_destroy(registry);
  // The releases above are only queued, so they are flushed before the disconnect, which must come
  // last because the proxies belong to the display.
  wl_display_flush(display);
  wl_display_disconnect(display);
  outputOwner = nullptr;
}

bool WaylandConnection::Connect(std::string* error) {
  display = wl_display_connect(nullptr);
  if (display == nullptr) {
    *error = std::string("no Wayland compositor to connect to (WAYLAND_DISPLAY: ") +
             (std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "unset") + "): " + std::strerror(errno);
    return false;
  }
  // Set before the round trips, because the outputs' done events already arrive during the second
  // one.
  outputOwner = this;
  registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, this);
  // The first round trip lists the globals, the second brings each output's first description.
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
    *error = "the Wayland compositor closed the connection while it was being set up";
    // The display stays set on this and the next failure, so the destructor cleans up what was
    // bound.
    return false;
  }
  if (compositor == nullptr || wmBase == nullptr) {
    *error = "the Wayland compositor offers no wl_compositor or no xdg_wm_base (xdg-shell)";
    return false;
  }
  return true;
}

// Replays the outputs whose first done has come. One still waiting for it is reported by
// OnOutputDone later, so no output is missed or added twice.
void WaylandConnection::SetOutputObserver(OutputObserver* newObserver) {
  observer = newObserver;
  if (observer == nullptr) return;
  for (auto& output : outputs) {
    if (output->announced) observer->OutputAdded(*output);
  }
}

// Runs for the globals present at connect and for those that appear later, such as an output
// plugged in.
void WaylandConnection::OnGlobal(std::uint32_t name, const char* interface, std::uint32_t version) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, kCompositorVersion);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, kWmBaseVersion);
    xdg_wm_base_add_listener(wmBase, &kWmBaseListener, nullptr);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    layerShell = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
    layerShellVersion = std::min(version, kLayerShellVersion);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seatName == 0) {
    // Only noted here; BindSeat does the bind. Later seats are ignored because seatName is then
    // set.
    seatName = name;
    seatVersion = version;
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    fractionalScale = Bind<wp_fractional_scale_manager_v1>(registry, name, &wp_fractional_scale_manager_v1_interface,
                                                           version, 1);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
    // Allocated on its own because the listener keeps the record's address, which must not move
    // when the vector grows.
    auto record = std::make_unique<OutputRecord>();
    record->globalName = name;
    record->output = Bind<wl_output>(registry, name, &wl_output_interface, version, kOutputVersion);
    wl_output_add_listener(record->output, &kOutputListener, record.get());
    outputs.push_back(std::move(record));
  }
}

void WaylandConnection::OnOutputDone(OutputRecord& output) {
  // Published before the observer is called, so that it reads the new scale.
  output.scale = output.pendingScale;
  const bool first = !output.announced;
  output.announced = true;
  if (observer == nullptr) return;
  if (first) {
    observer->OutputAdded(output);
  } else {
    observer->OutputChanged(output);
  }
}

void WaylandConnection::OnGlobalRemove(std::uint32_t name) {
  auto found = std::find_if(outputs.begin(), outputs.end(),
                            [name](const std::unique_ptr<OutputRecord>& output) { return output->globalName == name; });
  if (found == outputs.end()) return;  // the seat and the other globals stay for the show's life
  // The observer is told while the record and its wl_output still exist, so it can drop its
  // pointers to them. An output never announced was never added for it, so its removal is not
  // reported.
  if (observer != nullptr && (*found)->announced) observer->OutputRemoved(**found);
  if (wl_output_get_version((*found)->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release((*found)->output);
  } else {
    wl_output_destroy((*found)->output);
  }
  // Frees the record, so it follows the destruction of the proxy whose listener points to it.
  outputs.erase(found);
}

wl_seat* WaylandConnection::BindSeat() {
  // 0 stands for no seat, since seatName starts at that value. Each call makes a new proxy, which
  // the caller receives.
  return seatName != 0 ? Bind<wl_seat>(registry, seatName, &wl_seat_interface, seatVersion, kSeatVersion) : nullptr;
}

// A linear search by proxy pointer. Null means that the output is not, or is no longer, in the
// list.
OutputRecord* WaylandConnection::FindOutput(const wl_output* output) const {
  for (const auto& record : outputs) {
    if (record->output == output) return record.get();
  }
  return nullptr;
}

WaitOutcome WaylandConnection::DispatchPendingOrLost() {
  return wl_display_dispatch_pending(display) < 0 ? WaitOutcome::Lost : WaitOutcome::Done;
}

// With no time to wait, the deadline has passed by the end of the first turn: one poll that does
// not block, then a return.
WaitOutcome WaylandConnection::Dispatch() { return Wait(0, false); }

WaitOutcome WaylandConnection::Wait(std::uint32_t microseconds, bool untilEvents) {
  const std::int64_t deadline = MonotonicMicroseconds() + microseconds;
  for (;;) {
    // Tested at the top of each turn, so a signal that interrupts or wakes the poll is noticed on
    // the next one.
    if (StopRequested()) return WaitOutcome::Stop;
    // libwayland's protocol for a reader beside other waits: queued events first, then the requests out, then a
    // poll, then read (or cancel), then the events read.
    while (wl_display_prepare_read(display) != 0) {
      // Preparing to read fails while events are still queued, so they are dispatched until the
      // queue is empty.
      if (DispatchPendingOrLost() == WaitOutcome::Lost) return WaitOutcome::Lost;
    }
    short connectionEvents = POLLIN;
    if (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) {
        // After a successful prepare, each way out must either read or cancel; a read left open
        // would block other readers of the display.
        wl_display_cancel_read(display);
        return WaitOutcome::Lost;
      }
      connectionEvents |= POLLOUT;  // the socket is full: wait until it takes the rest
    }
    const std::int64_t left = std::max<std::int64_t>(deadline - MonotonicMicroseconds(), 0);
    // Without a stop descriptor (negative), only the connection is polled.
    pollfd watched[2] = {{wl_display_get_fd(display), connectionEvents, 0}, {StopSignalDescriptor(), POLLIN, 0}};
    // Rounded up to whole milliseconds: 1500 microseconds wait 2 ms. Rounding down would turn the
    // last fraction into a 0 timeout and spin until the deadline.
    const int ready = poll(watched, watched[1].fd >= 0 ? 2 : 1, static_cast<int>((left + 999) / 1000));
    if (ready < 0 && errno != EINTR) {
      wl_display_cancel_read(display);
      return WaitOutcome::Lost;
    }
    // An interrupted or timed-out poll counts as nothing seen, so the prepared read is cancelled
    // below.
    const short seen = ready > 0 ? watched[0].revents : 0;
    // Readable data is taken before hang-up is considered, so the compositor's last events, such
    // as a protocol error, are still read.
    if ((seen & POLLIN) != 0) {
      if (wl_display_read_events(display) < 0) return WaitOutcome::Lost;
    } else {
      wl_display_cancel_read(display);
      if ((seen & (POLLHUP | POLLERR | POLLNVAL)) != 0) return WaitOutcome::Lost;
    }
    if (DispatchPendingOrLost() == WaitOutcome::Lost) return WaitOutcome::Lost;
    // A wake for POLLOUT or the stop descriptor is no event, so the loop goes round to flush again
    // or to see the stop, unless the time is up.
    if ((untilEvents && (seen & POLLIN) != 0) || MonotonicMicroseconds() >= deadline) return WaitOutcome::Done;
  }
}

std::string WaylandConnection::LostReason() const {
  const int code = wl_display_get_error(display);
  // EPROTO marks a protocol error, for which libwayland keeps the code and interface. Other errors
  // get the general message below.
  if (code == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t protocolCode = wl_display_get_protocol_error(display, &interface, &id);
    // The interface can be null when the object is unknown, hence the fallback wording.
    return std::string("the Wayland compositor ended the connection: protocol error ") +
           std::to_string(protocolCode) + " on " + (interface ? interface->name : "an object");
  }
  return "the connection to the Wayland compositor was lost";
}
