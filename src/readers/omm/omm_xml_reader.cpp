#include "readers/omm/omm_xml_reader.h"

#include <expat.h>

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

  // Parses the next chunk, `last` for the end of the input (with no bytes).
  // False once the sink took no more and the parse stopped there.
  bool Parse(std::string_view chunk, bool last);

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
    if (parser.field_) parser.text_.append(text, static_cast<std::size_t>(length));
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
  void StartElement(const XML_Char* name);
  void EndElement();
  void BeginSet();
  std::uint64_t Line() const { return lines_before_ + XML_GetCurrentLineNumber(parser_.get()); }
  [[noreturn]] void Fail(std::string_view what);
  [[noreturn]] void FailSyntax(bool last);

  OmmSetSink& sink_;
  std::uint64_t lines_before_;
  std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
  OmmSet set_;
  int depth_ = 0;                  // the elements open
  int set_depth_ = kNone;          // the depth inside the open <omm>
  std::optional<OmmField> field_;  // the field whose element is open
  std::string text_;               // its text so far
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

bool OmmXmlParser::Parse(std::string_view chunk, bool last) {
  if (XML_Parse(parser_.get(), chunk.data(), static_cast<int>(chunk.size()),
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
  if (set_depth_ == kNone) {
    if (local == "omm") BeginSet();
  } else {
    field_ = OmmFieldNamed(local);
    text_.clear();
  }
}

void OmmXmlParser::EndElement() {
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
    if (!parser.Parse(chunk, chunk.empty()) || chunk.empty()) return;
  }
}

}  // namespace solvarra::readers
