/*
 * Fetches one address over HTTP or HTTPS with WinHTTP's blocking calls on a worker thread, while
 * the calling thread polls for progress and can break the transfer off. Fetch starts the worker;
 * Run opens session, connection and request in turn, Exchange_ sends the request and reads the
 * headers, and ReadBody collects the bytes. The two threads meet in one Exchange: its mutex guards
 * the end mark and the request handle, and its atomics carry the byte counts. The result belongs
 * to the worker until the join, so it is read only after that.
 */
#include "platform/windows/winhttp_downloader.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "end/program_version.h"
#include "platform/windows/names.h"

namespace solvarra::platform {

namespace {

using run::DownloadFailure;

// What the request's thread and the run share.
struct Exchange {
  // Guards `done`, `request` and `cancelled`; the two counters are atomic and are read without it.
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};  // 0 while the length is not known
  HINTERNET request = nullptr;          // closed by the run to cut the request short
  bool cancelled = false;
  DWORD secure_failure = 0;  // what WinHTTP found wrong with the server's certificate
};

// The flags of a secure failure that mean the certificate is not one to trust.
constexpr DWORD kUntrustedFlags =
    WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA | WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID |
    WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID | WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT |
    WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED | WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED;

// WinHTTP fails a refused certificate as a secure failure and tells why
// only here.
void CALLBACK OnSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, void* information,
                              DWORD length) {
  // The flags arrive as one DWORD behind `information`, so a shorter block is not read.
  if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || !information || length < sizeof(DWORD))
    return;
  // The context is the Exchange's address, which Exchange_ sets on the request before it registers
  // this callback.
  reinterpret_cast<Exchange*>(context)->secure_failure = *static_cast<DWORD*>(information);
}

// Winsock's words, which WinHTTP passes on as they are under Wine.
constexpr DWORD kConnectionAborted = 10053;  // WSAECONNABORTED
constexpr DWORD kConnectionReset = 10054;    // WSAECONNRESET
constexpr DWORD kTimedOut = 10060;           // WSAETIMEDOUT
constexpr DWORD kRefused = 10061;            // WSAECONNREFUSED

DownloadFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return DownloadFailure::kNameNotResolved;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case kRefused:
      return DownloadFailure::kConnectionRefused;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return DownloadFailure::kUntrustedCertificate;
    // These say only that the secure connection failed; Exchange_ narrows the answer to an
    // untrusted certificate when the callback saw such a flag.
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return DownloadFailure::kSecureConnection;
    case ERROR_WINHTTP_TIMEOUT:
    case kTimedOut:
      return DownloadFailure::kStalled;
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case kConnectionAborted:
    case kConnectionReset:
      return DownloadFailure::kCutShort;
    default:
      return DownloadFailure::kOther;
  }
}

// The header's text, or an empty string when the header is absent or does not fit the buffer, so
// callers cannot tell these apart.
std::string QueryText(HINTERNET request, DWORD query) {
  wchar_t buffer[2048];
  DWORD size = sizeof buffer;
  if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, buffer, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // WinHTTP gives the size in bytes without the closing null: "1234" comes back as 8, which makes
  // 4 characters.
  return Cp437Text(std::wstring_view(buffer, size / sizeof(wchar_t)));
}

// The number is kept in words only for kOther, where the kind alone would lose it.
void Fail(run::DownloadResult& result, DWORD error) {
  result.failure = FailureOf(error);
  if (result.failure == DownloadFailure::kOther) {
    result.detail = "WinHTTP error " + std::to_string(error);
  }
}

// Opens the request for the address; null with the failure set in `result`.
HINTERNET OpenRequest(HINTERNET connect, const URL_COMPONENTS& parts, run::DownloadResult& result) {
  // The parts are pointers into the whole address and end by length, not by a null. For "/a?b=1"
  // the path is "/a" and the extra part "?b=1", joined again here.
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";
  DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  HINTERNET request = ::WinHttpOpenRequest(connect, L"GET", object.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (!request) Fail(result, ::GetLastError());
  return request;
}

// Makes the request conditional on what the caller already holds. A server that answers 304 sends
// no body, and Exchange_ then returns the status with an empty one.
void AddValidators(HINTERNET request, const run::DownloadRequest& asked) {
  std::wstring headers;
  if (!asked.etag.empty()) headers += L"If-None-Match: " + WideName(asked.etag) + L"\r\n";
  if (!asked.last_modified.empty())
    headers += L"If-Modified-Since: " + WideName(asked.last_modified) + L"\r\n";
  if (!headers.empty()) {
    ::WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<DWORD>(-1L),
                               WINHTTP_ADDREQ_FLAG_ADD);
  }
}

// Reads the body to its end, or to the failure; fewer bytes than announced
// is a body cut short.
void ReadBody(HINTERNET request, const run::DownloadRequest& asked, run::DownloadResult& result,
              Exchange& exchange) {
  std::string length = QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH);
  // Taken from text as 64 bits, since WinHTTP's plain number query gives only 32. A missing length
  // becomes 0, which counts as unknown from here on.
  std::uint64_t announced = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
  if (announced > asked.byte_limit) return (void)(result.failure = DownloadFailure::kTooLarge);
  // Stored before the first change of `received`, so that a poll that sees bytes also sees their
  // total.
  exchange.total = announced;
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!::WinHttpReadData(request, buffer, sizeof buffer, &count)) {
      return Fail(result, ::GetLastError());
    }
    // A successful read of no bytes is the end of the body.
    if (count == 0) break;
    result.body.append(buffer, count);
    exchange.received = result.body.size();
    // Checked again while reading, because a body may come without a length. With a limit of
    // 100000, two full reads make 131072 bytes and the download is refused.
    if (result.body.size() > asked.byte_limit) {
      result.failure = DownloadFailure::kTooLarge;
      return;
    }
  }
  // Only an announced length can show this: 900 bytes of 1000 are cut short, while without a
  // length the end is taken as it comes.
  if (announced != 0 && result.body.size() < announced) result.failure = DownloadFailure::kCutShort;
}

