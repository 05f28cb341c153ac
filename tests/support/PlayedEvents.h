#pragma once
// A run of the game binary as a list of its event lines, with the look-ups
// the whole-flow tests ask of them.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace test_support {

struct PlayedEvents {
    using Json = nlohmann::json;

    int status = -1;
    std::string out;
    std::string err;
    std::vector<Json> events;

    std::vector<Json> Of(const std::string& name) const {
        std::vector<Json> v;
        for (auto& e : events)
            if (e.value("event", "") == name) v.push_back(e);
        return v;
    }
    std::vector<std::string> Values(const std::string& name, const std::string& field) const {
        std::vector<std::string> v;
        for (auto& e : Of(name)) v.push_back(e[field].is_string() ? e[field].get<std::string>() : e[field].dump());
        return v;
    }
    // Index of the first event `name` at or after `from` whose `field` is `value` (any when empty); -1 when none.
    int Find(const std::string& name, int from = 0, const std::string& field = "",
             const std::string& value = "") const {
        for (int i = std::max(from, 0); i < static_cast<int>(events.size()); ++i) {
            const Json& e = events[i];
            if (e.value("event", "") != name) continue;
            if (!field.empty() && !(e.contains(field) && e[field].is_string() && e[field] == value)) continue;
            return i;
        }
        return -1;
    }
    double T(int i) const { return events[i]["t"].get<double>(); }
};

}  // namespace test_support
