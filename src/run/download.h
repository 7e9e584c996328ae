// What the run asks of the system to read an element-set file from the web:
// one HTTP request at a time (the Downloader), and the user's cache folder
// that keeps each address's last download (the CacheFolder). The platform
// implements both; what to ask for, when, and what an answer means is the
// run's (url_input.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "end/io_error.h"
#include "run/file_system.h"
#include "text/wait_observer.h"

namespace solvarra::run {

// One GET, its redirects not followed.
struct DownloadRequest {
  std::string url;
  // The validators of the copy kept, sent as If-None-Match and
  // If-Modified-Since; empty ones are not sent.
  std::string etag;
  std::string last_modified;
  // A body longer than this is refused, and so is one announced so.
  std::uint64_t byte_limit = 0;
};

// Why a request got no answer to read.
enum class DownloadFailure {
  kNone,
  kNameNotResolved,       // the host's name (or the proxy's) does not resolve
  kConnectionRefused,     // nobody answers at the address
  kUntrustedCertificate,  // the server's certificate is not one the system trusts
  kSecureConnection,      // the TLS handshake failed otherwise
  kCutShort,              // fewer bytes than announced, or the connection dropped
  kStalled,               // no byte for the stall limit
  kTooLarge,              // over the request's byte limit
  kOther,                 // anything else; the detail says what
};

struct DownloadResult {
  DownloadFailure failure = DownloadFailure::kNone;
  std::string detail;  // the library's words for a failure
  int status = 0;      // the HTTP status, 0 without an answer
  std::string etag;
  std::string last_modified;
  std::string location;  // of a redirect
  std::string body;      // whole, for a status of 200
};

// Hears how far a download has come, between its waits. Its calls may throw
// the run's end (a break or signal): the download then stops, nothing kept.
class DownloadObserver : public text::WaitObserver {
 public:
  // `total` when the answer announced its length.
  virtual void ShowDownloadProgress(std::uint64_t received, std::optional<std::uint64_t> total) = 0;
};

class Downloader {
 public:
  virtual ~Downloader() = default;
  // Asks once; a failure comes back in the result, a break or signal
  // thrown through `observer`.
  virtual DownloadResult Fetch(const DownloadRequest& request, DownloadObserver& observer) = 0;
  // How long a download may go without a byte before it fails as stalled.
  virtual int StallSeconds() const = 0;
};

// Held while one run asks the source for an address, so that a second run
// for it waits and then reads the first one's copy.
class CacheLock {
 public:
  virtual ~CacheLock() = default;
};

// The user's cache folder, the user's own; every name in it is the
// program's own (letters, digits, a dot), never a path.
class CacheFolder {
 public:
  virtual ~CacheFolder() = default;
  // Where it is, for the reason lines.
  virtual std::string Location() const = 0;
  // Makes the folder where it is missing, readable by the user alone; why
  // it cannot be used, or nothing.
  virtual std::optional<end::IoError> Prepare() = 0;
  // Takes the lock named `name`, waiting while another run holds it;
  // `observer` hears of the wait. Null with `error` set when it fails.
  virtual std::unique_ptr<CacheLock> Lock(const std::string& name, text::WaitObserver* observer,
                                          end::IoError& error) = 0;
  // The whole file, or nothing when it is not there or does not read.
  virtual std::optional<std::string> Read(const std::string& name) = 0;
  // How long ago the file was last modified, in seconds (negative when its
  // time lies ahead); nothing when it is not there.
  virtual std::optional<std::int64_t> SecondsSinceModified(const std::string& name) = 0;
  // The file's length in bytes; nothing when it is not there.
  virtual std::optional<std::uint64_t> SizeOf(const std::string& name) = 0;
  // Gives the file the present time as its modification time.
  virtual std::optional<end::IoError> MarkModifiedNow(const std::string& name) = 0;
  // Puts `bytes` under `name` whole: written and stored under a temporary
  // name first, then renamed over it, so that no reader ever finds a part.
  virtual std::optional<end::IoError> Keep(const std::string& name, std::string_view bytes) = 0;
  // Opens the file for reading, as a file of the file system: the copy that
  // the run then reads as its input. Through the folder itself, so that a
  // folder whose name the program's own names cannot spell still opens.
  virtual OpenedFile OpenForReading(const std::string& name) = 0;
};

// The two together, as main hands them to the run.
struct Downloads {
  Downloader& downloader;
  CacheFolder& cache;
};

}  // namespace solvarra::run
