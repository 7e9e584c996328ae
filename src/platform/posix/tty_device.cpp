#include "platform/posix/tty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/control_keys.h"
#include "end/run_end.h"
#include "platform/posix/descriptor_writes.h"
#include "platform/posix/frame_clock.h"
#include "platform/posix/frame_renderer.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

using console::EndRequest;
using console::FrameClock;
using console::kCtrlC;
using console::KeyQueue;
using console::WindowSize;

namespace {

// How long a lone Esc waits for the rest of an escape sequence. Terminals
// send a sequence in one burst, far faster than anyone types Esc and a key.
constexpr int kEscapeWaitMilliseconds = 30;
constexpr char kCursorHome[] = "\x1b[H";

class TtyDevice final : public console::TerminalDevice {
 public:
  static std::unique_ptr<TtyDevice> Open();

  TtyDevice(const TtyDevice&) = delete;
  TtyDevice& operator=(const TtyDevice&) = delete;
  // Gives the terminal back (mode, cursor, colours) if Restore was not called.
  ~TtyDevice() override { Restore(); }

  FrameClock::time_point Now() override;
  bool InputWaiting() override;
  void ReadWaitingInput(KeyQueue& keys) override;
  // Waits no longer than a lone Esc may wait for the rest of its sequence;
  // without more, it is the Esc key.
  void WaitForInput(KeyQueue& keys, int milliseconds) override;
  void DiscardInput() override;
  // Also acts on job control first: a stop request gives the terminal back
  // and stops the process; after a continue, raw mode is taken back and the
  // window counts as changed.
  EndRequest PendingEnd() override;
  bool TakeWindowChange() override;
  std::optional<WindowSize> Size() override;
  void Sleep(int milliseconds) override;
  void DrawFrame(const console::Screen& screen) override { Send(renderer_.Render(screen)); }
  void Redraw() override { Send(renderer_.Repaint()); }
  void Invalidate() override { renderer_.InvalidateTerminal(); }
  void ShowNotice(const std::vector<std::string>& lines) override;
  void Clear() override;
  void Restore() noexcept override;

 private:
  TtyDevice(int fd, const termios& saved) : fd_(fd), saved_(saved) {}

  void EnterRawMode();
  // Gives the terminal back as it was found and stops until SIGCONT.
  void StopProcess();
  // Raw mode again after a stop; the window lost what it showed.
  void Resume();
  // Reads what the terminal has and feeds it to the decoder.
  void ReadAvailableBytes();
  void TakeDecodedKeys(KeyQueue& keys);
  void Send(const std::string& bytes);

  int fd_;
  termios saved_;
  KeyDecoder decoder_;
  FrameRenderer renderer_;
  SignalHandlers handlers_;
  bool continued_ = false;  // a continue not yet told as a window change
  bool restored_ = false;
};

}  // namespace

std::unique_ptr<console::TerminalDevice> OpenTtyDevice() { return TtyDevice::Open(); }

std::unique_ptr<TtyDevice> TtyDevice::Open() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return nullptr;
  }
  // From here on the destructor undoes whatever part of the set-up was done.
  std::unique_ptr<TtyDevice> device(new TtyDevice(fd, saved));
  ArmTerminalRescue(fd, saved);
  InstallRunSignalHandlers(device->handlers_, true);
  device->EnterRawMode();
  return device;
}

void TtyDevice::EnterRawMode() {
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

void TtyDevice::Restore() noexcept {
  if (restored_) return;
  restored_ = true;
  WriteAll(fd_, kLeaveScreen);
  // TCSAFLUSH: keys typed but never read are not handed to the shell.
  tcsetattr(fd_, TCSAFLUSH, &saved_);
  DisarmTerminalRescue();
  handlers_.Restore();
  close(fd_);
}

void TtyDevice::StopProcess() {
  // The shell gets the terminal as it gave it, with its prompt below the
  // screen. SIGSTOP, not SIGTSTP: a process group without a parent shell of
  // its own (a script, a tmux pane) would ignore a SIGTSTP it raised itself.
  WriteAll(fd_, kLeaveScreen);
  tcsetattr(fd_, TCSADRAIN, &saved_);
  raise(SIGSTOP);
}

void TtyDevice::Resume() {
  // The shell put the terminal back in its own modes while we were stopped
  // (after a SIGSTOP we had no chance to), and drew over the screen; the
  // window may have been resized meanwhile.
  EnterRawMode();
  renderer_.InvalidateTerminal();
  continued_ = true;
}

EndRequest TtyDevice::PendingEnd() {
  if (!restored_) {
    if (TakeStopRequest()) StopProcess();
    if (TakeContinued()) Resume();
  }
  return PendingSignalEnd();
}

bool TtyDevice::TakeWindowChange() {
  bool resized = TakeResize();
  return std::exchange(continued_, false) || resized;
}

FrameClock::time_point TtyDevice::Now() { return FrameClockNow(); }

bool TtyDevice::InputWaiting() {
  pollfd input{fd_, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

void TtyDevice::ReadWaitingInput(KeyQueue& keys) {
  ReadAvailableBytes();
  TakeDecodedKeys(keys);
}

void TtyDevice::WaitForInput(KeyQueue& keys, int milliseconds) {
  bool escape_wait =
      decoder_.AwaitingMore() && (milliseconds < 0 || milliseconds >= kEscapeWaitMilliseconds);
  pollfd input{fd_, POLLIN, 0};
  int ready = poll(&input, 1, escape_wait ? kEscapeWaitMilliseconds : milliseconds);
  if (ready < 0 && errno == EINTR) return;
  if (ready < 0) throw end::RunEnd::IoError(LastSystemError(), "read console");
  if (ready > 0) {
    ReadWaitingInput(keys);
  } else if (escape_wait) {
    decoder_.Timeout();
    TakeDecodedKeys(keys);
  }
}

void TtyDevice::ReadAvailableBytes() {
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

void TtyDevice::TakeDecodedKeys(KeyQueue& keys) {
  while (std::optional<std::uint8_t> key = decoder_.TakeKey()) keys.push_back(*key);
}

void TtyDevice::DiscardInput() {
  decoder_.Clear();
  if (!restored_) tcflush(fd_, TCIFLUSH);
}

std::optional<WindowSize> TtyDevice::Size() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_col, size.ws_row};
}

void TtyDevice::Sleep(int milliseconds) { poll(nullptr, 0, milliseconds); }

void TtyDevice::ShowNotice(const std::vector<std::string>& lines) {
  std::string notice;
  for (const std::string& line : lines) {
    notice += notice.empty() ? line : "\r\n" + line;  // a raw terminal needs CR LF
  }
  Send(std::string(kClearTerminal) + kCursorHome + notice + kShowCursor);
}

void TtyDevice::Clear() { Send(std::string(kClearTerminal) + kCursorHome); }

void TtyDevice::Send(const std::string& bytes) {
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
