// solvarra-fetch: one HTTP GET through libcurl, for solvarra. It runs as a
// process of its own so that the program itself links no shared library and
// starts as fast as before, and so that the TLS and HTTP code never shares
// memory with the run that writes the user's file.
//
//   solvarra-fetch URL ETAG LAST_MODIFIED MAX_BYTES STALL_SECONDS
//
// The body goes to standard output as it arrives; standard error carries one
// line per fact for the program (fetch_process.cpp reads them):
//   progress RECEIVED TOTAL      TOTAL -1 while the length is not known
//   status CODE                  the final answer's HTTP status
//   etag VALUE, last-modified VALUE, location VALUE
//   failure KIND TEXT            KIND as fetch_process.cpp names them
// Redirects are not followed: the program decides which ones to take.
// Certificate checks stay on, against the system's CA store; the usual proxy
// variables (https_proxy, no_proxy ...) are honoured, as libcurl does.
// SOLVARRA_TEST_CA_FILE, which only the tests set, names the CA file instead.
#include <curl/curl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Transfer {
  std::uint64_t byte_limit = 0;
  std::uint64_t written = 0;
  bool too_large = false;
  bool output_failed = false;
  std::string etag, last_modified, location;
  curl_off_t last_shown = -1;
  std::chrono::steady_clock::time_point shown_at;
};

void Say(const std::string& line) {
  std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = ::write(STDOUT_FILENO, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

std::size_t OnBody(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.written += size;
  if (transfer.written > transfer.byte_limit) {
    transfer.too_large = true;
    return 0;
  }
  if (!WriteAll(data, size)) {
    transfer.output_failed = true;
    return 0;
  }
  return size;
}

// A header's value after "name:", without blanks and the line's end; empty
// when the line is another header.
bool HeaderValue(const std::string& line, const char* name, std::string& value) {
  std::size_t length = std::strlen(name);
  if (line.size() <= length || strncasecmp(line.c_str(), name, length) != 0) return false;
  std::size_t start = line.find_first_not_of(" \t", length);
  std::size_t end = line.find_last_not_of(" \t\r\n");
  value = start == std::string::npos || end < start ? "" : line.substr(start, end - start + 1);
  return true;
}

std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string line(data, size);
  // Each answer (an interim 100 among them) starts with its status line.
  if (line.rfind("HTTP/", 0) == 0) transfer.etag = transfer.last_modified = transfer.location = "";
  HeaderValue(line, "etag:", transfer.etag) ||
      HeaderValue(line, "last-modified:", transfer.last_modified) ||
      HeaderValue(line, "location:", transfer.location);
  return size;
}

// Says how far the body has come, at most ten times a second.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto clock = std::chrono::steady_clock::now();
  if (now == transfer.last_shown || clock - transfer.shown_at < std::chrono::milliseconds(100))
    return 0;
  transfer.last_shown = now;
  transfer.shown_at = clock;
  Say("progress " + std::to_string(now) + " " + std::to_string(total > 0 ? total : -1));
  return 0;
}

const char* FailureKind(CURLcode code, const Transfer& transfer) {
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) return "too-large";
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "name-not-resolved";
    case CURLE_COULDNT_CONNECT:
      return "connection-refused";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "untrusted-certificate";
    case CURLE_SSL_CONNECT_ERROR:
      return "secure-connection";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return "cut-short";
    case CURLE_OPERATION_TIMEDOUT:
      return "stalled";
    default:
      return "other";
  }
}

void SetUp(CURL* curl, char** argv, Transfer& transfer, curl_slist*& headers) {
  curl_easy_setopt(curl, CURLOPT_URL, argv[1]);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "solvarra/" SOLVARRA_VERSION);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (argv[2][0] != '\0')
    headers = curl_slist_append(headers, (std::string("If-None-Match: ") + argv[2]).c_str());
  if (argv[3][0] != '\0')
    headers = curl_slist_append(headers, (std::string("If-Modified-Since: ") + argv[3]).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  transfer.byte_limit = std::strtoull(argv[4], nullptr, 10);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.byte_limit));
  long stall = std::strtol(argv[5], nullptr, 10);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, stall);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall);
  if (const char* ca_file = std::getenv("SOLVARRA_TEST_CA_FILE")) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// A value on a line of its own.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // A signal that ends the program at once (SIGQUIT, SIGKILL) leaves no one
  // to stop this download, which would go on stalling for up to a minute
  // with the connection open: it ends with its parent.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 6) {
    Say("failure other usage: solvarra-fetch URL ETAG LAST_MODIFIED MAX_BYTES STALL_SECONDS");
    return 2;
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  CURL* curl = curl_easy_init();
  if (!curl) return 1;
  Transfer transfer;
  curl_slist* headers = nullptr;
  SetUp(curl, argv, transfer, headers);
  CURLcode code = curl_easy_perform(curl);
  // The last count, which the pacing may have held back.
  curl_off_t received = 0, total = -1;
  curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  if (received != transfer.last_shown)
    Say("progress " + std::to_string(received) + " " + std::to_string(total > 0 ? total : -1));
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 0) Say("status " + std::to_string(status));
  if (!transfer.etag.empty()) Say("etag " + OneLine(transfer.etag));
  if (!transfer.last_modified.empty()) Say("last-modified " + OneLine(transfer.last_modified));
  if (!transfer.location.empty()) Say("location " + OneLine(transfer.location));
  if (code != CURLE_OK) {
    Say(std::string("failure ") + FailureKind(code, transfer) + " " + curl_easy_strerror(code));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  return code == CURLE_OK ? 0 : 1;
}
