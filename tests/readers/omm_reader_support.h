// What the OMM readers' tests share: a sink that records the messages it is
// handed, a source that counts the bytes it gives, and a run of a reader
// over bytes that returns what the sink saw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/omm_set.h"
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
    if (set.given.test(index)) fields[std::string(kOmmFieldNames[index])] = set.values[index];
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
    places.push_back(set.place);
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

// A pipe-like source of the given bytes that counts those it has given, a
// few KiB a read.
class CountingSource final : public text::ByteSource {
 public:
  explicit CountingSource(std::string bytes) : bytes_(std::move(bytes)) {}
  text::ReadResult Read(char* buffer, std::size_t count) override {
    std::size_t n = std::min({count, kPerRead, bytes_.size() - given_});
    bytes_.copy(buffer, n, given_);
    given_ += n;
    return {n, 0, false};
  }
  bool MayWait() const override { return true; }
  bool BytesWaiting() const override { return true; }
  void LockForReading(text::WaitObserver*) override {}
  std::optional<text::FileIdentity> Identity() const override { return std::nullopt; }
  void Close() noexcept override {}
  std::size_t given() const { return given_; }

 private:
  static constexpr std::size_t kPerRead = 4096;
  std::string bytes_;
  std::size_t given_ = 0;
};

// Reads a document of many messages through a counting source and gives,
// over all messages, the most bytes the source had given beyond the end of
// the message being taken. `message_ends` are the offsets just past each.
inline std::size_t MostBytesReadAhead(OmmReader reader, std::string bytes,
                                      const std::vector<std::size_t>& message_ends) {
  auto owned = std::make_unique<CountingSource>(std::move(bytes));
  CountingSource& source = *owned;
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

}  // namespace solvarra::readers::testing
