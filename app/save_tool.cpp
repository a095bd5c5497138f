// office-hours-save: looks into and converts save files.
//
//   office-hours-save show FILE                  print the record of FILE (.json or .bin) as JSON
//   office-hours-save to-json IN.bin OUT.json    the binary save's record as a JSON save
//   office-hours-save to-bin IN.json OUT.bin     the JSON save's record as a binary save
//
// The input is never changed. Exit codes: 0 done, 1 the input holds no readable record (missing,
// empty, malformed, not a string stream) or a file could not be written, 2 bad usage.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/io/Files.h"
#include "game/progression/Persistent.h"

namespace {

constexpr const char* kProgram = "office-hours-save";

struct ToolError {
    int code;
    std::string message;
};

std::string Usage() {
    return std::string("usage: ") + kProgram + " show FILE\n       " + kProgram +
           " to-json IN.bin OUT.json\n       " + kProgram + " to-bin IN.json OUT.bin\n";
}

void RequireExtension(const std::string& path, std::string_view extension) {
    if (Engine::Files::GetExtension(path) != extension)
        throw ToolError{2, path + ": expected a file name ending in " + std::string(extension)};
}

// The record's JSON text as stored in `path`, checked to read as a record.
std::string ReadRecordText(const std::string& path) {
    if (!Engine::Files::Exists(path)) throw ToolError{1, path + ": no such file"};
    bool binary = Engine::Files::GetExtension(path) == Persistent::binExtension;
    std::optional<std::string> text = binary ? Persistent::BinFileToJson(path)
                                             : std::optional<std::string>(Persistent::JsonFileToJson(path));
    if (!text)
        throw ToolError{1, path + ": the stream's root object is not a string, so it holds no save record"};
    if (text->empty()) throw ToolError{1, path + ": the file is empty"};
    if (!Persistent::JsonToData(*text, path)) throw ToolError{1, path + ": no save record"};
    return *text;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "show") {
        const std::string& file = args[1];
        if (Engine::Files::GetExtension(file) != Persistent::binExtension)
            RequireExtension(file, Persistent::jsonExtension);
        std::string text = ReadRecordText(file);
        std::printf("%s\n", Persistent::DataToJson(*Persistent::JsonToData(text, file)).c_str());
        return 0;
    }
    if (args.size() == 3 && (args[0] == "to-json" || args[0] == "to-bin")) {
        const bool toJson = args[0] == "to-json";
        RequireExtension(args[1], toJson ? Persistent::binExtension : Persistent::jsonExtension);
        RequireExtension(args[2], toJson ? Persistent::jsonExtension : Persistent::binExtension);
        // The text goes over unchanged, so members this version does not know survive the trip.
        std::string text = ReadRecordText(args[1]);
        if (toJson)
            Persistent::JsonToJsonFile(text, args[2]);
        else
            Persistent::JsonToBinFile(text, args[2]);
        return 0;
    }
    throw ToolError{2, args.empty() ? "no command given" : "unknown command or wrong number of arguments"};
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ToolError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.message.c_str());
        if (e.code == 2) std::fprintf(stderr, "%s", Usage().c_str());
        return e.code;
    } catch (const std::exception& e) {
        // SaveFileError and IoError name the file and what was wrong with it.
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 1;
    }
}
