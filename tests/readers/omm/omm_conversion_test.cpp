#include "readers/omm/omm_conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "end/run_end.h"
#include "support/recording_display.h"

namespace solvarra::readers {
namespace {

class RecordingLines final : public text::LineSink {
 public:
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Everything a conversion of some messages made: the record lines, what it
// showed, what each TakeSet answered and how the run ended.
struct Outcome {
  std::vector<std::string> lines;
  std::vector<std::string> calls;
  std::vector<bool> answers;
  std::optional<std::string> failure;
  int free_slots = 0;
  int sets_found = 0;
  double latest_epoch_year = 0;
  std::vector<std::string> written_epochs;
};

void ExpectSame(const Outcome& direct, const Outcome& two_line) {
  EXPECT_EQ(direct.lines, two_line.lines);
  EXPECT_EQ(direct.calls, two_line.calls);
  EXPECT_EQ(direct.answers, two_line.answers);
  EXPECT_EQ(direct.failure, two_line.failure);
  EXPECT_EQ(direct.free_slots, two_line.free_slots);
  EXPECT_EQ(direct.sets_found, two_line.sets_found);
  EXPECT_EQ(direct.latest_epoch_year, two_line.latest_epoch_year);
  EXPECT_EQ(direct.written_epochs, two_line.written_epochs);
}

// The old slots are named SATn and keyed 1000n (n = 1 to 14).
keplerian::SlotTable OldSlots() {
  keplerian::SlotLines lines;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    lines[index][0] = std::string_view("SAT" + std::to_string(index + 1));
    lines[index][1] = std::string_view(std::to_string(10001 + index) + "U");
    lines[index][10] = std::string_view("OLD " + std::to_string(index + 1));
  }
  return keplerian::SlotTable(lines);
}

struct Session {
  keplerian::RunMode mode;
  double qth_year;
  unsigned answer_seed;
  std::vector<OmmSet> messages;
};

template <typename Sink>
Outcome Convert(const Session& session) {
  keplerian::SlotTable slots = OldSlots();
  RecordingLines output;
  // A reload's answers come from a generator of their own, the same for
  // both conversions.
  testing::RecordingDisplay display;
  std::minstd_rand answers(session.answer_seed);
  display.answer_each = [&answers] { return answers() % 5 < 2; };
  int free_slots = 14;
  Conversion conversion{slots, output, display, free_slots, session.qth_year, session.mode};
  conversion.qth_file_name = "qthc.dat";
  Outcome outcome;
  Sink sink(conversion);
  try {
    for (const OmmSet& message : session.messages) {
      outcome.answers.push_back(sink.TakeSet(message));
      if (!outcome.answers.back()) break;
    }
  } catch (const end::RunEnd& end) {
    outcome.failure = end.reason;
  }
  outcome.lines = output.lines;
  outcome.calls = display.calls;
  outcome.free_slots = free_slots;
  outcome.sets_found = conversion.sets_found;
  outcome.latest_epoch_year = conversion.latest_epoch_year;
  for (const epoch::SlotEpoch& written : conversion.written_epochs) {
    outcome.written_epochs.push_back(written.name + " " + std::to_string(written.moment));
  }
  return outcome;
}

// Random messages: mostly values a publisher writes, and now and then one
// that is missing, malformed, out of its field's range or on its edge.
class MessageMaker {
 public:
  explicit MessageMaker(unsigned seed) : random_(seed) {}

  OmmSet Message(std::size_t row) {
    OmmSet set;
    set.place = Chance(500) ? text::TextPlace{} : text::TextPlace::OfLine(row);
    Give(set, OmmField::kObjectName, Name());
    Give(set, OmmField::kObjectId, "2026-001A");
    Give(set, OmmField::kEpoch, Epoch());
    Give(set, OmmField::kMeanMotion, Decimal(2, 11, "100", "99.999999995"));
    Give(set, OmmField::kEccentricity, Decimal(0, 9, "1.0", "0.99999995"));
    for (OmmField angle : {OmmField::kInclination, OmmField::kRaOfAscNode,
                           OmmField::kArgOfPericenter, OmmField::kMeanAnomaly}) {
      Give(set, angle, Decimal(3, 6, "1000", "999.99995"));
    }
    Give(set, OmmField::kClassificationType,
         Chance(5) ? Pick({"", "UU", " "}) : Pick({"U", "U", "S", " C\t"}));
    Give(set, OmmField::kNoradCatId, CatalogNumber());
    Give(set, OmmField::kRevAtEpoch, Chance(100) ? "5.6636E4" : Decimal(5, 0, "100000", "99999.5"));
    Give(set, OmmField::kMeanMotionDot, Decimal(0, 10, "1", "-0.999999995"));
    if (Chance(300)) Give(set, OmmField::kBstar, ".9508E-4");
    return set;
  }

