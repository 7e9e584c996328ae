#include "readers/omm/omm_xml_reader.h"

#include <expat.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "readers/omm/omm_document_text.h"

namespace solvarra::readers {

namespace {

// The parser is fed at most this much at a time, so that it is asked after
// each piece how long the token it has not finished is: a token longer than
// kLongestOmmToken is then found within a piece of its limit, and the parser
// (which scans an unfinished token again at every piece) never rescans
// more than that.
constexpr std::size_t kMostBytesFed = 16 * 1024;

// An element's name without the namespace prefix it may carry.
std::string_view LocalName(const XML_Char* name) {
  std::string_view whole(name);
  std::size_t colon = whole.rfind(':');
  return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

// The text without the blanks, tabs and line ends that indent it.
std::string_view TrimXmlBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Expat's words for an error without their explanation in parentheses
// ("not well-formed (invalid token)"), for the panel's width.
std::string ShortXmlError(XML_Error error) {
  const XML_LChar* text = XML_ErrorString(error);
  std::string_view words = text ? text : "XML syntax error";
  return std::string(words.substr(0, words.find(" (")));
}

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// The parser's events turned into messages. Expat calls back from C code, so
// nothing is thrown through it: what the sink throws (a failure, the run's
// end) is kept, the parser stopped, and the exception thrown again once
// XML_Parse has returned.
class OmmXmlParser {
 public:
  // `lines_before`: the lines the input held before the parser's first byte.
  OmmXmlParser(OmmSetSink& sink, std::uint64_t lines_before);

  // Parses the next bytes of the input. False once the sink took no more
  // and the parse stopped there.
  bool Parse(std::string_view bytes);
  // The input has ended.
  void Finish() { ParsePiece({}, true); }

 private:
  static constexpr int kNone = -1;

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**) {
    static_cast<OmmXmlParser*>(self)->Guarded([&](OmmXmlParser& p) { p.StartElement(name); });
  }
  static void XMLCALL OnEnd(void* self, const XML_Char*) {
    static_cast<OmmXmlParser*>(self)->Guarded([](OmmXmlParser& p) { p.EndElement(); });
  }
  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    auto& parser = *static_cast<OmmXmlParser*>(self);
    parser.text_run_ += static_cast<std::size_t>(length);
    if (parser.text_run_ > kLongestOmmToken) {
      parser.Guarded([](OmmXmlParser& p) { p.FailTooLong(); });
    } else if (parser.field_) {
      parser.text_.append(text, static_cast<std::size_t>(length));
    }
  }

  template <typename Step>
  void Guarded(Step step) {
    if (failure_ || stopped_) return;  // events that expat still delivers after a stop
    try {
      step(*this);
    } catch (...) {
      failure_ = std::current_exception();
      XML_StopParser(parser_.get(), XML_FALSE);
    }
  }
  bool ParsePiece(std::string_view piece, bool last);
  void StartElement(const XML_Char* name);
  void EndElement();
  void BeginSet();
  // A field's element opens within the <omm>.
  void BeginField(OmmField field);
  std::uint64_t Line() const { return lines_before_ + XML_GetCurrentLineNumber(parser_.get()); }
  [[noreturn]] void Fail(std::string_view what);
  [[noreturn]] void FailSyntax(bool last);
  [[noreturn]] void FailTooLong() { Fail("token longer than 64 KiB"); }

  OmmSetSink& sink_;
  std::uint64_t lines_before_;
  std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
  OmmSet set_;
  int depth_ = 0;                      // the elements open
  int set_depth_ = kNone;              // the depth inside the open <omm>
  std::optional<OmmField> field_;      // the field whose element is open
  std::string text_;                   // its text so far
  std::size_t text_run_ = 0;           // the text since the last tag
  std::bitset<kOmmFieldCount> named_;  // the fields the open <omm> gave so far
  std::uint64_t bytes_fed_ = 0;
  std::uint64_t sets_begun_ = 0;
  std::exception_ptr failure_;
  bool stopped_ = false;
};

OmmXmlParser::OmmXmlParser(OmmSetSink& sink, std::uint64_t lines_before)
    : sink_(sink), lines_before_(lines_before), parser_(XML_ParserCreate(nullptr)) {
  if (!parser_) throw std::bad_alloc();
  XML_SetUserData(parser_.get(), this);
  XML_SetElementHandler(parser_.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser_.get(), OnText);
}

bool OmmXmlParser::Parse(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kMostBytesFed) {
    if (!ParsePiece(bytes.substr(at, kMostBytesFed), false)) return false;
    // Where the parser stands after a piece is where its unfinished token
    // begins.
    auto parsed = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_.get()));
    if (bytes_fed_ - parsed > kLongestOmmToken) FailTooLong();
  }
  return true;
}

