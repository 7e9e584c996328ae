// Work that a test has the test program do as a child process of its own,
// for what a test cannot do to itself (end without a word): the child is
// this program started with SOLVARRA_CHILD_ACTION naming a registered action,
// which main runs instead of the tests.
#pragma once

#include <map>
#include <string>

namespace solvarra::testing {

inline constexpr char kChildActionVariable[] = "SOLVARRA_CHILD_ACTION";

using ChildAction = void (*)();

inline std::map<std::string, ChildAction>& ChildActions() {
  static std::map<std::string, ChildAction> actions;
  return actions;
}

// Registers an action at static initialisation.
struct ChildActionRegistration {
  ChildActionRegistration(const std::string& name, ChildAction action) {
    ChildActions()[name] = action;
  }
};

}  // namespace solvarra::testing
