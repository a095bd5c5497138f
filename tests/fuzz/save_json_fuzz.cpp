// Fuzz target: a development save file (the record's JSON text) as the game reads it at every start,
// member by member, and as the strict reader of the tools does.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "game/progression/Persistent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    Persistent::Reading reading = Persistent::ReadBytes(bytes, /*binary=*/false, "fuzz.json");
    if (reading.record) {
        // Whatever was read, intact or repaired, writes out as a record that reads back the same.
        const std::string json = Persistent::DataToJson(*reading.record);
        Persistent::Reading again = Persistent::ReadBytes(
            std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()), false, "again.json");
        if (!again.intact || *again.record != *reading.record) __builtin_trap();
    }
    try {
        Persistent::JsonToData(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const SaveFileError&) {
    }
    return 0;
}
