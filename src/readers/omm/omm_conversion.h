// The OMM messages of an input, converted as the NASA reader converts the
// two-line sets a publisher prints for them: one record rule for every
// encoding.
#pragma once

#include <string_view>

#include "keplerian/found_satellite.h"
#include "readers/nasa_reader.h"
#include "readers/omm/omm_set.h"
#include "readers/omm/omm_two_line_set.h"
#include "readers/satellite_record.h"

namespace solvarra::readers {

// Carries each message's values straight into the record, each in the text
// of its two-line field, with no two-line set printed and cut again: the
// record is the one plain::OmmConversion writes, byte for byte, and so is
// everything shown and every end of the run.
class OmmConversion final : public OmmSetSink {
 public:
  explicit OmmConversion(Conversion& conversion) : conversion_(conversion) {}

  // Converts the message's set, unless its name is empty, as the NASA
  // reader converts a set whose name line is not taken for one. A missing
  // field, or a catalog number or classification that cannot be written,
  // ends the run as bad data, naming the message's place and the field; so
  // does any other value that cannot be written, once the set's record is
  // written (the values of a set that is not taken are not needed, as the
  // two-line reader never reads the line 2 of a set it does not take). A
  // catalog number past 339999 is listed in an update and named as not
  // offered in a reload, and never written.
  bool TakeSet(const OmmSet& set) override;
  // Shows `what`, cut to the panel's width, as invalid data and ends the run.
  [[noreturn]] void FailBadData(std::string_view what) override;

 private:
  Conversion& conversion_;
  // The message's name line and catalog number, kept from message to
  // message so that a set passed over costs no copy.
  keplerian::FoundSatellite satellite_;
};

namespace plain {

// The same conversion the long way, the twin that the tests hold
// OmmConversion against: each message is written as its two-line set and
// converted by the NASA reader's own path (ConvertNasaSet).
class OmmConversion final : public OmmSetSink, private GivenSetLines {
 public:
  explicit OmmConversion(Conversion& conversion) : conversion_(conversion) {}

  bool TakeSet(const OmmSet& set) override;
  [[noreturn]] void FailBadData(std::string_view what) override;

 private:
  void WriteLines(text::ShortString& line1, text::ShortString& line2) override;

  Conversion& conversion_;
  const OmmSet* set_ = nullptr;  // the message being converted
  TwoLineSet two_line_set_;      // kept from message to message
};

}  // namespace plain

// Converts an input of one OMM encoding with `reader`.
void ConvertOmmElements(OmmReader reader, text::TextReader& input, Conversion& conversion);

}  // namespace solvarra::readers
