#include "readers/amsat_reader.h"

namespace solvarra::readers {

void ConvertAmsatElements(run::RunState&) {}

}  // namespace solvarra::readers
