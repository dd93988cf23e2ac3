// The connection to the Wayland compositor: the globals the show binds (compositor, xdg-shell, layer shell, seat,
// viewporter, fractional scale), the outputs as they come and go, and the waits on the connection and the stop
// signals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_output;
struct wl_seat;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

struct OutputRecord {
  wl_output* output = nullptr;
  std::uint32_t globalName = 0;  // the registry's name, for its removal
  std::int32_t scale = 1;        // wl_output.scale
  std::int32_t pendingScale = 1;
  bool announced = false;        // its first done came: the show has been told of it
  std::string name;              // wl_output.name (version 4), e.g. "HEADLESS-1"; empty before
};

class OutputObserver {
 public:
  virtual ~OutputObserver() = default;
  virtual void OutputAdded(OutputRecord& output) = 0;    // its first wl_output.done
  virtual void OutputChanged(OutputRecord& output) = 0;  // a later done (its scale may have changed)
  virtual void OutputRemoved(OutputRecord& output) = 0;  // its global went; released right after
};

enum class WaitOutcome {
  Done,  // the time is up, or events were handled (with untilEvents)
  Stop,  // a stop signal came
  Lost,  // the compositor is gone or ended the connection with a protocol error (lostReason() says which)
};

class WaylandConnection {
 public:
  WaylandConnection() = default;
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  // Connects to WAYLAND_DISPLAY (libwayland's default when unset), binds the globals and learns the outputs that are
  // there now. False with *error set when there is no compositor or it lacks wl_compositor or xdg_wm_base.
  bool Connect(std::string* error);
  // Told of outputs added (those known already at once), changed and removed.
  void SetOutputObserver(OutputObserver* observer);

  // Handles the queued events and sends the requests made. Lost when the connection is gone.
  WaitOutcome Dispatch();
  // Waits up to `microseconds` on the connection and the stop signals, handling events as they come; with
  // untilEvents it returns once events were handled.
  WaitOutcome Wait(std::uint32_t microseconds, bool untilEvents);
  // Why the connection was lost, for the message.
  std::string LostReason() const;

  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  xdg_wm_base* wmBase = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;  // null where the compositor has none (GNOME)
  std::uint32_t layerShellVersion = 0;
  // The seat is bound by whoever reads it (BindSeat), so that its listener is there for the capabilities the
  // compositor sends at once in answer to the bind.
  wl_seat* BindSeat();
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale = nullptr;
  std::vector<std::unique_ptr<OutputRecord>> outputs;

  OutputRecord* FindOutput(const wl_output* output) const;

  // Registry events (the listener's entry points).
  void OnGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
  void OnGlobalRemove(std::uint32_t name);
  void OnOutputDone(OutputRecord& output);

 private:
  WaitOutcome DispatchPendingOrLost();
  wl_registry* registry = nullptr;
  OutputObserver* observer = nullptr;
  std::uint32_t seatName = 0;  // the first seat's global, 0 for none
  std::uint32_t seatVersion = 0;
};
