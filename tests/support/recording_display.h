// A display that records what the conversion shows, one entry per call, for
// the tests of the steps that report through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/display.h"

namespace solvarra::testing {

class RecordingDisplay final : public report::Display {
 public:
  void ListOldSatellite(std::string_view name) override { Log("old", name); }
  bool AskToInclude(std::string_view name) override {
    Log("ask", name);
    return answer_each ? answer_each() : answer;
  }
  void ListInputSatellite(const text::ShortString& name) override { Log("input", name); }
  void ShowNotOffered(std::string_view line) override { Log("not offered", line); }
  void HighlightSlot(int slot, std::string_view name) override {
    Log("slot " + std::to_string(slot), name);
  }
  void ListUpdatedSatellite(std::string_view name) override { Log("updated", name); }
  void ListCarriedSatellite(std::string_view name) override { Log("carried", name); }
  void ShowFreeSlots(int count) override { Log("free", std::to_string(count)); }
  void ShowInvalidData(std::string_view line) override { Log("invalid", line); }
  void ShowDataError(std::string_view line) override { Log("error", line); }

  std::vector<std::string> calls;
  bool answer = false;                // to every question
  std::function<bool()> answer_each;  // when set, to each question instead

 private:
  void Log(const std::string& what, std::string_view text) {
    calls.push_back(what + ": " + std::string(text));
  }
};

}  // namespace solvarra::testing
