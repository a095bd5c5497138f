// office-hours-save: looks into and converts save files.
//
//   office-hours-save show FILE                  print the record of FILE (.json or .bin, or a .bak or
//                                                .corrupt-* file the game kept of one) as JSON
//   office-hours-save to-json IN.bin OUT.json    the binary save's record as a JSON save
//   office-hours-save to-bin IN.json OUT.bin     the JSON save's record as a binary save
//
// The input is never changed; the output is the record as the game writes it (compact, no byte-order
// mark), unknown members kept. Exit codes: 0 done, 1 the input holds no readable record (missing,
// empty, malformed, not a string stream) or a file could not be written, 2 bad usage.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/io/Files.h"
#include "engine/reflect/Fields.h"
#include "game/progression/Persistent.h"

#ifndef OH_VERSION
#define OH_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "office-hours-save";

struct ToolError {
    int code;
    std::string message;
};

// The kind of save a file holds, from its name: the game's own "data.bin", and what it keeps beside
// it ("data.bin.bak", "data.bin.corrupt-20261224-101500", "...-2"), are all binary saves.
std::string SaveExtension(const std::string& path) {
    std::string name = Engine::Files::GetFileName(path);
    if (name.size() > 4 && name.ends_with(".bak")) name.resize(name.size() - 4);
    if (std::size_t at = name.rfind(".corrupt-"); at != std::string::npos) name.resize(at);
    return Engine::Files::GetExtension(name);
}

void RequireExtension(const std::string& path, std::string_view extension, bool keptFilesToo) {
    const std::string found = keptFilesToo ? SaveExtension(path) : Engine::Files::GetExtension(path);
    if (found != extension)
        throw ToolError{2, path + ": expected a file name ending in " + std::string(extension) +
                               (keptFilesToo ? " (or a .bak or .corrupt-* file of one)" : "")};
}

// The record's JSON text as stored in `path`, checked to read as a record.
std::string ReadRecordText(const std::string& path) {
    if (!Engine::Files::Exists(path)) throw ToolError{1, path + ": no such file"};
    bool binary = SaveExtension(path) == Persistent::binExtension;
    std::optional<std::string> text = binary ? Persistent::BinFileToJson(path)
                                             : std::optional<std::string>(Persistent::JsonFileToJson(path));
    if (!text)
        throw ToolError{1, path + ": the stream's root object is not a string, so it holds no save record"};
    if (text->empty()) throw ToolError{1, path + ": the file is empty"};
    // JsonToData reads null as a fresh record, which is right for the game but no record to convert.
    Engine::Json parsed;
    try {
        parsed = Engine::Json::parse(*text);
    } catch (const Engine::Json::exception& e) {
        throw ToolError{1, path + ": not valid JSON: " + e.what()};
    }
    if (!parsed.is_object())
        throw ToolError{1, path + ": holds " + std::string(Engine::JsonKind(parsed)) + ", not a save record"};
    if (!Persistent::JsonToData(*text, path)) throw ToolError{1, path + ": no save record"};
    // Compact, without a byte-order mark or line breaks, as the game writes it; members this version
    // does not know survive the trip.
    return parsed.dump();
}

void Show(const std::string& file) {
    if (SaveExtension(file) != Persistent::binExtension)
        RequireExtension(file, Persistent::jsonExtension, true);
    std::string text = ReadRecordText(file);
    std::printf("%s\n", Persistent::DataToJson(*Persistent::JsonToData(text, file)).c_str());
}

void Convert(bool toJson, const std::string& in, const std::string& out) {
    RequireExtension(in, toJson ? Persistent::binExtension : Persistent::jsonExtension, true);
    RequireExtension(out, toJson ? Persistent::jsonExtension : Persistent::binExtension, false);
    std::string text = ReadRecordText(in);
    if (toJson)
        Persistent::JsonToJsonFile(text, out);
    else
        Persistent::JsonToBinFile(text, out);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Looks into and converts Office Hours save files.", kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + OH_VERSION);
    app.require_subcommand(1);
    app.footer(
        "Exit codes: 0 done, 1 the input holds no readable record or a file could not be written, 2 bad "
        "usage.");
    std::string file, in, out;
    CLI::App* show = app.add_subcommand("show", "print the record of FILE (.json or .bin) as JSON");
    show->add_option("FILE", file, "save file")->required();
    CLI::App* toJson = app.add_subcommand("to-json", "the binary save's record as a JSON save");
    toJson->add_option("IN.bin", in, "binary save file")->required();
    toJson->add_option("OUT.json", out, "JSON save file to write")->required();
    CLI::App* toBin = app.add_subcommand("to-bin", "the JSON save's record as a binary save");
    toBin->add_option("IN.json", in, "JSON save file")->required();
    toBin->add_option("OUT.bin", out, "binary save file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgram, e.what(), kProgram);
        return 2;
    }
    try {
        if (show->parsed())
            Show(file);
        else
            Convert(toJson->parsed(), in, out);
        return 0;
    } catch (const ToolError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.message.c_str());
        return e.code;
    } catch (const std::exception& e) {
        // SaveFileError and IoError name the file and what was wrong with it.
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 1;
    }
}