void Exchange_(HINTERNET request, const run::DownloadRequest& asked, run::DownloadResult& result,
               Exchange& exchange) {
  AddValidators(request, asked);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&exchange);
  ::WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  ::WinHttpSetStatusCallback(request, OnSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
  if (!::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0) ||
      !::WinHttpReceiveResponse(request, nullptr)) {
    // Taken at once, before another call can replace the thread's last error.
    DWORD error = ::GetLastError();
    Fail(result, error);
    if ((exchange.secure_failure & kUntrustedFlags) != 0)
      result.failure = DownloadFailure::kUntrustedCertificate;
    return;
  }
  // Stays 0 if the query fails, and then no body is read.
  DWORD status = 0;
  DWORD size = sizeof status;
  ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  result.status = static_cast<int>(status);
  result.etag = QueryText(request, WINHTTP_QUERY_ETAG);
  result.last_modified = QueryText(request, WINHTTP_QUERY_LAST_MODIFIED);
  result.location = QueryText(request, WINHTTP_QUERY_LOCATION);
  // Other answers, redirects among them, return with status and headers only; the caller finds the
  // next address in `location`.
  if (status == 200) ReadBody(request, asked, result, exchange);
}

// The whole request, on its own thread.
void Run(const run::DownloadRequest& asked, int stall_seconds, run::DownloadResult& result,
         Exchange& exchange) {
  // Must outlive `parts`, whose pointers lead into this string.
  std::wstring url = WideName(asked.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks WinHttpCrackUrl to point at the part instead of
  // copying it.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  // The proxy the user set for the system (Internet Options) where Windows
  // can tell it (8.1 and later); before, WinHTTP's own setting.
  const std::wstring agent =
      L"solvarra/" + std::wstring(end::kProgramVersion.begin(), end::kProgramVersion.end());
  HINTERNET session = ::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session) {
    session = ::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
  }
  HINTERNET connect = nullptr;
  HINTERNET request = nullptr;
  if (!session || !::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
    Fail(result, ::GetLastError());
  } else {
    // In milliseconds, for connecting, sending and receiving each; 0 sets no limit on name
    // resolution. It bounds a single wait, not the whole download.
    int stall = stall_seconds * 1000;
    ::WinHttpSetTimeouts(session, 0, stall, stall, stall);
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    connect = ::WinHttpConnect(session, host.c_str(), parts.nPort, 0);
    if (!connect) Fail(result, ::GetLastError());
  }
  if (connect) request = OpenRequest(connect, parts, result);
  if (request) {
    // The run decides which redirects to follow.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    bool cancelled;
    {
      // Publishing the handle and reading `cancelled` under one lock leaves no gap: a Cancel
      // before this is seen here, and a later one finds the handle to close.
      std::lock_guard<std::mutex> lock(exchange.mutex);
      exchange.request = request;
      cancelled = exchange.cancelled;
    }
    if (!cancelled) Exchange_(request, asked, result, exchange);
    std::lock_guard<std::mutex> lock(exchange.mutex);
    // A null here means Cancel has already closed the handle; the shared pointer decides which
    // thread closes it, so it is closed once.
    if (exchange.request) ::WinHttpCloseHandle(request);
    exchange.request = nullptr;
  }
  if (connect) ::WinHttpCloseHandle(connect);
  if (session) ::WinHttpCloseHandle(session);
}

// Closes the request under the thread, which then ends soon.
void Cancel(Exchange& exchange) {
  // Works at whatever point the worker has reached. A blocked WinHTTP call fails when its handle
  // closes, and without a handle yet the mark alone stops the request from being sent.
  std::lock_guard<std::mutex> lock(exchange.mutex);
  exchange.cancelled = true;
  if (exchange.request) ::WinHttpCloseHandle(exchange.request);
  exchange.request = nullptr;
}

}  // namespace

run::DownloadResult WinHttpDownloader::Fetch(const run::DownloadRequest& request,
                                             run::DownloadObserver& observer) {
  // Both are declared before the worker, which holds references to them, and every way out of the
  // polling joins it first.
  run::DownloadResult result;
  Exchange exchange;
  std::thread worker([&] {
    Run(request, stall_seconds_, result, exchange);
    std::lock_guard<std::mutex> lock(exchange.mutex);
    exchange.done = true;
    exchange.changed.notify_all();
  });
  std::uint64_t shown = 0;
  try {
    observer.BeforeWait();
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(exchange.mutex);
        // Wakes at the end of the request or after a tenth of a second. The lock is released
        // before the observer is called, so the worker is not held up by the screen.
        if (exchange.changed.wait_for(lock, std::chrono::milliseconds(100),
                                      [&] { return exchange.done; }))
          break;
      }
      std::uint64_t received = exchange.received;
      if (received != shown) {
        shown = received;
        std::uint64_t total = exchange.total;
        // A total of 0 is passed on as no total.
        observer.ShowDownloadProgress(received, total ? std::optional(total) : std::nullopt);
        // The frame it went into may have been put off; the wait may be long.
        observer.BeforeWait();
      }
      observer.AfterWait();
    }
  } catch (...) {
    // An exception from the observer is how a download is broken off. The worker must be joined
    // before the exception goes on, as destroying a running std::thread ends the program.
    Cancel(exchange);
    worker.join();
    throw;
  }
  worker.join();
  return result;
}

}  // namespace solvarra::platform