 private:
  bool Chance(int in_1000) { return static_cast<int>(random_() % 1000) < in_1000; }
  int Between(int low, int high) {
    return low + static_cast<int>(random_() % static_cast<unsigned>(high - low + 1));
  }
  template <typename Choice>
  Choice Pick(std::initializer_list<Choice> choices) {
    return *(choices.begin() + Between(0, static_cast<int>(choices.size()) - 1));
  }
  std::string Digits(int count) {
    std::string digits;
    for (int index = 0; index < count; ++index) digits += static_cast<char>('0' + Between(0, 9));
    return digits;
  }
  // A field is left out of one message in three thousand.
  void Give(OmmSet& set, OmmField field, const std::string& value) {
    if (random_() % 3000 != 0) set.Set(field, value);
  }

  std::string Name() {
    if (Chance(30)) return "";
    if (Chance(30)) return std::string(90, 'N');
    std::string name = Pick({"ISS (ZARYA)", "2015-049A", " X", "1 ROCKET", "NOAA 19  ", "A"});
    if (Chance(50)) name += Pick({"\r\n", "\x01", "\x7f", "\t"}) + Digits(2);
    return name;
  }

  // Mostly the old slots' numbers in their many forms, so that sets are
  // taken; the rest anywhere up to past Z9999, and a few that are no number.
  std::string CatalogNumber() {
    if (Chance(4)) return Pick({"", "-5", "A0001", "25544.0", "1 2", "+7"});
    std::string number = Chance(400)   ? std::to_string(Between(10001, 10014))
                         : Chance(100) ? std::to_string(Between(339990, 340010))
                                       : std::to_string(Between(0, 400000));
    if (Chance(100)) number = std::string(static_cast<std::size_t>(Between(1, 3)), '0') + number;
    if (Chance(50)) number = " " + number + "\t";
    return number;
  }

  std::string Epoch() {
    if (Chance(3)) return Pick({"2026-02-30T00:00:00", "26133.42450843", "2026-05-13"});
    std::string text =
        std::to_string(Chance(3) ? Pick({1955, 1956, 2057, 2058}) : Between(1957, 2056)) + "-" +
        Two(Between(1, 12)) + "-" + Two(Between(1, 28)) + (Chance(100) ? " " : "T") +
        Two(Between(0, 23)) + ":" + Two(Between(0, 59)) + ":" + Two(Between(0, 59));
    if (Chance(800)) text += "." + Digits(Between(1, 9));
    if (Chance(20)) text = "2026-12-31T23:59:59.99999" + Digits(2);  // rounds into a new year
    if (Chance(100)) text += "Z";
    return text;
  }
  static std::string Two(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

  // A decimal of up to `whole` digits before the point and `decimals` after
  // it, as publishers write one, now and then negative, in exponent form,
  // just past its field or just inside, or no number at all.
  std::string Decimal(int whole, int decimals, const char* too_large, const char* edge) {
    if (Chance(1)) return Pick({"", "abc", "1,5", "--1", "."});
    if (Chance(1)) return too_large;
    if (Chance(3)) return edge;
    std::string text = Chance(5) ? "-" : "";
    std::string before = Digits(Between(0, whole));
    text += before.empty() && Chance(500) ? "0" : before;
    int after = Between(0, decimals + 2);
    if (after > 0 || before.empty()) text += "." + Digits(after > 0 ? after : 1);
    if (Chance(50)) text += Pick({"E-6", "e-1", "E1", "E+0", "E-10"});
    return text;
  }

  std::mt19937 random_;
};

Session RandomSession(unsigned seed) {
  MessageMaker maker(seed);
  std::mt19937 random(seed);
  Session session{
      random() % 2 ? keplerian::RunMode::kUpdate : keplerian::RunMode::kReload,
      static_cast<double>(std::vector<int>{0, 0, 0, 0, 0, 0, 0, 20, 26, 60}[random() % 10]),
      static_cast<unsigned>(random()),
      {}};
  std::size_t count = 1 + random() % 60;
  for (std::size_t row = 2; row < count + 2; ++row) session.messages.push_back(maker.Message(row));
  return session;
}

TEST(OmmConversionTest, TheRecordsAreThoseOfTheTwoLineSetsOnRandomMessages) {
  int records = 0, failures = 0, full = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    Session session = RandomSession(seed);
    Outcome direct = Convert<OmmConversion>(session);
    Outcome two_line = Convert<plain::OmmConversion>(session);
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectSame(direct, two_line);
    if (::testing::Test::HasFailure()) return;
    records += 14 - direct.free_slots;
    failures += direct.failure.has_value();
    full += direct.free_slots == 0;
  }
  // The messages reach every way a record is written or refused.
  EXPECT_GT(records, 5000);
  EXPECT_GT(failures, 300);
  EXPECT_GT(full, 20);
}

}  // namespace
}  // namespace solvarra::readers
