#include "platform/posix/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "console/control_keys.h"
#include "console/size_notice.h"
#include "end/run_end.h"
#include "platform/posix/descriptor_writes.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

using namespace console;  // the keys and the screen this adapter serves

namespace {

// How long a lone Esc waits for the rest of an escape sequence. Terminals
// send a sequence in one burst, far faster than anyone types Esc and a key.
constexpr int kEscapeWaitMilliseconds = 30;
// How often a too-small terminal is measured again, in case a resize signal
// slipped in just before the wait began.
constexpr int kSizeCheckMilliseconds = 250;
constexpr char kCursorHome[] = "\x1b[H";

}  // namespace

std::unique_ptr<TtyTerminal> TtyTerminal::Open() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return nullptr;
  }
  // From here on the destructor undoes whatever part of the set-up was done.
  std::unique_ptr<TtyTerminal> terminal(new TtyTerminal(fd, saved));
  ArmTerminalRescue(fd, saved);
  InstallRunSignalHandlers(terminal->handlers_, true);
  terminal->EnterRawMode();
  return terminal;
}

// The opening counts as a frame: a run whose keys were typed ahead, or that
// asks nothing, draws its first frame (which clears the terminal) when one
// is due or a read would wait, not at once.
TtyTerminal::TtyTerminal(int fd, const termios& saved)
    : fd_(fd), saved_(saved), schedule_(Clock::now()) {}

void TtyTerminal::EnterRawMode() {
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(
      BRKINT     // a line break condition is no break request; only Ctrl-C is
      | ICRNL    // Enter arrives as CR (13) instead of being turned into LF
      | INLCR    // and LF is not turned into CR either
      | IGNCR    // nor is CR dropped
      | INPCK    // no parity check: a terminal emulator has no parity errors
      | ISTRIP   // the eighth bit stays, so bytes 128-255 arrive whole
      | IXON     // Ctrl-S and Ctrl-Q arrive as keys instead of pausing output
      | IXOFF);  // the system never pauses our input by sending Ctrl-S itself
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes go out as written; frames place the cursor
  raw.c_cflag |= CS8;                            // eight-bit characters
  raw.c_lflag &= ~static_cast<tcflag_t>(
      ECHO                   // keys are not shown; the program echoes what it wants itself
      | ICANON               // every key is delivered at once, without the line editor
      | IEXTEN);             // Ctrl-V and Ctrl-O arrive as keys instead of quoting or discarding
  raw.c_lflag |= ISIG;       // Ctrl-C still raises SIGINT, the break request
  raw.c_lflag |= NOFLSH;     // and does not throw away a frame half sent, which would
                             // leave the terminal inside an escape sequence
  raw.c_cc[VINTR] = kCtrlC;  // the break is Ctrl-C whatever the shell had set
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl-\ arrives as byte 28 instead of killing us
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z arrives as byte 26 instead of suspending us
  raw.c_cc[VMIN] = 1;                 // a read waits for at least one byte;
  raw.c_cc[VTIME] = 0;                // short waits are done with poll instead
  if (tcsetattr(fd_, TCSANOW, &raw) != 0)
    throw end::RunEnd::IoError(LastSystemError(), "set console mode");
}

void TtyTerminal::Restore() noexcept {
  if (restored_) return;
  restored_ = true;
  WriteAll(fd_, kLeaveScreen);
  // TCSAFLUSH: keys typed but never read are not handed to the shell.
  tcsetattr(fd_, TCSAFLUSH, &saved_);
  DisarmTerminalRescue();
  handlers_.Restore();
  close(fd_);
}

void TtyTerminal::StopProcess() {
  // The shell gets the terminal as it gave it, with its prompt below the
  // screen. SIGSTOP, not SIGTSTP: a process group without a parent shell of
  // its own (a script, a tmux pane) would ignore a SIGTSTP it raised itself.
  WriteAll(fd_, kLeaveScreen);
  tcsetattr(fd_, TCSADRAIN, &saved_);
  raise(SIGSTOP);
}

void TtyTerminal::Resume() {
  // The shell put the terminal back in its own modes while we were stopped
  // (after a SIGSTOP we had no chance to), and drew over the screen.
  EnterRawMode();
  screen_fits_ = false;  // the window may have been resized meanwhile
  renderer_.InvalidateTerminal();
  repaint_due_ = true;
}

EndRequest TtyTerminal::PendingEnd() {
  if (!restored_) {
    if (TakeStopRequest()) StopProcess();
    if (TakeContinued()) Resume();
  }
  return PendingSignalEnd();
}

