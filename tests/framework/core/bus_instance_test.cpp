#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hotupdate.h"

namespace {

std::string Demangled(const std::string& symbol) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

}  // namespace

// A game module binds to the instance the framework library offers. A bus whose instance the
// library does not offer has one in the app and another in the module, and they never meet.
TEST(BusInstanceTest, EveryBusKeepsItsInstanceInTheFrameworkLibrary) {
    std::vector<std::string> offered;
    for (const std::string& symbol :
         engine::hotupdate::RunningInterface("libframework.so").symbols) {
        offered.push_back(Demangled(symbol));
    }
    struct Instance {
        std::string_view prefix;  // of the demangled name, up to the bus's template arguments
        std::string_view suffix;
    };
    const Instance buses[] = {
        {"EventBusBase<UIDispatcher, ", ">::instance"},
        {"EventBusBase<CommonDispatcher, ", ">::instance"},
        {"EventBusBase<BattleDispatcher, ", ">::instance"},
        {"EventBusBase<NetHttpEventDispatcher, ", ">::instance"},
        {"EventBusBase<SDK::Common::SDKEventDispatcher, ", ">::instance"},
        {"Singleton<SocketDispatcher>", "::Instance()::instance"},
        {"Singleton<SDK::Common::SocketDispatcher>", "::Instance()::instance"},
    };
    for (const Instance& bus : buses) {
        EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const std::string& name) {
            return name.starts_with(bus.prefix) && name.ends_with(bus.suffix);
        })) << bus.prefix;
    }
}
