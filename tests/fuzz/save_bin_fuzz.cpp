// Fuzz target: a release save file (an MS-NRBF stream holding the record's JSON) as the game reads it
// at every start, and as the save tool reads it. Bad input may only ever be reported, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/io/Nrbf.h"
#include "game/progression/Persistent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    Persistent::Reading reading = Persistent::ReadBytes(bytes, /*binary=*/true, "fuzz.bin");
    // An intact record must survive its own round trip exactly.
    if (reading.intact) {
        std::vector<std::uint8_t> again =
            Engine::Nrbf::WriteStringRoot(Persistent::DataToJson(*reading.record));
        Persistent::Reading second = Persistent::ReadBytes(again, true, "again.bin");
        if (!second.intact || *second.record != *reading.record) __builtin_trap();
    }
    try {
        if (auto text = Engine::Nrbf::ReadStringRoot(bytes, "fuzz.bin"))
            Persistent::JsonToData(*text, "fuzz.bin");
    } catch (const Engine::NrbfError&) {
    } catch (const SaveFileError&) {
    }
    return 0;
}