bool OmmXmlParser::ParsePiece(std::string_view piece, bool last) {
  bytes_fed_ += piece.size();
  if (XML_Parse(parser_.get(), piece.data(), static_cast<int>(piece.size()),
                last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK) {
    return true;
  }
  if (failure_) std::rethrow_exception(failure_);
  if (stopped_) return false;
  FailSyntax(last);
}

void OmmXmlParser::StartElement(const XML_Char* name) {
  std::string_view local = LocalName(name);
  if (field_) FailOmmDocument(sink_, BadOmmField(set_.place, *field_));
  if (depth_ == 0 && local != "ndm" && local != "omm") {
    Fail("XML root not <ndm> or <omm>");
  }
  ++depth_;
  text_run_ = 0;
  if (set_depth_ == kNone) {
    if (local == "omm") BeginSet();
  } else if (std::optional<OmmField> field = OmmFieldNamed(local)) {
    BeginField(*field);
  }
}

void OmmXmlParser::BeginField(OmmField field) {
  std::size_t index = static_cast<std::size_t>(field);
  if (named_.test(index)) {
    FailOmmDocument(sink_, set_.place + ": " + std::string(kOmmFieldNames[index]) + " given twice");
  }
  named_.set(index);
  field_ = field;
  text_.clear();
}

void OmmXmlParser::EndElement() {
  text_run_ = 0;
  if (field_) set_.Set(*field_, TrimXmlBlanks(text_));
  field_.reset();
  bool closes_set = depth_ == set_depth_;
  --depth_;
  if (!closes_set) return;
  set_depth_ = kNone;
  if (sink_.TakeSet(set_)) return;
  stopped_ = true;
  XML_StopParser(parser_.get(), XML_FALSE);
}

void OmmXmlParser::BeginSet() {
  set_.Clear();
  named_.reset();
  set_depth_ = depth_;
  set_.place = OmmDocumentPlace(Line(), ++sets_begun_, "omm");
}

void OmmXmlParser::Fail(std::string_view what) {
  FailOmmDocument(sink_, "line " + std::to_string(Line()) + ": " + std::string(what));
}

void OmmXmlParser::FailSyntax(bool last) {
  XML_Error error = XML_GetErrorCode(parser_.get());
  // At the end of the input these say that the document stops inside an
  // element, a tag, a character or a CDATA section.
  bool cut_short =
      last && (error == XML_ERROR_NO_ELEMENTS || error == XML_ERROR_UNCLOSED_TOKEN ||
               error == XML_ERROR_PARTIAL_CHAR || error == XML_ERROR_UNCLOSED_CDATA_SECTION);
  if (cut_short) Fail("XML document cut short");
  std::uint64_t column = XML_GetCurrentColumnNumber(parser_.get()) + 1;
  FailOmmDocument(sink_, OmmLineAndColumn(Line(), column) + ShortXmlError(error));
}

}  // namespace

void ReadOmmXml(text::TextReader& input, OmmSetSink& sink) {
  // Blank lines passed over before the parser began count as lines.
  OmmXmlParser parser(sink, input.LinesRead().value_or(0));
  for (;;) {
    std::string_view chunk = input.TakeBytes();
    // A Ctrl-Z ends the input, as it ends a DOS editor's file.
    std::size_t ctrl_z = chunk.find(text::kCtrlZ);
    if (!parser.Parse(chunk.substr(0, ctrl_z))) return;
    if (chunk.empty() || ctrl_z != std::string_view::npos) break;
  }
  parser.Finish();
}

}  // namespace solvarra::readers
