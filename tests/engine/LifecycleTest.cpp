#include <gtest/gtest.h>

#include "engine/Engine.h"

using namespace clearlot;

namespace {
struct Recorder : Component {
    CLEARLOT_COMPONENT(Recorder)
public:
    std::vector<std::string>* log = nullptr;
    std::string id;
    void Add(const char* hook) { if (log) log->push_back(id + "." + hook); }
    void OnCreate() override { Add("create"); }
    void OnEnable() override { Add("enable"); }
    void OnDisable() override { Add("disable"); }
    void OnFirstFrame() override { Add("first"); }
    void OnFrame() override { Add("frame"); }
    void OnDestroyed() override { Add("destroyed"); }
};
}  // namespace

TEST(Lifecycle, Smoke) {
    Engine e;
    std::vector<std::string> log;
    auto& a = e.CreateObject("a");
    auto& r = a.AddComponent<Recorder>();
    r.log = &log;
    r.id = "a";
    e.Step();
    e.Destroy(a);
    EXPECT_FALSE(log.empty());
}
