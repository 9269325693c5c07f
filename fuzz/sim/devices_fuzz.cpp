// libFuzzer target: the simulator's --devices file. The input is the file's text; a set it
// accepts gives devices whose state can be printed; one it refuses says why.
// Seeds: fuzz/sim/corpus/sim_devices_fuzz/; dictionary: fuzz/sim/devices.dict.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "device.h"
#include "params.h"

using namespace panelsim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Json::Value params = [] {
        Json::Value doc;
        std::string why;
        if (LoadDocument(DefaultDocumentText(), doc, why) != 0) __builtin_trap();
        return doc;
    }();
    GenerateOptions options;
    options.logSize = 1000;
    std::vector<Device> devices;
    std::string why;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (LoadDevices(text, options, params, devices, why) != 0) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    for (const Device& d : devices) {
        if (DeviceStateText(d).empty()) __builtin_trap();
    }
    return 0;
}
