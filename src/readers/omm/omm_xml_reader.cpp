#include "readers/omm/omm_xml_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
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
#include "readers/omm/omm_xml_names.h"
#include "text/blank_trim.h"

namespace solvarra::readers {

namespace {

// The parser asks for more input only once it holds fewer than this many
// bytes that it has not parsed (its look-ahead of 250, twice over for an
// input it converts from two-byte characters).
constexpr std::size_t kParserLookAhead = 512;

// An OMM document nests about eight elements deep. The parser keeps a few
// dozen bytes for every element open and, with its own limits lifted, sets
// none: deeper than this is bad data.
constexpr int kDeepestNesting = 512;

// The parser's dictionary keeps every distinct name it meets (of elements,
// attributes, prefixes), and its search for room slows as it grows: an OMM
// document has a few dozen, so more than this is bad data, found within a
// read of the limit. The dictionary's own bound on their bytes, lifted with
// the other limits, is set again.
constexpr std::size_t kMostNames = 10'000;
constexpr std::size_t kMostNameBytes = 10'000'000;

// An error in a few words, for the panel's width: libxml2's own ("Opening
// and ending tag mismatch: EPOCH line 3 and EPOCX") name the tags, which the
// line and column already point at.
std::string_view XmlErrorWords(int code, bool after_root) {
  if (code == XML_ERR_TAG_NAME_MISMATCH) return "mismatched tag";
  if (code == XML_ERR_DOCUMENT_END && after_root) return "junk after document element";
  return "not well-formed";
}

// The parser keeps the entities a document declares in a document of its
// own even for SAX (the way expat did): it is not the context's to free.
struct ContextFree {
  void operator()(xmlParserCtxt* context) const {
    if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
    xmlFreeParserCtxt(context);
  }
};

// The parser's events turned into messages. The parser pulls the input
// through OnRead as it needs it and calls back from C code, so nothing is
// thrown through it: what a step throws (a failure, the run's end) is kept,
// the parser stopped, and the exception thrown again once the parse has
// returned.
class OmmXmlParser {
 public:
  OmmXmlParser(text::TextReader& input, OmmSetSink& sink);

  // Parses the whole document, or up to the message the sink took no more
  // after.
  void Parse();

 private:
  static constexpr int kNone = -1;

