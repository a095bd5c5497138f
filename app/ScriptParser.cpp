// Reading script text into commands; every problem names the file and the line.
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/ScriptPlayer.h"
#include "engine/input/Input.h"

namespace {

using Op = ScriptCommand::Op;

// Argument kinds: n a coordinate or distance, s seconds (not negative), k a key name, f a file,
// r a reference.
struct Grammar {
    Op op;
    // One letter per argument, in the order written, so the string's length is also the number of
    // arguments the command takes: "nns" for hold means three, the last a duration.
    const char* kinds;
    // Quoted at the end of argument errors as the form that was expected.
    const char* usage;
};

// The table is built on the first call and then shared, so the references ParseScript takes into
// it stay valid. A new command needs a row here, an Op, and a case in ScriptedPlay::Begin; if it
// spans frames, Continue must handle it too.
const std::map<std::string, Grammar>& Commands() {
    static const std::map<std::string, Grammar> commands = {
        {"wait", {Op::Wait, "s", "wait SECONDS"}},
        {"down", {Op::Down, "nn", "down X Y"}},
        {"move", {Op::Move, "nn", "move X Y"}},
        {"up", {Op::Up, "nn", "up X Y"}},
        {"tap", {Op::Tap, "nn", "tap X Y"}},
        {"hold", {Op::Hold, "nns", "hold X Y SECONDS"}},
        {"drag", {Op::Drag, "nnnns", "drag X1 Y1 X2 Y2 SECONDS"}},
        {"key", {Op::Key, "k", "key NAME"}},
        {"keydown", {Op::KeyDown, "k", "keydown NAME"}},
        {"keyup", {Op::KeyUp, "k", "keyup NAME"}},
        {"mouse-move", {Op::MouseMove, "nn", "mouse-move DX DY"}},
        {"screenshot", {Op::Screenshot, "f", "screenshot FILE"}},
        {"tap-ref", {Op::TapRef, "r", "tap-ref REF"}},
        {"hold-ref", {Op::HoldRef, "rs", "hold-ref REF SECONDS"}},
        {"drag-ref", {Op::DragRef, "rrs", "drag-ref REF1 REF2 SECONDS"}},
    };
    return commands;
}

// The names come out in alphabetical order because the map is sorted by key.
std::string CommandList() {
    std::string out;
    for (auto& [name, grammar] : Commands()) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// One reader is made for each script line, so that every error raised while reading it carries the
// right file and line number.
class LineReader {
  public:
    LineReader(const std::string& file, int line) : file_(file), line_(line) {}

    // Being noreturn matters to the callers: they carry on after a failed check without a return,
    // relying on the throw to stop them.
    [[noreturn]] void Fail(const std::string& problem) const {
        throw ScriptError(file_ + ":" + std::to_string(line_) + ": " + problem);
    }

    // Words of one line; quoted words keep their spaces; a # outside quotes ends the line.
    std::vector<std::string> Split(const std::string& text) const {
        std::vector<std::string> words;
        std::size_t i = 0;
        // Each branch either moves i forward or leaves the loop. Quotes and # also end a bare
        // word, so tap-ref "A B" gives two words, and so does ab"c d" (ab, then c d).
        while (i < text.size()) {
            char c = text[i];
            // The carriage return counts as a blank because the file is opened in binary mode,
            // where lines ending in CR LF keep their CR.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                // There is no escape for a quote inside quotes. An empty pair "" does produce a
                // word, an empty one, which is then left to the checks for its argument kind.
                std::size_t end = text.find('"', i + 1);
                if (end == std::string::npos) Fail("a quoted argument is not closed");
                words.push_back(text.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                // The character at i is not a delimiter here, so the word found has at least one
                // character and the loop advances.
                std::size_t end = text.find_first_of(" \t\r#\"", i);
                if (end == std::string::npos) end = text.size();
                words.push_back(text.substr(i, end - i));
                i = end;
            }
        }
        return words;
    }

    // The whole word has to be a number: "12px" stops from_chars before the end and is refused, as
    // is an empty word. Parsing does not depend on the locale, so the decimal separator is always
    // a point.
    float Number(const std::string& word, const char* usage, bool seconds) const {
        float value = 0;
        const char* first = word.data();
        const char* last = first + word.size();
        // from_chars accepts a leading minus but not a plus, so the plus is stepped over by hand
        // and "+5" reads as 5.
        if (!word.empty() && *first == '+') ++first;
        auto [end, error] = std::from_chars(first, last, value);
        // The finite test is needed because from_chars also reads "inf" and "nan" successfully.
        if (error != std::errc() || end != last || !std::isfinite(value))
            Fail("\"" + word + "\" is not a number; expected " + usage);
        if (seconds && value < 0) Fail("a duration cannot be negative (\"" + word + "\"); expected " + usage);
        return value;
    }

    // Checks the spelling only. Whether the reference names anything is found out when its command
    // begins, since the object may not exist until the game has run for a while.
    void Reference(const std::string& word, const char* usage) const {
        if (word.empty()) Fail(std::string("an empty reference; expected ") + usage);
        if (word.find('/') != std::string::npos) return;  // an object path: names may hold anything
        // Field references: brackets hold a whole number and close before the next part.
        std::size_t i = 0;
        // For "T.list[2][0].x" the first pass checks 2 and finds '[' after the bracket, the second
        // checks 0 and finds '.', and the search then ends.
        while ((i = word.find('[', i)) != std::string::npos) {
            std::size_t close = word.find(']', i);
            // A missing ']' is turned into an empty index, so it fails the digit test just as "[]"
            // does, and close is a real position by the time i is set from it.
            std::string index = close == std::string::npos ? "" : word.substr(i + 1, close - i - 1);
            bool digits = !index.empty() && index.find_first_not_of("0123456789") == std::string::npos;
            if (!digits)
                Fail("bad index in reference \"" + word + "\"; expected FIELD[N] with a whole number N");
            i = close + 1;
            if (i < word.size() && word[i] != '.' && word[i] != '[')
                Fail("bad reference \"" + word + "\"; expected Type.field[N].field");
        }
    }

  private:
    // Held by reference, so the string must outlive the reader; ParseScript's own parameter does.
    const std::string& file_;
    int line_;
};

}  // namespace

// The first problem throws, so a caller gets either a complete script or none.
Script ParseScript(const std::string& text, const std::string& file) {
    Script script;
    script.file = file;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, because continue still runs the increment; the
    // numbers match what a text editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        LineReader reader(file, number);
        std::vector<std::string> words = reader.Split(line);
        if (words.empty()) continue;
        auto it = Commands().find(words[0]);
        if (it == Commands().end())
            reader.Fail("unknown command \"" + words[0] + "\"; expected one of " + CommandList());
        const Grammar& grammar = it->second;
        std::string kinds = grammar.kinds;
        // Subtracting one cannot wrap because empty lines were skipped above. The check must come
        // before the argument loop, which indexes words by the length of kinds.
        if (words.size() - 1 != kinds.size())
            reader.Fail(words[0] + " takes " + std::to_string(kinds.size()) + " argument" +
                        (kinds.size() == 1 ? "" : "s") + ", found " + std::to_string(words.size() - 1) +
                        "; expected " + grammar.usage);
        ScriptCommand command;
        command.op = grammar.op;
        // Kept so that errors found while playing can still name the script line.
        command.line = number;
        // Numbers and texts go to separate lists, each counted from zero, and ScriptedPlay::Begin
        // relies on that. For "hold-ref Menu/Play 2" the path is words[0] and the 2 is numbers[0],
        // although it is the second argument.
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const std::string& word = words[i + 1];
            switch (kinds[i]) {
                case 'n':
                case 's':
                    command.numbers.push_back(reader.Number(word, grammar.usage, kinds[i] == 's'));
                    break;
                case 'k':
                    if (!Engine::Input::IsKeyName(word))
                        reader.Fail("unknown key \"" + word +
                                    "\"; expected a key name as SDL writes it, in lower case (\"space\", "
                                    "\"a\", \"escape\", \"left\")");
                    command.words.push_back(word);
                    break;
                case 'f':
                    if (word.empty())
                        reader.Fail(std::string("an empty file name; expected ") + grammar.usage);
                    command.words.push_back(word);
                    break;
                case 'r':
                    reader.Reference(word, grammar.usage);
                    command.words.push_back(word);
                    break;
            }
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}
