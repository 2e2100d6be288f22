// A small hot-update module for the runtime's tests. Built several ways: PROBE_TYPE_NAME names
// the one component type its entry point registers; PROBE_WITHOUT_ENTRY leaves the entry out;
// PROBE_ENTRY_THROWS makes the entry fail.
#include <stdexcept>
#include <string>

#include "platform/hotupdate.h"
#include "platform/scene.h"
#include "platform/template.h"

namespace {

// Shows that the module's own code ran on an instance: Awake renames the object after the field
// the template set.
class HotUpdateProbe : public engine::Behaviour {
  public:
    int level = 0;

  protected:
    void Awake() override {
        gameObject().SetName(std::string(PROBE_TYPE_NAME) + " level " + std::to_string(level));
    }
};

}  // namespace

#ifndef PROBE_WITHOUT_ENTRY
extern "C" void RfHotUpdateModuleEntry(engine::TypeRegistry& registry) {
#ifdef PROBE_ENTRY_THROWS
    (void)registry;
    throw std::runtime_error("the probe refuses to start");
#else
    registry.Register<HotUpdateProbe>(PROBE_TYPE_NAME).Field("level", &HotUpdateProbe::level);
#endif
}
// The entry point's signature is the runtime's.
static_assert(std::is_same_v<decltype(&RfHotUpdateModuleEntry), engine::hotupdate::ModuleEntry>);
#else
// A module with other exports but no entry point.
extern "C" int RfHotUpdateProbeWithoutEntry() {
    return 1;
}
#endif
