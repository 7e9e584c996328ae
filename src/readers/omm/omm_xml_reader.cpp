#include "readers/omm/omm_xml_reader.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "readers/omm/omm_document_text.h"
#include "text/blank_trim.h"

namespace solvarra::readers {

namespace {

// The parser is fed at most this much at a time, so that it is asked after
// each piece how long the token it has not finished is: a token longer than
// kLongestOmmToken is then found within a piece of its limit, and the parser
// never holds more than that of it.
constexpr std::size_t kMostBytesFed = 16 * 1024;

// An OMM document nests about eight elements deep. The push parser keeps a
// few dozen bytes for every element open and sets no limit of its own, so
// a run of opening tags without end would take memory in step with the
// input: deeper than this is bad data.
constexpr int kDeepestNesting = 512;

std::string_view ViewOf(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// An error in a few words, for the panel's width: libxml2's own ("Opening
// and ending tag mismatch: EPOCH line 3 and EPOCX") name the tags, which the
// line and column already point at.
std::string_view XmlErrorWords(int code, bool after_root) {
  if (code == XML_ERR_TAG_NAME_MISMATCH) return "mismatched tag";
  if (code == XML_ERR_DOCUMENT_END && after_root) return "junk after document element";
  return "not well-formed";
}

struct ContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// The parser's events turned into messages. libxml2 calls back from C code,
// so nothing is thrown through it: what the sink throws (a failure, the
// run's end) is kept, the parser stopped, and the exception thrown again
// once xmlParseChunk has returned.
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

  static xmlSAXHandler Callbacks();
  static OmmXmlParser& Of(void* self) { return *static_cast<OmmXmlParser*>(self); }
  static void OnStart(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                      const xmlChar**, int, int, const xmlChar**) {
    Of(self).Guarded([&](OmmXmlParser& p) { p.StartElement(ViewOf(name)); });
  }
  static void OnEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    Of(self).Guarded([](OmmXmlParser& p) { p.EndElement(); });
  }
  static void OnText(void* self, const xmlChar* text, int length) {
    OmmXmlParser& parser = Of(self);
    parser.text_run_ += static_cast<std::size_t>(length);
    if (parser.text_run_ > kLongestOmmToken) {
      parser.Guarded([](OmmXmlParser& p) { p.FailTooLong(); });
    } else if (parser.field_) {
      parser.text_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }
  }
  // Keeps the first error that ends the parse; the others (a namespace
  // prefix never declared: names are taken without their prefix) are passed
  // over, and nothing is printed.
  static void OnError(void* self, xmlErrorPtr error) {
    OmmXmlParser& parser = Of(self);
    if (error->level == XML_ERR_FATAL && !parser.error_) {
      bool after_root = parser.context_->instate == XML_PARSER_EPILOG;
      parser.error_ = Error{error->code, error->line, error->int2, after_root};
    }
  }

  template <typename Step>
  void Guarded(Step step) {
    if (failure_ || stopped_) return;  // events that the parser still delivers after a stop
    try {
      step(*this);
    } catch (...) {
      failure_ = std::current_exception();
      xmlStopParser(context_.get());
    }
  }
  bool ParsePiece(std::string_view piece, bool last);
  void StartElement(std::string_view name);
  void EndElement();
  void BeginSet();
  // A field's element opens within the <omm>.
  void BeginField(OmmField field);
  std::uint64_t Line() const {
    return lines_before_ + static_cast<std::uint64_t>(context_->input->line);
  }
  [[noreturn]] void Fail(std::string_view what);
  [[noreturn]] void FailSyntax(bool last);
  [[noreturn]] void FailTooLong() { Fail("token longer than 64 KiB"); }

  struct Error {
    int code;
    int line;
    int column;
    bool after_root;  // the root element had closed
  };

