// The OMM messages of an input, converted as the NASA reader converts the
// two-line sets a publisher prints for them: one record rule for every
// encoding.
#pragma once

#include <string_view>

#include "readers/nasa_reader.h"
#include "readers/omm/omm_set.h"
#include "readers/omm/omm_two_line_set.h"
#include "readers/satellite_record.h"

namespace solvarra::readers {

class OmmConversion final : public OmmSetSink, private GivenSetLines {
 public:
  explicit OmmConversion(Conversion& conversion) : conversion_(conversion) {}

  // Writes the message's two-line set and converts it, unless its name line
  // would not be taken for one (it begins with "1", "2" or a blank, or is
  // empty), as that set would not be. A missing field, or a catalog number
  // or classification that cannot be written, ends the run as bad data,
  // naming the message's place and the field; so does any other value that
  // cannot be written, once the set's record is written (the values of a set
  // that is not taken are not needed, as the two-line reader never reads
  // the line 2 of a set it does not take). A catalog number past 339999 is
  // listed in an update and named as not offered in a reload, and never
  // written.
  bool TakeSet(const OmmSet& set) override;
  // Shows `what`, cut to the panel's width, as invalid data and ends the run.
  [[noreturn]] void FailBadData(std::string_view what) override;

 private:
  void WriteLines(text::ShortString& line1, text::ShortString& line2) override;

  Conversion& conversion_;
  const OmmSet* set_ = nullptr;  // the message being converted
  TwoLineSet two_line_set_;      // kept from message to message
};

// Converts an input of one OMM encoding with `reader`.
void ConvertOmmElements(OmmReader reader, text::TextReader& input, Conversion& conversion);

}  // namespace solvarra::readers
