#include "run/url_input.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "end/run_end.h"
#include "run/download_reason.h"
#include "text/url_text.h"

namespace solvarra::run {

namespace {

// FNV-1a over the address: 16 hex digits, the same on every system. Two
// addresses that met on one hash would only share a copy's name; the
// validators file names the address, and a copy of another one is not read.
std::string HashOf(std::string_view url) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char byte : url) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

// What the validators file holds, one line each: the address, the ETag, the
// Last-Modified date, the copy's length in bytes.
struct Validators {
  std::string url;
  std::string etag;
  std::string last_modified;
  std::uint64_t length = 0;
};

// A header's value on a line of its own: a line break in it would shift the
// lines after it.
std::string OneLine(std::string_view value) {
  std::string line;
  for (char c : value) {
    if (c != '\r' && c != '\n') line += c;
  }
  return line;
}

std::string ValidatorsText(const Validators& validators) {
  return OneLine(validators.url) + '\n' + OneLine(validators.etag) + '\n' +
         OneLine(validators.last_modified) + '\n' + std::to_string(validators.length) + '\n';
}

std::optional<Validators> ParseValidators(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (lines.size() != 4 || lines[3].empty() ||
      lines[3].find_first_not_of("0123456789") != std::string::npos || lines[3].size() > 15) {
    return std::nullopt;
  }
  return Validators{lines[0], lines[1], lines[2], std::stoull(lines[3])};
}

// The copy kept for `url` and what is known of it, when both are there and
// belong together: the validators name this address and the copy's length.
struct KeptCopy {
  Validators validators;
  std::int64_t age_seconds = 0;
};

std::optional<KeptCopy> FindKeptCopy(CacheFolder& cache, const std::string& url) {
  std::optional<std::int64_t> age = cache.SecondsSinceModified(CopyNameOf(url));
  std::optional<std::string> text = cache.Read(ValidatorsNameOf(url));
  if (!age || !text) return std::nullopt;
  std::optional<Validators> validators = ParseValidators(*text);
  if (!validators || validators->url != url) return std::nullopt;
  if (cache.SizeOf(CopyNameOf(url)) != validators->length) return std::nullopt;
  return KeptCopy{*validators, *age};
}

// The run's view, as the downloader's observer.
class ProgressOnView final : public DownloadObserver {
 public:
  explicit ProgressOnView(report::RunView& view) : view_(view) {}
  void ShowDownloadProgress(std::uint64_t received, std::optional<std::uint64_t> total) override {
    view_.ShowDownloadProgress(received, total);
  }
  void BeforeWait() override { view_.BeforeWait(); }
  void AfterWait() override { view_.AfterWait(); }

