#pragma once
// Sends the analytics queue to an OpenTelemetry collector (OTLP/HTTP, JSON)
// with the browser's fetch, on the page's one thread: a post is started and
// its answer arrives later as a callback, so no frame waits for the network.
//
// The same rules as the window's uploader: records that arrive together are
// gathered for a moment and sent as one batch; a 2xx answer removes the batch
// from the queue; any other answer, a refused connection or no answer within
// the timeout keeps it, and the next try waits 2 s, doubling up to 5 min.
// Redirects are refused and no cookies or referrer go along. The queue lives
// in the IndexedDB-backed folder, so what was not sent is sent on the next
// visit.
#include <cstdint>
#include <string>

#include "frontends/common/QueuedAnalytics.h"
#include "platform/Backends.h"

namespace clearlot::web {

class FetchUploader {
public:
    // `endpoint` is a base address that passed CheckAnalyticsEndpoint.
    // `persist` hands the changed queue on to IndexedDB.
    FetchUploader(QueuedAnalytics& service, std::string endpoint, AnalyticsUploadPolicy policy, ILogSink* log,
                  void (*persist)());
    // A post on its way is forgotten: its answer finds no uploader, and its batch stays queued.
    ~FetchUploader();
    FetchUploader(const FetchUploader&) = delete;
    FetchUploader& operator=(const FetchUploader&) = delete;

    // The page is going to the background or closing, where a phone may end
    // it: what is queued goes now, in a post the browser carries on with
    // after the page is gone (fetch keepalive).
    void SendSoon();
    // The answer to post `id`: `ok` for a 2xx status; `why` says what happened otherwise.
    void Answered(int id, bool ok, const std::string& why);

    struct Stats {
        int attempts = 0;
        int delivered = 0;
        int failed = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    void Woken();
    void Schedule(double seconds);
    void CancelTimer();
    void Send(bool keepalive = false);
    static void OnTimer(void* self);

    QueuedAnalytics& service_;
    std::string url_;
    AnalyticsUploadPolicy policy_;
    ILogSink* log_;
    void (*persist_)();
    UploadBackoff backoff_;
    AnalyticsUpload upload_;
    int postId_ = 0;
    bool inFlight_ = false;
    bool backingOff_ = false;
    long timer_ = 0;
    bool timerSet_ = false;
    Stats stats_;
};

}  // namespace clearlot::web