std::optional<std::uint8_t> TtyTerminal::ReadKey() {
  if (restored_)
    throw end::RunEnd::IoError(end::IoError::Own(end::ErrorKind::kFileNotOpen), "read console");
  for (;;) {
    if (PendingEnd().kind != EndRequest::Kind::kNone) return std::nullopt;
    if (auto key = decoder_.TakeKey()) return key;
    // The run is about to wait for the user: the screen must be current.
    if (frame_put_off_ && !InputWaiting()) DrawFrame(*frame_put_off_, Clock::now());
    int repaint_wait = RepaintWhenDue();
    bool escape_wait =
        decoder_.AwaitingMore() && (repaint_wait < 0 || repaint_wait >= kEscapeWaitMilliseconds);
    int timeout = escape_wait ? kEscapeWaitMilliseconds : repaint_wait;
    pollfd input{fd_, POLLIN, 0};
    int ready = poll(&input, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw end::RunEnd::IoError(LastSystemError(), "read console");
    if (ready > 0) {
      ReadAvailableBytes();
    } else if (escape_wait) {
      decoder_.Timeout();
    }
  }
}

int TtyTerminal::RepaintWhenDue() {
  if (ResizePending()) repaint_due_ = true;
  if (!repaint_due_) return -1;
  Clock::time_point now = Clock::now();
  if (!schedule_.Due(now)) return schedule_.MillisecondsUntilDue(now);
  // A resize storm repaints at the frame rate, never once per signal, so the
  // keys typed meanwhile are read between the frames.
  repaint_due_ = false;
  schedule_.Drawn(now);
  if (WaitUntilScreenFits()) Send(renderer_.Repaint());
  return -1;
}

void TtyTerminal::ReadAvailableBytes() {
  // Keys typed ahead come in by the thousand; one read takes what is there.
  std::uint8_t buffer[4096];
  ssize_t count = read(fd_, buffer, sizeof buffer);
  if (count < 0 && errno == EINTR) return;
  if (count > 0) {
    for (ssize_t i = 0; i < count; ++i) decoder_.Add(buffer[i]);
    return;
  }
  // The end of input on a terminal means it hung up; the SIGHUP that goes
  // with it, when it has arrived, ends the run instead of the failed read.
  int error = count < 0 ? errno : EIO;
  if (PendingEnd().kind != EndRequest::Kind::kNone) return;
  throw end::RunEnd::IoError(SystemError(error), "read console");
}

void TtyTerminal::Present(const Screen& screen, FrameTiming timing) {
  if (restored_) return;
  Clock::time_point now = Clock::now();
  if (!schedule_.DrawsNow(timing, now, [this] { return KeyWaiting(); })) {
    frame_put_off_ = &screen;  // drawn by a later frame, or before a read waits
    return;
  }
  DrawFrame(screen, now);
}

void TtyTerminal::DrawFrame(const Screen& screen, Clock::time_point now) {
  frame_put_off_ = nullptr;
  if (!WaitUntilScreenFits()) return;
  Send(renderer_.Render(screen));
  repaint_due_ = false;  // a frame after an invalidation draws every cell
  schedule_.Drawn(now);
}

bool TtyTerminal::KeyWaiting() {
  if (decoder_.HasKey()) return true;
  if (!InputWaiting()) return false;
  ReadAvailableBytes();
  return decoder_.HasKey();
}

bool TtyTerminal::InputWaiting() const {
  pollfd input{fd_, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

void TtyTerminal::DiscardPendingKeys() {
  decoder_.Clear();
  if (!restored_) tcflush(fd_, TCIFLUSH);
}

void TtyTerminal::Finish(const Screen& screen) {
  if (restored_) return;
  std::optional<end::RunEnd> failure;
  try {
    if (WaitUntilScreenFits()) {
      Send(renderer_.Render(screen));
    } else {
      // Too small to show the screen and told to end: leave no stale notice.
      Send(std::string(kClearTerminal) + kCursorHome);
    }
  } catch (const end::RunEnd& end) {
    failure = end;
  }
  Restore();
  // A terminal that hung up refuses the last frame; the signal that came
  // with the hang-up is the run's end, not the refused write.
  if (failure && PendingSignalEnd().kind != EndRequest::Kind::kSignal) throw *failure;
}

bool TtyTerminal::WaitUntilScreenFits() {
  for (;;) {
    bool resized = TakeResizeNotice();
    // The size only changes with a resize signal, so a fit once found holds.
    if (screen_fits_ && !resized) return true;
    winsize size{};
    // A terminal that cannot tell its size is taken to be large enough.
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        (size.ws_col >= kScreenColumns && size.ws_row >= kScreenRows)) {
      if (notice_shown_) renderer_.InvalidateTerminal();
      notice_shown_ = false;
      screen_fits_ = true;
      return true;
    }
    screen_fits_ = false;
    if (PendingEnd().kind != EndRequest::Kind::kNone) return false;
    if (!notice_shown_ || resized) ShowSizeNotice(size.ws_col, size.ws_row);
    // Keys typed meanwhile stay queued in the terminal; a signal ends the
    // wait early.
    poll(nullptr, 0, kSizeCheckMilliseconds);
  }
}

void TtyTerminal::ShowSizeNotice(int columns, int rows) {
  std::string notice;
  for (const std::string& line : SizeNoticeLines(columns, rows)) {
    notice += notice.empty() ? line : "\r\n" + line;  // a raw terminal needs CR LF
  }
  Send(std::string(kClearTerminal) + kCursorHome + notice + kShowCursor);
  renderer_.InvalidateTerminal();
  notice_shown_ = true;
}

bool TtyTerminal::TakeResizeNotice() {
  if (!TakeResize()) return false;
  // Terminals reflow or clear their contents on a resize.
  renderer_.InvalidateTerminal();
  return true;
}

void TtyTerminal::Send(const std::string& bytes) {
  if (bytes.empty()) return;
  int error = WriteAll(fd_, bytes, !restored_);
  if (error == EINTR) {
    // Cut short by the run's end: the terminal holds part of a frame.
    renderer_.InvalidateTerminal();
    return;
  }
  if (error != 0) throw end::RunEnd::IoError(SystemError(error), "write console");
}

}  // namespace solvarra::platform
