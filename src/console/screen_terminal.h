// The terminal that keeps the screen shown in a window while the run goes on:
// the POSIX terminal and the Windows console alike, each a TerminalDevice
// that it draws on and reads its keys from.
//
// Frames keep to the frame schedule (60 a second at most). A frame handed
// over before a key is read waits while a key is already there (typed ahead),
// as ncurses's typeahead check does: a run answered from the keyboard's
// buffer draws at the frame rate, not once per question. A frame put off is
// drawn as soon as a read would wait. While the window is smaller than the
// screen, a notice asks for a larger one and the run waits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "console/frame_schedule.h"
#include "console/terminal.h"
#include "console/terminal_device.h"

namespace solvarra::console {

class ScreenTerminal final : public Terminal {
 public:
  // The opening counts as a frame: a run whose keys were typed ahead, or
  // that asks nothing, draws its first frame (which clears the window) when
  // one is due or a read would wait, not at once.
  explicit ScreenTerminal(std::unique_ptr<TerminalDevice> device);
  ScreenTerminal(const ScreenTerminal&) = delete;
  ScreenTerminal& operator=(const ScreenTerminal&) = delete;
  // Gives the terminal back if Finish did not.
  ~ScreenTerminal() override { Restore(); }

  std::optional<std::uint8_t> ReadKey() override;
  void Present(const Screen& screen, FrameTiming timing) override;
  EndRequest PendingEnd() override { return device_->PendingEnd(); }
  void DiscardPendingKeys() override;
  // Shows the final screen (or, in a window too small for it, a cleared
  // one), then gives the terminal back.
  void Finish(const Screen& screen) override;

 private:
  // Whether a whole key has been typed and not read yet; reads what the
  // device holds when no key is read.
  bool KeyWaiting();
  void DrawFrame(const Screen& screen, FrameClock::time_point now);
  // Draws the last frame anew when a resize or a lost window asked for it
  // and a frame is due; otherwise gives the milliseconds until it is due (-1
  // when nothing waits to be drawn).
  int RepaintWhenDue();
  // Waits, showing a notice, while the window is smaller than the screen.
  // False when an end request cut the wait short.
  bool WaitUntilScreenFits();
  void ShowSizeNotice(WindowSize size);
  // Whether the window changed since the last look; what it shows is then
  // unknown.
  bool TakeWindowChange();
  void Restore() noexcept;

  std::unique_ptr<TerminalDevice> device_;
  FrameSchedule schedule_;
  KeyQueue keys_;
  const Screen* frame_put_off_ = nullptr;  // the screen of a frame not drawn yet
  bool has_frame_ = false;                 // a frame has been drawn
  bool screen_fits_ = false;               // the window was last found large enough
  bool window_changed_ = false;            // a change seen and not acted on yet
  bool notice_shown_ = false;
  WindowSize notice_size_;
  bool repaint_due_ = false;  // the window lost the frame it showed
  bool restored_ = false;
};

}  // namespace solvarra::console
