/*
 * Turns a batch of queued analytics records into one OTLP/HTTP JSON request body, and vets the
 * address it is to be posted to. EncodeOtlpLogs parses every stored line and passes each object to
 * LogRecord, which reads fields leniently and wraps them in the typed values OTLP expects. The
 * address functions are separate: CheckAnalyticsEndpoint applies all the rules, while OtlpLogsUrl
 * only joins text, so an endpoint has to pass the check first. Nothing here keeps state between
 * calls.
 */
#include "frontends/common/OtlpLogs.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace clearlot {

namespace {

using Json = nlohmann::json;

Json Str(const std::string& s) { return Json{{"stringValue", s}}; }
Json Int(std::uint64_t v) { return Json{{"intValue", std::to_string(v)}}; }  // int64 travels as a string
Json Attr(const std::string& key, Json value) { return Json{{"key", key}, {"value", std::move(value)}}; }

// A missing key or a value of another type reads as empty text, so an incomplete record is still
// sent instead of throwing.
std::string Text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// The parser stores non-negative integers as unsigned, so a negative, fractional or missing number
// reads as 0.
std::uint64_t Number(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

Json LogRecord(const Json& r, std::uint64_t now) {
    std::string kind = Text(r, "kind");
    std::string name = Text(r, "name");
    Json attrs = Json::array();
    attrs.push_back(Attr("clearlot.kind", Str(kind)));
    attrs.push_back(Attr("session.id", Str(Text(r, "session"))));
    // The record's own id: the same in every copy a retry sends.
    attrs.push_back(Attr("log.record.uid", Str(Text(r, "id"))));
    attrs.push_back(Attr("clearlot.sequence", Int(Number(r, "seq"))));
    attrs.push_back(Attr("clearlot.app_version", Str(Text(r, "app_version"))));
    // Any kind but "user_property", even an empty one, takes the event branch.
    if (kind == "user_property") {
        attrs.push_back(Attr("clearlot.property.name", Str(name)));
        attrs.push_back(Attr("clearlot.property.value", Str(Text(r, "value"))));
    } else {
        attrs.push_back(Attr("clearlot.parameter.name", Str(Text(r, "parameter"))));
        attrs.push_back(Attr("clearlot.parameter.value", Str(Text(r, "value"))));
        Json props = Json::array();
        // Properties that are not texts are skipped. With none left, the map is still sent, with
        // an empty list of values.
        if (auto it = r.find("user_properties"); it != r.end() && it->is_object())
            for (auto& [k, v] : it->items())
                if (v.is_string()) props.push_back(Attr(k, Str(v.get<std::string>())));
        attrs.push_back(Attr("clearlot.user_properties", Json{{"kvlistValue", Json{{"values", props}}}}));
    }
    // Property changes share one fixed event name; the property's own name is still found in the
    // body and in an attribute.
    std::string eventName = kind == "user_property" ? "clearlot.user_property" : name;
    return Json{{"timeUnixNano", std::to_string(Number(r, "time_unix_nano"))},
                {"observedTimeUnixNano", std::to_string(now)},
                {"severityNumber", 9},
                {"severityText", "INFO"},
                {"eventName", eventName},
                {"body", Str(name)},
                {"attributes", attrs}};
}

bool IsLoopbackHost(std::string host) {
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "[::1]") return true;
    if (host.compare(0, 4, "127.") != 0) return false;
    // 127.a.b.c with decimal parts only.
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return dots == 3;
}

}  // namespace

std::string EncodeOtlpLogs(const AnalyticsQueue::Batch& batch, const OtlpResource& resource,
                           std::uint64_t nowUnixNano) {
    Json records = Json::array();
    // The loss report goes first and does not depend on the lines, so a batch that has only a drop
    // count still yields a record.
    if (batch.dropped > 0)
        records.push_back(
            Json{{"timeUnixNano", std::to_string(nowUnixNano)},
                 {"observedTimeUnixNano", std::to_string(nowUnixNano)},
                 {"severityNumber", 13},
                 {"severityText", "WARN"},
                 {"eventName", "clearlot.analytics.dropped"},
                 {"body", Str(std::to_string(batch.dropped) + " analytics records were lost before this batch")},
                 {"attributes", Json::array({Attr("clearlot.dropped_records", Int(batch.dropped))})}});
    for (const std::string& line : batch.lines) {
        // With exceptions turned off, a bad line comes back as a discarded value, and one torn
        // line cannot stop the rest of the batch.
        Json r = Json::parse(line, nullptr, false);
        if (r.is_discarded() || !r.is_object()) continue;  // the queue keeps only objects
        records.push_back(LogRecord(r, nowUnixNano));
    }
    Json body{
        {"resourceLogs",
         Json::array({Json{{"resource", Json{{"attributes", Json::array({
                                                                Attr("service.name", Str(resource.serviceName)),
                                                                Attr("service.version", Str(resource.serviceVersion)),
                                                            })}}},
                           {"scopeLogs", Json::array({Json{{"scope", Json{{"name", "clearlot.analytics"}}},
                                                           {"logRecords", records}}})}}})}};
    // Strings from elsewhere may hold broken UTF-8; replace rather than throw.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CheckAnalyticsEndpoint(const std::string& endpoint) {
    for (char c : endpoint) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return "spaces and control characters are not allowed";
    }
    std::string lower = endpoint;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool https = lower.compare(0, 8, "https://") == 0;
    bool http = lower.compare(0, 7, "http://") == 0;
    if (!https && !http) return "expected an http:// or https:// address";
    std::string rest = endpoint.substr(https ? 8 : 7);
    if (rest.find_first_of("?#") != std::string::npos)
        return "no query or fragment: the address is a base, /v1/logs is added";
    // Without a slash, find gives npos and the whole rest is the authority. An '@' further on, in
    // the path, is therefore allowed.
    std::string authority = rest.substr(0, rest.find('/'));
    if (authority.find('@') != std::string::npos) return "no user name or password in the address";
    std::string host = authority;
    // An IPv6 address contains colons itself, so a bracketed host ends at its ']' and not at the
    // first colon.
    if (!host.empty() && host.front() == '[') {
        std::size_t close = host.find(']');
        if (close == std::string::npos) return "unclosed [ in the host";
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty() || host == "[]") return "no host";
    // What follows the host must be a port or nothing: "[::1]:4318" leaves ":4318", while "[::1]x"
    // leaves "x" and is refused.
    std::string after = authority.substr(host.size());
    if (!after.empty()) {
        std::string port = after.substr(1);
        // The order of these tests matters: stoi runs only on one to five digits, so it can
        // neither throw nor overflow. "localhost:" is refused for its empty port.
        if (after.front() != ':' || port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) == 0 ||
            std::stoi(port) > 65535)
            return "the port must be a number from 1 to 65535";
    }
    if (http && !IsLoopbackHost(host))
        return "plain http only to this machine (localhost, 127.0.0.1, [::1]); use https:// for a collector elsewhere";
    return "";
}

std::string OtlpLogsUrl(const std::string& endpoint) {
    std::string base = endpoint;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/v1/logs";
}

}  // namespace clearlot
