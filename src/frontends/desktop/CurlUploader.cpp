/*
 * Sends queued analytics batches by HTTP POST from one worker thread. The service's wake callback
 * sets a flag that starts the worker, which pauses to gather records and then takes batches until
 * none is left. A 2xx answer confirms a batch to the service; a failure leaves it queued and
 * lengthens the wait. One mutex guards the flags and the statistics, and it is not held during a
 * transfer, so a stop can be signalled while one runs.
 */
#include "frontends/desktop/CurlUploader.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <mutex>
#include <type_traits>

#include "frontends/common/OtlpLogs.h"

namespace clearlot::desktop {

namespace {

// libcurl and the libraries under it (TLS, Kerberos, LDAP, SSH) are loaded
// only once an upload is set up: most runs upload nothing, and a window that
// mapped them at start would pay for them in start-up time and memory.
struct CurlApi {
    bool ok = false;
    std::string problem;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// gCurl is written only inside this call_once, before a worker exists, so workers read it without
// a lock.
std::once_flag gCurlInit;
CurlApi gCurl;

void LoadCurl() {
    // Stays loaded for the life of the process, as a linked library would.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        gCurl.problem = std::string("libcurl cannot be loaded: ") + (why ? why : "libcurl.so.4");
        return;
    }
    bool all = true;
    // The cast takes its type from the field passed in, so each pointer keeps the signature
    // declared in curl's header. One missing symbol clears `all` for good.
    auto take = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        all = all && fn != nullptr;
    };
    take(gCurl.global_init, "curl_global_init");
    take(gCurl.easy_init, "curl_easy_init");
    take(gCurl.easy_setopt, "curl_easy_setopt");
    take(gCurl.easy_perform, "curl_easy_perform");
    take(gCurl.easy_getinfo, "curl_easy_getinfo");
    take(gCurl.easy_cleanup, "curl_easy_cleanup");
    take(gCurl.easy_strerror, "curl_easy_strerror");
    take(gCurl.slist_append, "curl_slist_append");
    take(gCurl.slist_free_all, "curl_slist_free_all");
    if (!all) {
        gCurl.problem = "libcurl.so.4 lacks a function the upload uses";
        return;
    }
    gCurl.ok = gCurl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!gCurl.ok) gCurl.problem = "libcurl would not start";
}

// Without a write callback curl prints the answer to stdout. Returning less than the full size
// would make curl fail the transfer.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

CurlUploader::CurlUploader(QueuedAnalytics& service, std::string endpoint, AnalyticsUploadPolicy policy, ILogSink* log)
    : service_(service), url_(OtlpLogsUrl(endpoint)), policy_(policy), log_(log) {
    // Not thread-safe itself: done once, here on the main thread, before the worker starts.
    std::call_once(gCurlInit, LoadCurl);
    // The flag is set under the mutex, so a wake that comes while the worker is busy is still
    // there at its next wait.
    service_.SetWake([this] {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        cv_.notify_all();
    });
    // Started last, since Run uses the members and the loaded library at once.
    thread_ = std::thread([this] { Run(); });
}

// The callback captures `this`, so it is taken back before anything else. Setting stop_ then ends
// a wait or a running transfer, and the join keeps the members alive until the worker is out.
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

// True when the whole time passed, false on a stop. The predicate ignores woken_, so new records
// don't cut a retry wait short.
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
            // Cleared before the queue is read: a record arriving during the uploads sets it again
            // and gets another round.
            woken_ = false;
        }
        // A moment for the records that come together (a property and its event) to go together.
        if (policy_.gatherSeconds > 0 && !WaitFor(policy_.gatherSeconds)) return;
        // The batch is asked for afresh on each pass, also after a failure, so a retry follows the
        // queue and the consent as they are by then.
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
                // Must come before the next NextUpload, as this is what takes the sent records out
                // of the queue.
                service_.Delivered(upload);
                if (backoff.failures() > 0) Note(LogLevel::Info, "analytics upload to " + url_ + " works again");
                backoff.Succeeded();
                continue;
            }
            // With the default policy the waits run 2, 4, 8 and so on to 256, then stay at 300
            // seconds until a success resets them.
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
    // A library that failed to load counts as a failed try, so the records stay queued.
    if (!gCurl.ok) {
        *why = gCurl.problem;
        return false;
    }
    CURL* curl = gCurl.easy_init();
    if (!curl) {
        *why = "no curl handle";
        return false;
    }
    // Lives on this stack frame, which is enough because easy_perform returns only when the
    // transfer is over.
    struct Abort {
        CurlUploader* self;
        std::uint64_t generation;
    } abort{this, generation};
    curl_slist* headers = gCurl.slist_append(nullptr, "Content-Type: application/json");
    const long timeoutMs = static_cast<long>(policy_.timeoutSeconds * 1000);
    gCurl.easy_setopt(curl, CURLOPT_URL, url_.c_str());
    gCurl.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, so a 3xx answer ends up as a failure in the status check below.
    gCurl.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    gCurl.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    gCurl.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which is needed off the main thread.
    gCurl.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    gCurl.easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    gCurl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    gCurl.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    gCurl.easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps this pointer without copying, so body must outlive easy_perform. The size is
    // passed separately, so curl doesn't look for a terminating zero.
    gCurl.easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    gCurl.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    gCurl.easy_setopt(curl, CURLOPT_USERAGENT, "clearlot-analytics");
    gCurl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    // Lets a stop, or the player deleting the queue, end a transfer at once.
    gCurl.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    gCurl.easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
    // The plus turns the lambda into a plain function pointer, which a variadic call needs. curl
    // calls it on the worker thread inside easy_perform, where mutex_ is free to lock. A nonzero
    // return aborts the transfer, and easy_perform then reports an error.
    gCurl.easy_setopt(
        curl, CURLOPT_XFERINFOFUNCTION, +[](void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
            auto* a = static_cast<Abort*>(data);
            if (a->self->service_.generation() != a->generation) return 1;
            std::lock_guard<std::mutex> lock(a->self->mutex_);
            return a->self->stop_ ? 1 : 0;
        });
    CURLcode rc = gCurl.easy_perform(curl);
    long status = 0;
    if (rc == CURLE_OK) gCurl.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The header list is not copied by curl either, so it is freed only after the transfer.
    gCurl.slist_free_all(headers);
    gCurl.easy_cleanup(curl);
    if (rc != CURLE_OK) {
        *why = gCurl.easy_strerror(rc);
        return false;
    }
    // curl reports CURLE_OK for an answer such as 404 or 500, so the status decides whether the
    // batch arrived.
    if (status < 200 || status > 299) {
        *why = "HTTP " + std::to_string(status);
        return false;
    }
    return true;
}

}  // namespace clearlot::desktop
