// A sink that keeps what an OMM reader hands it, for the readers' tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "readers/omm/omm_set.h"

namespace solvarra::readers {

struct BadOmmData {
  std::string what;
};

class RecordingSink final : public OmmSetSink {
 public:
  // Each message as its place and its given fields by name.
  struct Message {
    std::string place;
    std::map<std::string, std::string> fields;
  };

  bool TakeSet(const OmmSet& set) override {
    Message message{set.place.Text(), {}};
    for (std::size_t index = 0; index < kOmmFieldCount; ++index) {
      if (set.given.test(index))
        message.fields[std::string(kOmmFieldNames[index])] =
            std::string(set.Value(static_cast<OmmField>(index)));
    }
    messages.push_back(message);
    return messages.size() < take_at_most;
  }
  [[noreturn]] void FailBadData(std::string_view what) override {
    throw BadOmmData{std::string(what)};
  }

  std::vector<Message> messages;
  std::size_t take_at_most = SIZE_MAX;
};

// Reads `bytes` with `reader`: the messages, or "bad: WHAT" as the only entry.
inline std::vector<RecordingSink::Message> ReadAll(OmmReader reader, std::string bytes,
                                                   std::string* bad = nullptr) {
  auto input = text::TextReader::FromBytes(std::move(bytes));
  RecordingSink sink;
  try {
    reader(*input, sink);
  } catch (const BadOmmData& failure) {
    if (bad) *bad = failure.what;
  }
  return sink.messages;
}

}  // namespace solvarra::readers
