#include "frontends/desktop/CurlUploader.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "frontends/common/OtlpLogs.h"

namespace clearlot::desktop {

namespace {

std::once_flag gCurlInit;

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

CurlUploader::CurlUploader(QueuedAnalytics& service, std::string endpoint, AnalyticsUploadPolicy policy,
                           ILogSink* log)
    : service_(service), url_(OtlpLogsUrl(endpoint)), policy_(policy), log_(log) {
    // Not thread-safe itself: done once, here on the main thread, before the worker starts.
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    service_.SetWake([this] {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        cv_.notify_all();
    });
    thread_ = std::thread([this] { Run(); });
}

CurlUploader::~CurlUploader() {
    service_.SetWake(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

CurlUploader::Stats CurlUploader::stats() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
}

void CurlUploader::Note(LogLevel level, const std::string& line) {
    if (log_) log_->Write(level, line);
}

bool CurlUploader::WaitFor(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stop_; });
    return !stop_;
}

void CurlUploader::Run() {
    UploadBackoff backoff(policy_);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return stop_ || woken_; });
            if (stop_) return;
            woken_ = false;
        }
        // A moment for the records that come together (a property and its event) to go together.
        if (policy_.gatherSeconds > 0 && !WaitFor(policy_.gatherSeconds)) return;
        for (;;) {
            AnalyticsUpload upload = service_.NextUpload(policy_.batchRecords, policy_.batchBytes);
            if (upload.empty()) break;
            std::string why;
            bool ok = Post(upload.body, upload.generation, &why);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++stats_.attempts;
                ++(ok ? stats_.delivered : stats_.failed);
                if (stop_) return;
            }
            if (ok) {
                service_.Delivered(upload);
                if (backoff.failures() > 0) Note(LogLevel::Info, "analytics upload to " + url_ + " works again");
                backoff.Succeeded();
                continue;
            }
            double wait = backoff.Failed();
            // One line per streak of failures, not one per try.
            if (backoff.failures() == 1)
                Note(LogLevel::Warning, "analytics upload to " + url_ + " failed (" + why +
                                            "); the records stay queued and are tried again");
            if (!WaitFor(wait)) return;
        }
    }
}

bool CurlUploader::Post(const std::string& body, std::uint64_t generation, std::string* why) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        *why = "no curl handle";
        return false;
    }
    struct Abort {
        CurlUploader* self;
        std::uint64_t generation;
    } abort{this, generation};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    const long timeoutMs = static_cast<long>(policy_.timeoutSeconds * 1000);
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "clearlot-analytics");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    // Lets a stop, or the player deleting the queue, end a transfer at once.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                     +[](void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                         auto* a = static_cast<Abort*>(data);
                         if (a->self->service_.generation() != a->generation) return 1;
                         std::lock_guard<std::mutex> lock(a->self->mutex_);
                         return a->self->stop_ ? 1 : 0;
                     });
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        *why = curl_easy_strerror(rc);
        return false;
    }
    if (status < 200 || status > 299) {
        *why = "HTTP " + std::to_string(status);
        return false;
    }
    return true;
}

}  // namespace clearlot::desktop
