#include "frontends/common/TapRecorder.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace clearlot {

TapRecorder::~TapRecorder() {
    if (file_) std::fclose(file_);
}

bool TapRecorder::Open(const std::string& path, std::uint64_t seed, int scene, std::string* error) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        if (error) *error = "--record " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(file_, "# taps recorded in the window; replay with --seed %llu --scene %d --taps FILE\n",
                 static_cast<unsigned long long>(seed), scene);
    std::fflush(file_);
    return true;
}

std::string TapRecorder::FormatTap(std::int64_t step, const std::string& target) {
    // The step's end time cut (never rounded up) to 0.1 ms: it stays inside the
    // step, so a replay queues the tap in the same step.
    double tenths = std::floor(static_cast<double>(step) * Engine::kFixedStep * 10000.0 + 1e-6);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", tenths / 10000.0);
    return std::string(buf) + "  " + target;
}

void TapRecorder::WriteLine(std::string_view json) {
    if (forward_) forward_->WriteLine(json);
    if (!file_ || json.find("\"event\":\"tap\"") == std::string_view::npos) return;
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.contains("target") || !j["target"].is_string()) return;
    std::string target = j["target"].get<std::string>();
    std::string line = FormatTap(engine_.clock().frameCount, target);
    if (target == "none") line = "# " + line + "  (reached nothing)";
    else ++recorded_;
    std::fprintf(file_, "%s\n", line.c_str());
    // Each tap reaches the disk at once: a crash keeps the game up to it.
    std::fflush(file_);
}

}  // namespace clearlot
