#include "frontends/web/FetchUploader.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include "frontends/common/OtlpLogs.h"

namespace clearlot::web {

namespace {

// The page side is Module.clearlotWeb.post in pre.js; it answers through
// clearlot_analytics_answered.
EM_JS(void, JsPost, (int id, const char* url, const char* body, int length, int timeoutMs, int keepalive), {
    Module.clearlotWeb.post(id, UTF8ToString(url), UTF8ToString(body, length), timeoutMs, !!keepalive);
});

}  // namespace

FetchUploader::FetchUploader(QueuedAnalytics& service, std::string endpoint, AnalyticsUploadPolicy policy,
                             ILogSink* log, void (*persist)())
    : service_(service), url_(OtlpLogsUrl(endpoint)), policy_(policy), log_(log), persist_(persist),
      backoff_(policy) {
    service_.SetWake([this] { Woken(); });
    // A queue left by an earlier visit is sent at once.
    Schedule(0);
}

FetchUploader::~FetchUploader() {
    service_.SetWake(nullptr);
    CancelTimer();
}

void FetchUploader::Woken() {
    // A post on its way sends the newcomers after it; a wait after a failure stands.
    if (inFlight_ || backingOff_ || timerSet_) return;
    Schedule(policy_.gatherSeconds);
}

void FetchUploader::SendSoon() {
    if (inFlight_) return;
    // Now, not on a timer, and without waiting out a back-off: a closing page
    // runs no more timers. The post outlives the page; if its answer never
    // comes, the batch is still queued and goes again on the next visit.
    CancelTimer();
    backingOff_ = false;
    Send(true);
}

void FetchUploader::Schedule(double seconds) {
    CancelTimer();
    timer_ = emscripten_set_timeout(&FetchUploader::OnTimer, seconds * 1000, this);
    timerSet_ = true;
}

void FetchUploader::CancelTimer() {
    if (timerSet_) emscripten_clear_timeout(timer_);
    timerSet_ = false;
}

void FetchUploader::OnTimer(void* self) {
    auto* u = static_cast<FetchUploader*>(self);
    u->timerSet_ = false;
    u->backingOff_ = false;
    u->Send();
}

void FetchUploader::Send(bool keepalive) {
    if (inFlight_) return;
    upload_ = service_.NextUpload(policy_.batchRecords, policy_.batchBytes);
    if (upload_.empty()) return;
    inFlight_ = true;
    ++stats_.attempts;
    JsPost(++postId_, url_.c_str(), upload_.body.data(), static_cast<int>(upload_.body.size()),
           static_cast<int>(policy_.timeoutSeconds * 1000), keepalive ? 1 : 0);
}

void FetchUploader::Answered(int id, bool ok, const std::string& why) {
    if (!inFlight_ || id != postId_) return;
    inFlight_ = false;
    if (ok) {
        ++stats_.delivered;
        // A deletion by the player while the batch was on its way voids it here.
        service_.Delivered(upload_);
        if (persist_) persist_();
        if (backoff_.failures() > 0 && log_)
            log_->Write(LogLevel::Info, "analytics upload to " + url_ + " works again");
        backoff_.Succeeded();
        upload_ = {};
        Send();
        return;
    }
    ++stats_.failed;
    upload_ = {};
    double wait = backoff_.Failed();
    // One line per streak of failures, not one per try.
    if (backoff_.failures() == 1 && log_)
        log_->Write(LogLevel::Warning, "analytics upload to " + url_ + " failed (" + why +
                                           "); the records stay queued and are tried again");
    backingOff_ = true;
    Schedule(wait);
}

}  // namespace clearlot::web
