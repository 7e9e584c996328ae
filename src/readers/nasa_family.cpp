#include "readers/nasa_family.h"

#include <string>
#include <string_view>

#include "end/run_end.h"
#include "readers/nasa_reader.h"
#include "readers/omm/omm_conversion.h"
#include "readers/omm/omm_csv_reader.h"
#include "readers/omm/omm_json_reader.h"
#include "readers/omm/omm_kvn_reader.h"
#include "readers/omm/omm_xml_reader.h"
#include "text/blank_trim.h"
#include "text/byte_order_mark.h"

namespace solvarra::readers {

namespace {

// The first line is what tells the encodings apart; a CSV header of all
// the fields takes some 250 bytes.
constexpr std::size_t kLookedAtBytes = 4096;
constexpr std::string_view kNoGpData = "No GP data found";
constexpr std::string_view kGpDataNotUpdated =
    "GP data has not updated since your last successful download";

std::string FirstBytes(text::TextReader& input) {
  std::string bytes;
  input.BeginLookAhead(kLookedAtBytes);
  while (bytes.size() < kLookedAtBytes) {
    std::string_view taken = input.TakeBytes();
    if (taken.empty()) break;
    bytes += taken;
    // The first line that holds more than blanks has ended.
    std::string_view text = text::TrimFront(bytes, text::kSpacesTabsAndLineEnds);
    if (text.find_first_of("\r\n") != std::string_view::npos) break;
  }
  input.EndLookAhead();
  return bytes;
}

// An error page of a web server: markup, but no document of elements.
bool IsWebPage(std::string_view text) {
  std::string start(text.substr(0, 14));
  for (char& c : start) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return start.starts_with("<html") || start.starts_with("<!doctype html");
}

// Whether the input opens as a two-line file does: a first line, whatever it
// holds, then a line 1 and a line 2. Such a file is two-line text even where
// its first name looks like the start of a document ("[TEST]", "<1>").
bool OpensWithTwoLineSet(text::TextReader& input) {
  text::ShortString name_line, line1, line2;
  input.BeginLookAhead(kLookedAtBytes);
  input.ReadLine(name_line);
  input.ReadLine(line1);
  input.ReadLine(line2);
  input.EndLookAhead();
  return line1.view().starts_with("1 ") && line2.view().starts_with("2 ");
}

std::string_view FirstLine(std::string_view text) {
  return text::TrimBack(text.substr(0, text.find_first_of("\r\n")), text::kSpaces);
}

// Shows the line in red, broken between words to fit the panel.
void ShowAnswer(report::Display& display, std::string_view answer) {
  while (answer.size() > report::kDataMessageWidth) {
    std::size_t cut = answer.rfind(' ', report::kDataMessageWidth);
    if (cut == std::string_view::npos) cut = report::kDataMessageWidth;
    display.ShowInvalidData(answer.substr(0, cut));
    answer.remove_prefix(std::min(answer.size(), cut + 1));
  }
  display.ShowInvalidData(answer);
}

}  // namespace

NasaEncoding DetectNasaEncoding(text::TextReader& input) {
  if (OpensWithTwoLineSet(input)) return NasaEncoding::kTwoLine;
  std::string bytes = FirstBytes(input);
  std::string_view text = bytes;
  text::SkipByteOrderMark(text);
  text = text::TrimFront(text, text::kSpacesTabsAndLineEnds);
  if (text.empty()) return NasaEncoding::kTwoLine;
  if (text[0] == '[' || text[0] == '{') return NasaEncoding::kOmmJson;
  if (text[0] == '<' && !IsWebPage(text)) return NasaEncoding::kOmmXml;
  if (text.starts_with("CCSDS_OMM_VERS")) return NasaEncoding::kOmmKvn;
  std::string_view line = FirstLine(text);
  if (line.find("NORAD_CAT_ID") != std::string_view::npos) return NasaEncoding::kOmmCsv;
  if (line == kNoGpData) return NasaEncoding::kNoGpData;
  if (line == kGpDataNotUpdated) return NasaEncoding::kGpDataNotUpdated;
  return NasaEncoding::kTwoLine;
}

void ConvertNasaFamily(text::TextReader& input, Conversion& conversion) {
  input.SkipBlankLines();
  ConvertNasaEncoding(DetectNasaEncoding(input), input, conversion);
}

void ConvertNasaEncoding(NasaEncoding encoding, text::TextReader& input, Conversion& conversion) {
  switch (encoding) {
    case NasaEncoding::kTwoLine:
      return ConvertNasaElements(input, conversion);
    case NasaEncoding::kOmmCsv:
      return ConvertOmmElements(ReadOmmCsv, input, conversion);
    case NasaEncoding::kOmmJson:
      return ConvertOmmElements(ReadOmmJson, input, conversion);
    case NasaEncoding::kOmmXml:
      return ConvertOmmElements(ReadOmmXml, input, conversion);
    case NasaEncoding::kOmmKvn:
      return ConvertOmmElements(ReadOmmKvn, input, conversion);
    case NasaEncoding::kNoGpData:
      ShowAnswer(conversion.display, kNoGpData);
      // The reason whole, not as the panel breaks it.
      throw end::RunEnd::DataFailure(std::string(kNoGpData));
    case NasaEncoding::kGpDataNotUpdated:
      ShowAnswer(conversion.display, kGpDataNotUpdated);
      throw end::RunEnd::DataFailure(std::string(kGpDataNotUpdated));
  }
}

}  // namespace solvarra::readers
