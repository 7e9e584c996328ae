// The entries that the fuzz targets and the corpus replay test share. Each
// takes one input of any bytes and returns the empty text when the program
// dealt with it soundly, else what went wrong. A crash, a hang or a sanitizer
// report shows itself; an exception other than end::RunEnd escapes.
#pragma once

#include <string>
#include <string_view>

#include "fuzz/fuzz_workspace.h"

namespace solvarra::fuzz {

using Entry = std::string (*)(const Workspace& workspace, std::string_view bytes);

// A whole run over the input as the element file, with the example old
// Keplerian file. The input's first byte picks reload (bit 0 set) or update
// and the QTH year (bits 1-2: 20, 0, 93 or 99); its next two bytes answer the
// reload questions, bit i (low byte first) answering question i, Y for a set
// bit, repeated three times. The element file is the rest.
std::string RunNasaReader(const Workspace& workspace, std::string_view bytes);
std::string RunAmsatReader(const Workspace& workspace, std::string_view bytes);

// An update run over the example NASA file with the input as the old
// Keplerian file.
std::string RunOldFileLoad(const Workspace& workspace, std::string_view bytes);

// An update run over the example NASA and old files with the input as the
// QTH file.
std::string RunQthYear(const Workspace& workspace, std::string_view bytes);

// ParseReal of the input after its first byte, then FormatFixed of the value
// with the width (high four bits times 2) and decimals (low four bits) of the
// first byte; when the text holds at least 8 bytes, its first 8 read as a
// double are formatted too. Checks that the parse result is consistent and
// that the fixed text has the width and the decimals asked and stands for the
// value.
std::string CheckNumberConversions(const Workspace& workspace, std::string_view bytes);

}  // namespace solvarra::fuzz