 private:
  report::RunView& view_;
};

// Ends the run: `detail` says what went wrong and what to do. The screen
// has no room for the address, which the header shows; standard error
// names it.
[[noreturn]] void FailWith(report::RunView& view, std::string_view url, const std::string& detail) {
  view.EndDownloadProgress();
  view.ShowRefusal("Not downloaded: " + detail);
  throw end::RunEnd::Unavailable("cannot download " + std::string(url) + ": " + detail);
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Asks for `url`, following its redirects; a failure, a refused redirect
// and an answer that is neither 200 nor 304 end the run.
DownloadResult AskFollowingRedirects(const std::string& url, DownloadRequest request,
                                     const Downloads& downloads, report::RunView& view) {
  ProgressOnView progress(view);
  int stall = downloads.downloader.StallSeconds();
  for (int redirects = 0;; ++redirects) {
    DownloadResult result = downloads.downloader.Fetch(request, progress);
    if (result.failure != DownloadFailure::kNone || !IsRedirect(result.status) ||
        result.location.empty()) {
      if (result.failure == DownloadFailure::kNone &&
          (result.status == 200 || result.status == 304))
        return result;
      FailWith(view, url, DownloadFailureDetail(result, stall));
    }
    std::string next = ResolveLocation(request.url, result.location);
    // A redirect to a file or another protocol is never followed.
    if (!text::IsUrl(next)) {
      FailWith(view, url,
               "HTTP " + std::to_string(result.status) + " redirects to " + next +
                   ", which is no web address; check the address");
    }
    if (text::IsHttpsUrl(request.url) && !text::IsHttpsUrl(next)) {
      FailWith(view, url,
               "HTTP " + std::to_string(result.status) + " redirects from https to " + next +
                   ", which is not followed; give that address if you trust it");
    }
    if (redirects == kRedirectLimit) {
      FailWith(view, url,
               "HTTP " + std::to_string(result.status) + ", more than " +
                   std::to_string(kRedirectLimit) + " redirects; check the address");
    }
    request.url = next;
  }
}

std::string MinutesAgo(std::int64_t seconds) {
  std::int64_t minutes = seconds / 60;
  return minutes == 1 ? "1 minute ago" : std::to_string(minutes) + " minutes ago";
}

void KeepOrFail(report::RunView& view, const std::string& url, CacheFolder& cache,
                const std::string& name, std::string_view bytes) {
  if (std::optional<end::IoError> error = cache.Keep(name, bytes)) {
    FailWith(view, url,
             "the copy cannot be kept in " + cache.Location() + " (" + error->Reason() +
                 "); make room or mend the folder's permissions");
  }
}

// Asks the source, with the kept copy's validators, and keeps what it sends.
std::string AskSource(const std::string& url, const std::optional<KeptCopy>& kept,
                      const Downloads& downloads, report::RunView& view) {
  DownloadRequest request{url, {}, {}, kDownloadByteLimit};
  if (kept) {
    request.etag = kept->validators.etag;
    request.last_modified = kept->validators.last_modified;
  }
  DownloadResult result = AskFollowingRedirects(url, request, downloads, view);
  view.EndDownloadProgress();
  CacheFolder& cache = downloads.cache;
  if (result.status == 304 && kept) {
    // The copy stands for the source's present sets: it is as good as new.
    cache.MarkModifiedNow(CopyNameOf(url));
    return "Unchanged at the source since the copy of " + MinutesAgo(kept->age_seconds) + ", read";
  }
  if (result.status == 304) {
    FailWith(view, url, "HTTP 304 answers a question not asked; try again later");
  }
  // The copy first: validators that do not match its length are not used.
  KeepOrFail(view, url, cache, CopyNameOf(url), result.body);
  KeepOrFail(view, url, cache, ValidatorsNameOf(url),
             ValidatorsText({url, result.etag, result.last_modified, result.body.size()}));
  return "Downloaded " + std::to_string(result.body.size()) + " bytes";
}

}  // namespace

std::string CopyNameOf(std::string_view url) { return HashOf(url) + ".copy"; }
std::string ValidatorsNameOf(std::string_view url) { return HashOf(url) + ".validators"; }
std::string LockNameOf(std::string_view url) { return HashOf(url) + ".lock"; }

FetchedInput FetchUrlInput(const std::string& url, const Downloads& downloads,
                           report::RunView& view) {
  CacheFolder& cache = downloads.cache;
  std::string unusable = "the cache folder " + cache.Location();
  if (std::optional<end::IoError> error = cache.Prepare()) {
    FailWith(
        view, url,
        unusable + " cannot be used (" + error->Reason() + "); it must be a folder of your own");
  }
  end::IoError lock_error;
  std::unique_ptr<CacheLock> lock = cache.Lock(LockNameOf(url), &view, lock_error);
  if (!lock) {
    FailWith(view, url, unusable + " cannot be locked (" + lock_error.Reason() + ")");
  }
  std::optional<KeptCopy> kept = FindKeptCopy(cache, url);
  std::string note;
  if (kept && kept->age_seconds >= 0 && kept->age_seconds < kFreshCopySeconds) {
    note = "Read the copy of " + MinutesAgo(kept->age_seconds) +
           "; the source is asked again at 2 hours";
  } else {
    note = AskSource(url, kept, downloads, view);
  }
  // Opened while the lock is held: no other run replaces it meanwhile.
  OpenedFile copy = cache.OpenForReading(CopyNameOf(url));
  if (!copy.source) {
    FailWith(view, url,
             "the copy in " + cache.Location() + " cannot be read (" + copy.error.Reason() +
                 "); mend the folder's permissions");
  }
  return {std::move(copy.source), note};
}

}  // namespace solvarra::run
