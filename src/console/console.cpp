/*
 * Couples the screen model to the terminal: a write changes the model first, then Shown offers the
 * frame and CheckForEnd turns a pending end into a thrown RunEnd. Callers therefore meet a
 * requested end as an exception out of a write or key read, with the text already in the model.
 */
#include "console/console.h"

#include "end/run_end.h"

namespace solvarra::console {

void Console::ClearWindow() {
  screen_.ClearWindow();
  Shown();
}

void Console::Write(std::string_view text) {
  screen_.WriteText(text);
  Shown();
}

void Console::WriteLine(std::string_view text) {
  screen_.WriteText(text);
  screen_.WriteLineBreak();
  Shown();
}

void Console::WriteLines(std::span<const std::string_view> texts) {
  for (std::string_view text : texts) {
    screen_.WriteText(text);
    screen_.WriteLineBreak();
  }
  Shown();
}

std::uint8_t Console::ReadKey() {
  terminal_.Present(screen_, FrameTiming::kBeforeKey);
  CheckForEnd();
  std::optional<std::uint8_t> key = terminal_.ReadKey();
  CheckForEnd();
  // The terminal only returns without a key when an end is pending, and
  // CheckForEnd has thrown it; the guard keeps a faulty adapter from hanging.
  if (!key) throw end::RunEnd::Break();
  return *key;
}

void Console::Shown() {
  terminal_.Present(screen_, FrameTiming::kWhenDue);
  CheckForEnd();
}

void Console::CheckForEnd() {
  EndRequest request = terminal_.PendingEnd();
  if (past_point_of_no_return_) return;
  switch (request.kind) {
    case EndRequest::Kind::kNone:
      return;
    case EndRequest::Kind::kBreak:
      terminal_.DiscardPendingKeys();
      // Goes to the screen directly, since Write would enter CheckForEnd again through Shown. The
      // frame is presented with kNow because the throw follows at once.
      screen_.WriteText("^C");
      screen_.WriteLineBreak();
      terminal_.Present(screen_, FrameTiming::kNow);
      throw end::RunEnd::Break();
    case EndRequest::Kind::kSignal:
      throw end::RunEnd::Signal(request.signal_number);
  }
}

}  // namespace solvarra::console
