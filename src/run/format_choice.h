// How a run learns its input's format: asked at the format question, found
// from the input's first element set, or named by an option.
#pragma once

#include <variant>

#include "readers/input_format.h"

namespace solvarra::run {

struct AskFormat {
  friend bool operator==(AskFormat, AskFormat) = default;
};
struct FindFormat {
  friend bool operator==(FindFormat, FindFormat) = default;
};

// Asked (no option), found (-f auto, or -u alone), or named (-f nasa|amsat).
using FormatChoice = std::variant<AskFormat, FindFormat, readers::InputFormat>;

}  // namespace solvarra::run
