// What the JSON and XML readers' tests share: a sink that records the
// messages it is handed and can act at each, a run of a reader over bytes
// that returns what the sink saw, and the measure of how far a reader reads
// ahead of the message it hands on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/omm/omm_set.h"
#include "support/trickle_source.h"
#include "text/text_file.h"

namespace solvarra::readers::testing {

// What FailBadData throws here, carrying its text.
struct BadOmmData {
  std::string what;
};

// A message as the test compares it: the fields given, by name.
using Fields = std::map<std::string, std::string>;

inline Fields FieldsOf(const OmmSet& set) {
  Fields fields;
  for (std::size_t index = 0; index < kOmmFieldCount; ++index) {
    auto field = static_cast<OmmField>(index);
    if (set.Has(field)) fields[std::string(kOmmFieldNames[index])] = set.Value(field);
  }
  return fields;
}

// Keeps every message handed to it and takes `limit` of them; `on_take`,
// when set, runs at each.
class RecordingOmmSink final : public OmmSetSink {
 public:
  explicit RecordingOmmSink(std::size_t limit = SIZE_MAX) : limit_(limit) {}
  bool TakeSet(const OmmSet& set) override {
    if (on_take) on_take(set);
    sets.push_back(FieldsOf(set));
    places.push_back(set.place.Text());
    return sets.size() < limit_;
  }
  [[noreturn]] void FailBadData(std::string_view what) override {
    throw BadOmmData{std::string(what)};
  }

  std::vector<Fields> sets;
  std::vector<std::string> places;
  std::function<void(const OmmSet&)> on_take;

 private:
  std::size_t limit_;
};

// What a reader made of some bytes: the messages and, when it failed, why.
struct ReadOutcome {
  std::vector<Fields> sets;
  std::vector<std::string> places;
  std::optional<std::string> failure;
};

inline ReadOutcome ReadWith(OmmReader reader, std::string bytes, std::size_t limit = SIZE_MAX) {
  auto input = text::TextReader::FromBytes(std::move(bytes));
  RecordingOmmSink sink(limit);
  ReadOutcome result;
  try {
    reader(*input, sink);
  } catch (const BadOmmData& failure) {
    result.failure = failure.what;
  }
  result.sets = sink.sets;
  result.places = sink.places;
  return result;
}

// Reads a document of many messages from a pipe-like source, a few KiB a
// read, and gives, over all messages, the most bytes the source had given
// beyond the end of the message being taken. `message_ends` are the offsets
// just past each.
inline std::size_t MostBytesReadAhead(OmmReader reader, std::string bytes,
                                      const std::vector<std::size_t>& message_ends) {
  auto owned = std::make_unique<solvarra::testing::TrickleSource>(std::move(bytes), 4096);
  solvarra::testing::TrickleSource& source = *owned;
  text::TextReader input(std::move(owned), "pipe");
  RecordingOmmSink sink;
  std::size_t taken = 0;
  std::size_t most = 0;
  sink.on_take = [&](const OmmSet&) {
    std::size_t end = message_ends.at(taken++);
    most = std::max(most, source.given() > end ? source.given() - end : 0);
  };
  reader(input, sink);
  return taken == message_ends.size() ? most : SIZE_MAX;
}

// What a reader made of bytes that reached it as from a pipe, a few KiB a
// read: its failure, if any, and how many bytes it had read by then.
struct BoundedRead {
  std::optional<std::string> failure;
  std::size_t bytes_given = 0;
};

inline BoundedRead ReadAsItStreams(OmmReader reader, std::string bytes) {
  auto owned = std::make_unique<solvarra::testing::TrickleSource>(std::move(bytes), 4096);
  solvarra::testing::TrickleSource& source = *owned;
  text::TextReader input(std::move(owned), "pipe");
  RecordingOmmSink sink;
  BoundedRead result;
  try {
    reader(input, sink);
  } catch (const BadOmmData& failure) {
    result.failure = failure.what;
  }
  result.bytes_given = source.given();
  return result;
}

}  // namespace solvarra::readers::testing
