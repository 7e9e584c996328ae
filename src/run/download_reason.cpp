/*
 * Puts the outcome of a download into words and works out where a redirect leads.
 * DownloadFailureDetail draws on StatusMeaning when an answer came back and on FailureMeaning when
 * the request itself failed. ResolveLocation is independent of both and works on the text of the
 * two addresses alone.
 */
#include "run/download_reason.h"

namespace solvarra::run {

namespace {

// What an HTTP status other than 200, 304 and a redirect means, and what to
// do about it.
std::string StatusMeaning(int status) {
  if (status == 403 || status == 429) {
    return "the source refuses addresses that download too often; wait at least two hours "
           "before asking again";
  }
  if (status == 404) return "the group or query does not exist; check the address";
  if (status >= 500 && status <= 599) return "the source failed; try again later";
  if (status >= 300 && status <= 399) return "a redirect that names no address; check the address";
  // Takes whatever the tests above leave, such as 204 or 400.
  return "the source sent no element sets; check the address";
}

std::string FailureMeaning(DownloadFailure failure, int stall_seconds) {
  switch (failure) {
    case DownloadFailure::kNameNotResolved:
      return "the host's name does not resolve; check the address and the network";
    case DownloadFailure::kConnectionRefused:
      return "the connection was refused; check the address and the network";
    case DownloadFailure::kUntrustedCertificate:
      return "the server's certificate is not trusted by this system; nothing was read from it";
    case DownloadFailure::kSecureConnection:
      return "no secure connection could be made; check the address and the system's clock";
    case DownloadFailure::kCutShort:
      return "the download was cut short; nothing kept, try again later";
    case DownloadFailure::kStalled:
      return "no data came for " + std::to_string(stall_seconds) + " seconds; try again later";
    case DownloadFailure::kTooLarge:
      return "the answer is over 256 MiB, which no element-set file is; check the address";
    default:
      return "the download failed; check the address and the network";
  }
}

}  // namespace

std::string DownloadFailureDetail(const DownloadResult& result, int stall_seconds) {
  if (result.failure == DownloadFailure::kNone) {
    return "HTTP " + std::to_string(result.status) + ", " + StatusMeaning(result.status);
  }
  std::string detail;
  // A failure can follow a status: a transfer that breaks off after a 200 reads "HTTP 200, the
  // download was cut short; ...". With 0 there was no answer to number.
  if (result.status != 0) detail += "HTTP " + std::to_string(result.status) + ", ";
  detail += FailureMeaning(result.failure, stall_seconds);
  if (result.failure == DownloadFailure::kOther && !result.detail.empty())
    detail += " (" + result.detail + ")";
  return detail;
}

std::string ResolveLocation(std::string_view base, std::string_view location) {
  if (location.find("://") != std::string_view::npos) return std::string(location);
  // `base` has to contain "://", since the search for the end of the host starts just behind it.
  std::size_t scheme_end = base.find("://");
  std::size_t authority_end = base.find_first_of("/?#", scheme_end + 3);
  std::string_view origin = base.substr(0, authority_end);
  // "//host/path" keeps the scheme only.
  if (location.substr(0, 2) == "//")
    return std::string(base.substr(0, scheme_end + 1)) + std::string(location);
  // Tested after "//", which begins with a slash too but names another host.
  if (!location.empty() && location[0] == '/') return std::string(origin) + std::string(location);
  std::string_view path =
      authority_end == std::string_view::npos ? std::string_view("/") : base.substr(authority_end);
  // The query goes before the last slash is sought, or a slash inside it would pass for a folder:
  // "/a?f=x/y" has the folder "/".
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path[0] != '/') path = "/";
  return std::string(origin) + std::string(path.substr(0, path.rfind('/') + 1)) +
         std::string(location);
}

}  // namespace solvarra::run