  static xmlSAXHandler Callbacks();
  static OmmXmlParser& Of(void* self) { return *static_cast<OmmXmlParser*>(self); }
  static int OnRead(void* self, char* buffer, int length);
  static void OnStart(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                      const xmlChar**, int, int, const xmlChar**) {
    OmmXmlParser& parser = Of(self);
    parser.event_seen_ = true;
    parser.Guarded([&](OmmXmlParser& p) { p.StartElement(reinterpret_cast<const char*>(name)); });
  }
  static void OnEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    OmmXmlParser& parser = Of(self);
    parser.event_seen_ = true;
    parser.Guarded([](OmmXmlParser& p) { p.EndElement(); });
  }
  static void OnText(void* self, const xmlChar* text, int length) {
    OmmXmlParser& parser = Of(self);
    parser.event_seen_ = true;
    parser.text_run_ += static_cast<std::size_t>(length);
    if (parser.text_run_ > kLongestOmmToken) {
      parser.Guarded([](OmmXmlParser& p) { p.FailTooLong(); });
    } else if (parser.field_) {
      parser.text_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }
  }
  // A comment or processing instruction is passed over; it is only a token
  // that ended, for the bound on tokens.
  static void OnComment(void* self, const xmlChar*) { Of(self).event_seen_ = true; }
  static void OnInstruction(void* self, const xmlChar*, const xmlChar*) {
    Of(self).event_seen_ = true;
  }
  // Keeps the first error that ends the parse; the others (a namespace
  // prefix never declared: names are taken without their prefix) are passed
  // over, and nothing is printed.
  static void OnError(void* self, xmlErrorPtr error) {
    OmmXmlParser& parser = Of(self);
    if (error->level == XML_ERR_FATAL && !parser.error_) parser.error_ = parser.ErrorHere(*error);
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
  std::size_t Read(char* buffer, std::size_t length);
  void CheckTokenBound();
  // `name` is the parser's own copy, kept in its dictionary.
  void StartElement(const char* name);
  void EndElement();
  void BeginSet();
  // A field's element opens within the <omm>.
  void BeginField(OmmField field);
  std::uint64_t Line() const {
    return lines_before_ + static_cast<std::uint64_t>(context_->input->line);
  }
  [[noreturn]] void Fail(std::string_view what);
  [[noreturn]] void FailSyntax();
  [[noreturn]] void FailTooLong() { Fail("token longer than 64 KiB"); }

  struct Error {
    int code;
    int line;
    int column;
    bool after_root;  // the root element had closed
    bool cut_short;   // the input ended before the token the parser failed in
  };
  Error ErrorHere(const xmlError& error) const;

  text::TextReader& input_;
  OmmSetSink& sink_;
  std::uint64_t lines_before_;
  xmlSAXHandler callbacks_;
  std::unique_ptr<xmlParserCtxt, ContextFree> context_;
  std::string_view unread_;        // of the input's last chunk, what the parser has not had
  bool input_ended_ = false;       // the input, or its Ctrl-Z, was reached
  std::uint64_t bytes_given_ = 0;  // to the parser so far
  std::uint64_t token_mark_ = 0;   // bytes_given_ at the first read after the last event
  bool event_seen_ = false;        // since the last read
  OmmXmlNameMemo names_;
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
  callbacks.ignorableWhitespace = OnText;
  callbacks.cdataBlock = OnText;
  callbacks.comment = OnComment;
  callbacks.processingInstruction = OnInstruction;
  callbacks.serror = OnError;
  return callbacks;
}

OmmXmlParser::OmmXmlParser(text::TextReader& input, OmmSetSink& sink)
    : input_(input),
      sink_(sink),
      // Blank lines passed over before the parser began count as lines.
      lines_before_(input.LinesRead().value_or(0)),
      callbacks_(Callbacks()) {
  context_.reset(
      xmlCreateIOParserCtxt(&callbacks_, this, OnRead, nullptr, this, XML_CHAR_ENCODING_NONE));
  if (!context_) throw std::bad_alloc();
  // Nothing is fetched from the network, and no entity is looked up beyond
  // the document. The parser's own bounds on depth and length are lifted
  // for the reader's (kDeepestNesting, kLongestOmmToken), which are found
  // before the parser holds a token whole; no entity is declared to it, so
  // none is expanded.
  xmlCtxtUseOptions(context_.get(),
                    XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_HUGE);
  xmlDictSetLimit(context_->dict, kMostNameBytes);
}

void OmmXmlParser::Parse() {
  xmlParseDocument(context_.get());
  if (failure_) std::rethrow_exception(failure_);
  if (stopped_) return;
  if (error_) FailSyntax();
}

int OmmXmlParser::OnRead(void* self, char* buffer, int length) {
  OmmXmlParser& parser = Of(self);
  if (parser.failure_ || parser.stopped_) return 0;
  try {
    return static_cast<int>(parser.Read(buffer, static_cast<std::size_t>(length)));
  } catch (...) {
    // The parser is not stopped from within its read: it sees the input
    // end, and the failure is thrown once it has returned.
    parser.failure_ = std::current_exception();
    return 0;
  }
}

std::size_t OmmXmlParser::Read(char* buffer, std::size_t length) {
  CheckTokenBound();
  if (static_cast<std::size_t>(xmlDictSize(context_->dict)) > kMostNames) {
    Fail("too many XML names");
  }
  if (unread_.empty() && !input_ended_) {
    std::string_view chunk = input_.TakeBytes();
    // A Ctrl-Z ends the input, as it ends a DOS editor's file.
    std::size_t ctrl_z = chunk.find(text::kCtrlZ);
    unread_ = chunk.substr(0, ctrl_z);
    input_ended_ = chunk.empty() || ctrl_z != std::string_view::npos;
  }
  std::size_t given = std::min(length, unread_.size());
  if (given == 0) return 0;  // the input's end: an empty view may hold no address
  std::memcpy(buffer, unread_.data(), given);
  unread_.remove_prefix(given);
  bytes_given_ += given;
  return given;
}

// The parser reads only when it holds less than kParserLookAhead unparsed,
// and each event ends a token: so once the bytes given since the first read
// after the last event pass the bound by that much, the token the parser is
// in is longer than kLongestOmmToken, and it is found within a read of it.
void OmmXmlParser::CheckTokenBound() {
  if (event_seen_) {
    event_seen_ = false;
    token_mark_ = bytes_given_;
  } else if (bytes_given_ - token_mark_ > kLongestOmmToken + kParserLookAhead) {
    FailTooLong();
  }
}
void OmmXmlParser::StartElement(const char* name) {
  if (field_) FailOmmDocument(sink_, BadOmmField(set_.place, *field_));
  OmmXmlName kind = names_.Of(name);
  if (depth_ == 0 && !kind.is_root) Fail("XML root not <ndm> or <omm>");
  if (++depth_ > kDeepestNesting) Fail("XML nested too deep");
  // A name is the one token whose end no read may see: it is held whole.
  if (kind.too_long) FailTooLong();
  text_run_ = 0;
  if (set_depth_ == kNone) {
    if (kind.is_omm) BeginSet();
  } else if (kind.field) {
    BeginField(*kind.field);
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

// The input ended before the token the parser failed in when the parser
// stands at its end with an error that says so (inside an element, a tag,
// a CDATA section, after a bare '<' or '&', before any element), when the
// document's type declaration runs to within a few bytes of the end, or
// when what ends the input opens with "<!" but is too short to tell a
// comment, a CDATA section or a declaration apart.
OmmXmlParser::Error OmmXmlParser::ErrorHere(const xmlError& error) const {
  const xmlParserInput& at = *context_->input;
  xmlParserInputState state = context_->instate;
  bool after_root = state == XML_PARSER_EPILOG;
  std::ptrdiff_t left = at.end - at.cur;
  int code = error.code;
  bool says_cut = (code == XML_ERR_DOCUMENT_END && !after_root) || code == XML_ERR_DOCUMENT_EMPTY ||
                  code == XML_ERR_TAG_NOT_FINISHED || code == XML_ERR_GT_REQUIRED ||
                  code == XML_ERR_LTSLASH_REQUIRED || code == XML_ERR_CDATA_NOT_FINISHED ||
                  code == XML_ERR_NAME_REQUIRED;
  // A "<!" that opens nothing within an element is named at its '<'.
  bool bang = code == XML_ERR_NAME_REQUIRED && at.cur > at.base && at.cur[-1] == '<' && left > 0 &&
              at.cur[0] == '!';
  bool short_bang = bang && left < 8;
  // Within the declaration's internal subset: past its '[', whatever it parses.
  bool in_type_declaration = context_->inSubset == 1 && state != XML_PARSER_START &&
                             state != XML_PARSER_MISC && state != XML_PARSER_PROLOG && left < 9;
  bool cut_short = input_ended_ && ((says_cut && left == 0) || short_bang || in_type_declaration);
  int column = bang && depth_ > 0 ? error.int2 - 1 : error.int2;
  return Error{code, error.line, column, after_root, cut_short};
}

void OmmXmlParser::FailSyntax() {
  if (error_->cut_short) Fail("XML document cut short");
  auto line = lines_before_ + static_cast<std::uint64_t>(error_->line);
  FailOmmDocument(sink_, OmmLineAndColumn(line, static_cast<std::uint64_t>(error_->column)) +
                             std::string(XmlErrorWords(error_->code, error_->after_root)));
}

}  // namespace

void ReadOmmXml(text::TextReader& input, OmmSetSink& sink) { OmmXmlParser(input, sink).Parse(); }

}  // namespace solvarra::readers
