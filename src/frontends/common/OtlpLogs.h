#pragma once
// Analytics records as OpenTelemetry log records, for OTLP/HTTP with JSON
// encoding (POST {endpoint}/v1/logs), so that any OpenTelemetry collector can
// take them and pass them on to whatever store a studio runs.
//
// Every record becomes one log record: its time, the event name (as the
// record's eventName and body), and attributes: clearlot.kind ("event" or
// "user_property"), session.id, clearlot.sequence, clearlot.app_version, for
// an event clearlot.parameter.name / clearlot.parameter.value and the user
// properties as the map clearlot.user_properties, for a property change
// clearlot.property.name / clearlot.property.value. Records lost before a
// batch (the queue's bound, a torn line) are reported by a first log record
// with eventName clearlot.analytics.dropped and the count in
// clearlot.dropped_records.
#include <cstdint>
#include <string>

#include "frontends/common/AnalyticsQueue.h"

namespace clearlot {

struct OtlpResource {
    std::string serviceName = "clearlot";
    std::string serviceVersion;
};

// The request body for one batch. `nowUnixNano` is the observed time.
std::string EncodeOtlpLogs(const AnalyticsQueue::Batch& batch, const OtlpResource& resource, std::uint64_t nowUnixNano);

// Empty when `endpoint` may be used, else why not. An endpoint is an http://
// or https:// base address with a host and no query, fragment or user name;
// plain http only to this machine (localhost, 127.x.x.x, [::1]), since the
// records would otherwise cross the network unencrypted.
std::string CheckAnalyticsEndpoint(const std::string& endpoint);
// Where a batch is posted: the endpoint without trailing slashes, then "/v1/logs".
std::string OtlpLogsUrl(const std::string& endpoint);

}  // namespace clearlot