  OmmSetSink& sink_;
  std::uint64_t lines_before_;
  xmlSAXHandler callbacks_;
  std::unique_ptr<xmlParserCtxt, ContextFree> context_;
  OmmSet set_;
  int depth_ = 0;                      // the elements open
  int set_depth_ = kNone;              // the depth inside the open <omm>
  std::optional<OmmField> field_;      // the field whose element is open
  std::string text_;                   // its text so far
  std::size_t text_run_ = 0;           // the text since the last tag
  std::bitset<kOmmFieldCount> named_;  // the fields the open <omm> gave so far
  std::uint64_t sets_begun_ = 0;
  std::optional<Error> error_;
  std::exception_ptr failure_;
  bool stopped_ = false;
};

xmlSAXHandler OmmXmlParser::Callbacks() {
  xmlSAXHandler callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.initialized = XML_SAX2_MAGIC;
  callbacks.startElementNs = OnStart;
  callbacks.endElementNs = OnEnd;
  callbacks.characters = OnText;
  callbacks.cdataBlock = OnText;
  callbacks.serror = OnError;
  return callbacks;
}

OmmXmlParser::OmmXmlParser(OmmSetSink& sink, std::uint64_t lines_before)
    : sink_(sink), lines_before_(lines_before), callbacks_(Callbacks()) {
  context_.reset(xmlCreatePushParserCtxt(&callbacks_, this, nullptr, 0, nullptr));
  if (!context_) throw std::bad_alloc();
  // Nothing is fetched from the network, and no entity is looked up
  // beyond the document.
  xmlCtxtUseOptions(context_.get(), XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
}

bool OmmXmlParser::Parse(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kMostBytesFed) {
    if (!ParsePiece(bytes.substr(at, kMostBytesFed), false)) return false;
    // The bytes the parser holds unparsed are its unfinished token.
    const xmlParserInput& input = *context_->input;
    if (static_cast<std::size_t>(input.end - input.cur) > kLongestOmmToken) FailTooLong();
  }
  return true;
}

bool OmmXmlParser::ParsePiece(std::string_view piece, bool last) {
  xmlParseChunk(context_.get(), piece.data(), static_cast<int>(piece.size()), last ? 1 : 0);
  if (failure_) std::rethrow_exception(failure_);
  if (stopped_) return false;
  if (error_) FailSyntax(last);
  return true;
}

void OmmXmlParser::StartElement(std::string_view local) {
  if (field_) FailOmmDocument(sink_, BadOmmField(set_.place, *field_));
  if (depth_ == 0 && local != "ndm" && local != "omm") {
    Fail("XML root not <ndm> or <omm>");
  }
  if (++depth_ > kDeepestNesting) Fail("XML nested too deep");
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
    FailOmmDocument(sink_,
                    set_.place.Text() + ": " + std::string(kOmmFieldNames[index]) + " given twice");
  }
  named_.set(index);
  field_ = field;
  text_.clear();
}

void OmmXmlParser::EndElement() {
  text_run_ = 0;
  if (field_) set_.Set(*field_, text::Trim(text_, text::kSpacesTabsAndLineEnds));
  field_.reset();
  bool closes_set = depth_ == set_depth_;
  --depth_;
  if (!closes_set) return;
  set_depth_ = kNone;
  if (sink_.TakeSet(set_)) return;
  stopped_ = true;
  xmlStopParser(context_.get());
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
  // At the end of the input these say that the document stops before its
  // root closed: inside an element, a tag or before any.
  int code = error_->code;
  bool cut_short = last && ((code == XML_ERR_DOCUMENT_END && !error_->after_root) ||
                            code == XML_ERR_DOCUMENT_EMPTY || code == XML_ERR_TAG_NOT_FINISHED ||
                            code == XML_ERR_GT_REQUIRED || code == XML_ERR_LTSLASH_REQUIRED);
  if (cut_short) Fail("XML document cut short");
  auto line = lines_before_ + static_cast<std::uint64_t>(error_->line);
  FailOmmDocument(sink_, OmmLineAndColumn(line, static_cast<std::uint64_t>(error_->column)) +
                             std::string(XmlErrorWords(code, error_->after_root)));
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
