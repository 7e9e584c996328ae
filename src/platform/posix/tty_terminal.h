// The controlling terminal behind console::Terminal: TtyTerminal draws on
// /dev/tty and reads its keys there, so that standard input stays free for
// the element-set input.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/frame_schedule.h"
#include "console/terminal.h"
#include "platform/posix/frame_clock.h"
#include "platform/posix/frame_renderer.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/signals.h"

namespace solvarra::platform {

using console::EndRequest;
using console::FrameTiming;
using console::Screen;

class TtyTerminal final : public console::Terminal {
 public:
  // Opens the controlling terminal, puts it in raw mode and clears it; empty
  // when the process has no controlling terminal. Throws end::RunEnd when the
  // terminal refuses the set-up.
  static std::unique_ptr<TtyTerminal> Open();

  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;
  // Gives the terminal back (mode, cursor, colours) if Finish did not.
  ~TtyTerminal() override { Restore(); }

  std::optional<std::uint8_t> ReadKey() override;
  // A frame before a key read waits while a key is already there (typed
  // ahead), as ncurses's typeahead check does: a run answered from the
  // keyboard's buffer draws at the frame rate, not once per question. The
  // frame put off is drawn as soon as a read would wait.
  void Present(const Screen& screen, FrameTiming timing) override;
  // Also acts on job control first: a stop request gives the terminal back
  // and stops the process; after a continue, raw mode is taken back and the
  // whole screen is repainted.
  EndRequest PendingEnd() override;
  void DiscardPendingKeys() override;
  // Sends BEL to the terminal, after the frame put off, if any, so that the
  // bell comes with the screen it belongs to.
  // Shows the final screen, then puts the cursor below it and gives the
  // terminal back.
  void Finish(const Screen& screen) override;

 private:
  TtyTerminal(int fd, const termios& saved);

  void EnterRawMode();
  void Restore() noexcept;
  // Gives the terminal back as it was found and stops until SIGCONT.
  void StopProcess();
  // Raw mode again after a stop, and a full repaint at the next frame.
  void Resume();
  // Reads what the terminal has and feeds it to the decoder.
  void ReadAvailableBytes();
  // Whether a whole key has been typed and not read yet; reads what the
  // terminal holds when the decoder has none.
  bool KeyWaiting();
  // Whether the terminal holds bytes not yet read.
  bool InputWaiting() const;
  void DrawFrame(const Screen& screen, Clock::time_point now);
  // Waits, showing a notice, while the terminal is smaller than the screen.
  // False when an end request cut the wait short.
  bool WaitUntilScreenFits();
  void ShowSizeNotice(int columns, int rows);
  // Takes note of a resize: the terminal's contents are unknown after it.
  bool TakeResizeNotice();
  // Draws the last frame anew when a resize or a continue asked for it and a
  // frame is due; otherwise gives the milliseconds until it is due (-1 when
  // nothing waits to be drawn).
  int RepaintWhenDue();
  void Send(const std::string& bytes);

  int fd_;
  termios saved_;
  KeyDecoder decoder_;
  FrameRenderer renderer_;
  SignalHandlers handlers_;
  console::FrameSchedule<Clock> schedule_;
  const Screen* frame_put_off_ = nullptr;  // the screen of a frame not drawn yet
  bool screen_fits_ = false;               // the terminal was last found large enough
  bool notice_shown_ = false;
  bool repaint_due_ = false;  // the terminal lost the frame it showed
  bool restored_ = false;
};

}  // namespace solvarra::platform
