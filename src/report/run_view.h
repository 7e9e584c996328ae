// What the run shows and asks from its start to its end, beside what the
// conversion reports: the title and the header, the file names asked for and
// the refusals, the one-key questions, the messages that end a run. The run
// decides what to show and when; the view decides how it looks and where it
// stands (the console's ScreenDisplay), so the run never draws itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/display.h"
#include "text/wait_observer.h"

namespace solvarra::report {

// A line typed at a question, as the line input gives it.
struct TypedLine {
  std::string text;
  // Keys were dropped at the line input's limit: the text is not all that
  // was typed.
  bool cut = false;
};

class RunView : public Display, public text::WaitObserver {
 public:
  // Sets up the screen's areas and shows the title; the file questions
  // follow below it.
  virtual void ShowTitle() = 0;
  // Asks for a file's name on a line of its own and reads the typed line;
  // `offers_default` tells that an empty answer takes the default the
  // prompt names.
  virtual TypedLine AskForName(std::string_view prompt, bool offers_default) = 0;
  // Why a name is not taken, on a line of its own below the question.
  virtual void ShowRefusal(std::string_view why) = 0;
  // Clears the questions away and shows the title, the three names and the
  // free-slot count; the conversion's panel is active after.
  virtual void ShowHeader(std::string_view input, std::string_view output,
                          std::string_view old_file, int free_slots) = 0;
  // The old file's name above its list, and the other two names beside it.
  virtual void ShowOldFileName(std::string_view name) = 0;
  virtual void ShowInputAndOutputNames(std::string_view input, std::string_view output) = 0;
  // The input's download has received `received` bytes, of `total` when the
  // source said how many; shown where the messages stand, as often as the
  // frames go out. EndDownloadProgress takes it away.
  virtual void ShowDownloadProgress(std::uint64_t received, std::optional<std::uint64_t> total) = 0;
  virtual void EndDownloadProgress() = 0;
  // How a downloaded input was come by, one line below the closing message.
  virtual void ShowInputNote(std::string_view line) = 0;
  // The QTH file's year did not read: the message where the questions stand.
  virtual void ShowQthYearError(std::string_view line) = 0;
  // A file read is not the program's text (UTF-16, binary data): one line in
  // red where the questions stand, kept as the data failure's reason.
  virtual void ShowNotText(std::string_view line) = 0;

  // The one-key questions stand together, from BeginQuestions to
  // EndQuestions, which clears the conversion's panel for it to start in.
  virtual void BeginQuestions() = 0;
  virtual void EndQuestions() = 0;
  // Writes the question (or, after a refused key, the hint), on a line of
  // its own when `text_ends_line`, reads one key unechoed and ends the line;
  // returns the key as read.
  virtual char AskKey(std::string_view text, bool text_ends_line) = 0;
  // A question an option answered: written and its line ended, no key read.
  virtual void ShowAnsweredQuestion(std::string_view question) = 0;
  // The last question AskToInclude asked, without its trailing blank:
  // "Include satellite AO-7?".
  virtual std::string LastIncludeQuestion() const = 0;

  // The reader has gone through the whole input: whatever the view kept
  // back of it is shown now, before anything else the run does.
  virtual void EndConversion() = 0;
  // The new file stands in place: a break from now on no longer ends the run.
  virtual void PassPointOfNoReturn() = 0;
  // The run went through: the message names the input the new file came from.
  virtual void ShowClosingMessage(std::string_view input) = 0;
  // The run ends, however: what the view kept back is put on the screen
  // without showing it, for the last frame. Never throws.
  virtual void CompleteScreenAtEnd() noexcept = 0;
  // The lines ShowInvalidData and ShowDataError have shown, joined by "; ":
  // the reason of the data failure that follows them, for a report off the
  // screen.
  virtual const std::string& DataFailureText() const = 0;
};

}  // namespace solvarra::report
