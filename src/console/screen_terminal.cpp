#include "console/screen_terminal.h"

#include <utility>

#include "console/size_notice.h"
#include "end/run_end.h"

namespace solvarra::console {

namespace {

// How often a too-small window is measured again, in case a resize slipped
// in just before the wait began.
constexpr int kSizeCheckMilliseconds = 250;

bool HoldsScreen(WindowSize size) {
  return size.columns >= kScreenColumns && size.rows >= kScreenRows;
}

}  // namespace

ScreenTerminal::ScreenTerminal(std::unique_ptr<TerminalDevice> device)
    : device_(std::move(device)), schedule_(device_->Now()) {}

std::optional<std::uint8_t> ScreenTerminal::ReadKey() {
  if (restored_)
    throw end::RunEnd::IoError(end::IoError::Own(end::ErrorKind::kFileNotOpen), "read console");
  for (;;) {
    if (PendingEnd().kind != EndRequest::Kind::kNone) return std::nullopt;
    if (!keys_.empty()) {
      std::uint8_t key = keys_.front();
      keys_.pop_front();
      return key;
    }
    // The run is about to wait for the user: the screen must be current.
    if (frame_put_off_ && !device_->InputWaiting()) DrawFrame(*frame_put_off_, device_->Now());
    device_->WaitForInput(keys_, RepaintWhenDue());
  }
}

void ScreenTerminal::Present(const Screen& screen, FrameTiming timing) {
  if (restored_) return;
  FrameClock::time_point now = device_->Now();
  // Whether a key waits is asked only before a read: asking takes the
  // keys typed ahead out of the device.
  const bool key_waiting = timing == FrameTiming::kBeforeKey && KeyWaiting();
  if (!schedule_.DrawsNow(timing, now, key_waiting)) {
    frame_put_off_ = &screen;  // drawn by a later frame, or before a read waits
    return;
  }
  DrawFrame(screen, now);
}

void ScreenTerminal::DiscardPendingKeys() {
  device_->DiscardInput();
  keys_.clear();
}

void ScreenTerminal::Finish(const Screen& screen) {
  if (restored_) return;
  std::optional<end::RunEnd> failure;
  try {
    if (WaitUntilScreenFits()) {
      device_->DrawFrame(screen);
    } else {
      device_->Clear();  // too small to show the screen and told to end: no stale notice
    }
  } catch (const end::RunEnd& end) {
    failure = end;
  }
  Restore();
  // A terminal that hung up, or a console that is closing, refuses the last
  // frame; the signal that came with it is the run's end, not the refusal.
  if (failure && device_->PendingEnd().kind != EndRequest::Kind::kSignal) throw *failure;
}

bool ScreenTerminal::KeyWaiting() {
  if (!keys_.empty()) return true;
  if (!device_->InputWaiting()) return false;
  device_->ReadWaitingInput(keys_);
  return !keys_.empty();
}

void ScreenTerminal::DrawFrame(const Screen& screen, FrameClock::time_point now) {
  frame_put_off_ = nullptr;
  if (!WaitUntilScreenFits()) return;
  device_->DrawFrame(screen);
  has_frame_ = true;
  repaint_due_ = false;  // a frame after a change draws every cell
  schedule_.Drawn(now);
}

int ScreenTerminal::RepaintWhenDue() {
  window_changed_ = window_changed_ || device_->TakeWindowChange();
  if (window_changed_) repaint_due_ = true;
  if (!repaint_due_ || !has_frame_) return -1;
  FrameClock::time_point now = device_->Now();
  if (!schedule_.Due(now)) return schedule_.MillisecondsUntilDue(now);
  // A storm of resizes repaints at the frame rate, never once per resize, so
  // the keys typed meanwhile are read between the frames.
  repaint_due_ = false;
  schedule_.Drawn(now);
  if (WaitUntilScreenFits()) device_->Redraw();
  return -1;
}

bool ScreenTerminal::WaitUntilScreenFits() {
  for (;;) {
    bool changed = TakeWindowChange();
    // The size only changes with a window change, so a fit once found holds.
    if (screen_fits_ && !changed) return true;
    std::optional<WindowSize> size = device_->Size();
    // A window that cannot tell its size is taken to be large enough.
    if (!size || HoldsScreen(*size)) {
      if (notice_shown_) device_->Invalidate();
      notice_shown_ = false;
      screen_fits_ = true;
      return true;
    }
    screen_fits_ = false;
    if (PendingEnd().kind != EndRequest::Kind::kNone) return false;
    if (!notice_shown_ || changed || *size != notice_size_) ShowSizeNotice(*size);
    // Keys typed meanwhile stay queued in the system; a signal or a control
    // event ends the wait early.
    device_->Sleep(kSizeCheckMilliseconds);
  }
}

void ScreenTerminal::ShowSizeNotice(WindowSize size) {
  device_->ShowNotice(SizeNoticeLines(size.columns, size.rows, device_->WindowName()));
  device_->Invalidate();
  notice_shown_ = true;
  notice_size_ = size;
}

bool ScreenTerminal::TakeWindowChange() {
  // The device's change is taken even when one is already noted, so that
  // two changes in a row are acted on once.
  bool changed = device_->TakeWindowChange();
  changed = std::exchange(window_changed_, false) || changed;
  // Terminals reflow or clear their contents on a resize.
  if (changed) device_->Invalidate();
  return changed;
}

void ScreenTerminal::Restore() noexcept {
  if (restored_) return;
  restored_ = true;
  device_->Restore();
}

}  // namespace solvarra::console
