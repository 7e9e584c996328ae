/*
 * Gives the fuzz runs a directory of their own, filled with the example files on construction and
 * deleted on destruction. The other methods take plain names and resolve them inside it. Reads and
 * writes that fail throw, so that a broken disk is not mistaken for an empty file.
 */
#include "fuzz/fuzz_workspace.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace solvarra::fuzz {

namespace {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string MakeDirectory() {
  for (const char* parent : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(parent) + "/solvarra-fuzz-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a null character.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (::mkdtemp(path.data()) != nullptr) return path.data();
  }
  throw std::runtime_error("cannot make a directory for the fuzz runs");
}

}  // namespace

Workspace::Workspace() : directory_(MakeDirectory()) {
  for (const char* name : {"nasa.txt", "KEPC.DAT", "qthc.dat"}) {
    WriteFile(name, ReadWholeFile(std::string(SOLVARRA_EXAMPLES) + "/" + name));
  }
}

Workspace::~Workspace() {
  std::error_code ignored;
  // The overload with an error code keeps the destructor from throwing.
  std::filesystem::remove_all(directory_, ignored);
}

std::string Workspace::Path(std::string_view name) const {
  return directory_ + "/" + std::string(name);
}

void Workspace::WriteFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings a write error to light, which the stream's destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + Path(name));
}

// The result is ignored because the file may not exist yet, as before the first run.
void Workspace::RemoveFile(std::string_view name) const { ::unlink(Path(name).c_str()); }

std::string Workspace::ReadFile(std::string_view name) const { return ReadWholeFile(Path(name)); }

}  // namespace solvarra::fuzz
