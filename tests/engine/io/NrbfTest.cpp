// The release save file is an MS-NRBF stream: these tests pin the exact bytes we write and check that
// the reader accepts what a .NET BinaryFormatter writes for other roots, and rejects broken streams
// with an error instead of crashing or reading past the end.
#include "engine/io/Nrbf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Engine::NrbfError;
using Engine::Nrbf::ReadStringRoot;
using Engine::Nrbf::WriteStringRoot;

// Encodes the value as four little-endian bytes, the order the stream uses for its integers. The
// cast to unsigned comes first so that the shifts work on a plain bit pattern for negative values
// too: I32(-6) gives FA FF FF FF, and I32(306), which is 0x132, gives 32 01 00 00.
Bytes I32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// A LengthPrefixedString short enough for a one-byte prefix.
Bytes Str(std::string_view text) {
    // Sized up front: GCC 12 at -O2 warns falsely about inserting into a one-byte vector.
    Bytes out(text.size() + 1);
    // Holds for up to 127 bytes of text. From 128 on, the top bit would announce another prefix
    // byte, and the cast drops whatever lies above 255. Longer texts in these tests spell out
    // their prefix by hand, as {0xC8, 0x01} for 200.
    out[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}

// Joins the parts in order. A braced list such as {0x0D, 0x02} becomes a Bytes of exactly those
// values, so raw record bytes can stand beside the results of I32 and Str.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The bytes of the text with no length prefix, for tests that write the prefix themselves, even a
// wrong one: StringPastEnd announces 127 bytes and supplies three.
Bytes Ascii(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// SerializedStreamHeader: RootId 1, HeaderId -1, version 1.0.
const Bytes kHeader = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                       0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The elements have to add up to the announced 306: "a", a null, the reference, two nulls, "b" and
// 300 nulls make 1 + 1 + 1 + 2 + 1 + 300. Changing a null run means changing the length too, or
// the stream becomes malformed. 0x0D holds its count in one byte and 0x0E in four, so 300 needs
// the latter. kHeader must stay above, because these constants are initialised in the order they
// appear.
const Bytes kStringArray = Cat({kHeader,
                                {0x11},
                                I32(1),
                                I32(306),  // ArraySingleString id 1, 306 elements
                                {0x06},
                                I32(2),
                                Str("a"),  // "a"
                                {0x0A},    // null
                                {0x09},
                                I32(2),        // the same "a" again
                                {0x0D, 0x02},  // two nulls
                                {0x06},
                                I32(3),
                                Str("b"),  // "b"
                                {0x0E},
                                I32(300),  // 300 nulls
                                {0x0B}});

// What BinaryFormatter writes for an object of
//   class Player { int level; string name; string nick; Item item; Item other; Guid token; int[] scores; }
//   class Item { int id; string label; }
// with name and nick the same string, two Items (the second reusing the first one's metadata) and a
// Guid written inline.
const Bytes kClass = Cat({
    kHeader,
    {0x0C},
    I32(2),
    Str("Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"),
    {0x05},
    I32(1),
    Str("Player"),
    I32(7),
    Str("level"),
    Str("name"),
    Str("nick"),
    Str("item"),
    Str("other"),
    Str("token"),
    Str("scores"),
    {0x00, 0x01, 0x01, 0x04, 0x04, 0x03,
     0x07},  // Primitive, String, String, Class, Class, SystemClass, PrimitiveArray
    {0x08},
    Str("Item"),
    I32(2),
    Str("Item"),
    I32(2),
    Str("System.Guid"),
    {0x08},
    I32(2),  // library of Player
    I32(7),  // level
    {0x06},
    I32(3),
    Str("Ann"),  // name
    {0x09},
    I32(3),  // nick: same string
    {0x09},
    I32(4),  // item
    {0x09},
    I32(5),  // other
    {0x04},
    I32(-6),
    Str("System.Guid"),
    I32(11),  // token, inline
    Str("_a"),
    Str("_b"),
    Str("_c"),
    Str("_d"),
    Str("_e"),
    Str("_f"),
    Str("_g"),
    Str("_h"),
    Str("_i"),
    Str("_j"),
    Str("_k"),
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x08, 0x07, 0x07, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02},
    I32(0x12345678),
    {0x34, 0x12, 0x78, 0x56, 1, 2, 3, 4, 5, 6, 7, 8},
    {0x09},
    I32(8),  // scores
    {0x05},
    I32(4),
    Str("Item"),
    I32(2),
    Str("id"),
    Str("label"),
    {0x00, 0x01},
    {0x08},
    I32(2),
    I32(1),
    {0x06},
    I32(9),
    Str("pen"),
    {0x01},
    I32(5),
    I32(4),  // ClassWithId: another Item
    I32(2),
    {0x0A},
    {0x0F},
    I32(8),
    I32(2),
    {0x08},
    I32(10),
    I32(20),
    {0x0B},
});

struct Fixture {
    // Only labels failures. It is a bare pointer, so the text must outlive the fixture, as the
    // string literals used here do.
    const char* name;
    Bytes stream;
};

// Streams whose root is not a string: each must read as "none".
std::vector<Fixture> NonStringRoots() {
    // Each stream is complete and ends in MessageEnd (0x0B), because EveryTruncationIsAnError also
    // takes this list and expects every shorter prefix to fail; a stray byte after the end would
    // make one of the cuts valid. References may point forward: UntypedClass refers to object 3
    // before the record that defines it. In ObjectArray the 3L is written as two I32 halves, low
    // half first, and the character takes two UTF-8 bytes.
    return {
        // A boxed int 42.
        {"Int32", Cat({kHeader,
                       {0x04},
                       I32(1),
                       Str("System.Int32"),
                       I32(1),
                       Str("m_value"),
                       {0x00},
                       {0x08},
                       I32(42),
                       {0x0B}})},
        {"Int32Array", Cat({kHeader, {0x0F}, I32(1), I32(3), {0x08}, I32(1), I32(2), I32(3), {0x0B}})},
        {"StringArray", kStringArray},
        {"Class", kClass},
        // Members without type information are each a record of their own.
        {"UntypedClass", Cat({kHeader,  {0x0C},     I32(2),       Str("Lib"), {0x03},
                              I32(1),   Str("Box"), I32(3),       Str("a"),   Str("b"),
                              Str("c"), I32(2),     {0x08, 0x08}, I32(5),     {0x09},
                              I32(3),   {0x0A},     {0x02},       I32(3),     Str("System.Object"),
                              I32(0),   {0x0B}})},
        // int[2,3]
        {"RectangularArray", Cat({kHeader,
                                  {0x07},
                                  I32(1),
                                  {0x02},
                                  I32(2),
                                  I32(2),
                                  I32(3),
                                  {0x00, 0x08},
                                  I32(1),
                                  I32(2),
                                  I32(3),
                                  I32(4),
                                  I32(5),
                                  I32(6),
                                  {0x0B}})},
        // int[][] with a lower bound, holding { {9}, null }.
        {"JaggedArray", Cat({kHeader,
                             {0x07},
                             I32(1),
                             {0x04},
                             I32(1),
                             I32(2),
                             I32(5),
                             {0x07, 0x08},
                             {0x0F},
                             I32(2),
                             I32(1),
                             {0x08},
                             I32(9),
                             {0x0A},
                             {0x0B}})},
        // object[] { 'é', 1.5m, 3L } boxed through MemberPrimitiveTyped.
        {"ObjectArray", Cat({kHeader,
                             {0x10},
                             I32(1),
                             I32(3),
                             {0x08, 0x03, 0xC3, 0xA9},
                             {0x08, 0x05},
                             Str("1.5"),
                             {0x08, 0x09},
                             I32(3),
                             I32(0),
                             {0x0B}})},
    };
}

// Plain ASCII of 105 bytes, below the 128 at which the length prefix grows to two bytes. Editing
// the text means changing the 0x69 and the size check in FreshSaveIsTheExactStream as well.
const std::string kFreshSave =
    R"({"currentStage":0,"currencies":[],"unlockedItems":[],"equippedItems":[],"cosmeticsOnboardingShown":false})";

TEST(NrbfWriter, FreshSaveIsTheExactStream) {
    // The header is spelled out instead of taken from kHeader, so a mistaken edit of that shared
    // constant cannot change what this test expects.
    const Bytes expected = Cat({{0x00},                    // SerializedStreamHeader
                                {0x01, 0x00, 0x00, 0x00},  // RootId 1
                                {0xFF, 0xFF, 0xFF, 0xFF},  // HeaderId -1
                                {0x01, 0x00, 0x00, 0x00},  // MajorVersion 1
                                {0x00, 0x00, 0x00, 0x00},  // MinorVersion 0
                                {0x06},                    // BinaryObjectString
                                {0x01, 0x00, 0x00, 0x00},  // ObjectId 1
                                {0x69},                    // 105 bytes of text
                                Ascii(kFreshSave),
                                {0x0B}});  // MessageEnd
    // Stops before the comparison if the text no longer matches the 0x69 above, which is easier to
    // understand than a mismatch somewhere in the bytes.
    ASSERT_EQ(kFreshSave.size(), 105u);
    EXPECT_EQ(WriteStringRoot(kFreshSave), expected);
}

TEST(NrbfWriter, TwoHundredCharacterTextHasTwoByteLengthPrefix) {
    const std::string text(200, 'x');
    // 200 is binary 11001000. Its low seven bits, 0x48, go first with the top bit set, giving
    // 0xC8; the rest, 200 >> 7 = 1, follows with the top bit clear.
    const Bytes expected = Cat({kHeader, {0x06}, I32(1), {0xC8, 0x01}, Ascii(text), {0x0B}});
    EXPECT_EQ(WriteStringRoot(text), expected);
}

TEST(NrbfWriter, LengthPrefixUsesSevenBitsPerByte) {
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // Lengths on both sides of the points where the prefix gains a byte: 2^7, 2^14 and 2^21. 16383
    // still fits in two bytes as 0xFF, 0x7F. For 16384 the two low groups of seven bits are zero
    // and go out as 0x80, 0x80, then the third group carries the 1 without a continuation bit.
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {2097151, {0xFF, 0xFF, 0x7F}},
        {2097152, {0x80, 0x80, 0x80, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        const Bytes stream = WriteStringRoot(text);
        // 22 bytes precede the prefix: 17 of header, one of record type and four of object id. The
        // final 1 is MessageEnd. This is an ASSERT because the next line forms iterators from
        // these sizes and would run past the end of a stream that came out too short.
        ASSERT_EQ(stream.size(), 22 + c.prefix.size() + c.length + 1);
        EXPECT_EQ(Bytes(stream.begin() + 22, stream.begin() + 22 + c.prefix.size()), c.prefix);
        EXPECT_EQ(stream.back(), 0x0B);
        EXPECT_EQ(ReadStringRoot(stream), text);
    }
}

TEST(NrbfReader, RoundTripsTexts) {
    using namespace std::string_literals;
    // The empty text is a zero prefix with nothing behind it. The literal with \x9F is split
    // before the "e", which is a hex digit and would otherwise be read as part of the escape. The
    // s suffix keeps all ten characters of the text with the NUL; without it the string would end
    // after "nul". The 300 newlines need a two-byte prefix.
    const std::string texts[] = {"", kFreshSave,
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e \xE2\x98\x95 \xF0\x9F\x98\x80",
                                 "nul\0inside"s, std::string(300, '\n')};
    for (const std::string& text : texts) {
        EXPECT_EQ(ReadStringRoot(WriteStringRoot(text)), text);
    }
}

TEST(NrbfReader, IgnoresBytesAfterMessageEnd) {
    // A shorter stream written over a longer one without truncating keeps the old tail.
    Bytes file = WriteStringRoot(std::string(500, 'o') + kFreshSave);
    const Bytes shorter = WriteStringRoot(kFreshSave);
    // Overwrites the first 129 of 630 bytes, so 501 old bytes stay behind the new MessageEnd. They
    // finish with a 0x0B of their own, so the end has to be found by parsing from the front, not
    // by looking at the last byte.
    std::copy(shorter.begin(), shorter.end(), file.begin());
    EXPECT_EQ(ReadStringRoot(file), kFreshSave);

    Bytes garbage = shorter;
    // The tail holds 0x63, a record type that UnknownRecord expects to be refused, and another
    // 0x0B. The reader must stop at the first MessageEnd instead of parsing on.
    garbage.insert(garbage.end(), {0xFF, 0x00, 0x63, 0x0B});
    EXPECT_EQ(ReadStringRoot(garbage), kFreshSave);
}

TEST(NrbfReader, FindsTheRootByIdAfterALibrary) {
    // The root is the object whose id equals the header's RootId, here 1, not the first record:
    // library 5 comes before it and has to be passed over.
    const Bytes stream = Cat({kHeader, {0x0C}, I32(5), Str("Lib"), {0x06}, I32(1), Str("root"), {0x0B}});
    EXPECT_EQ(ReadStringRoot(stream), "root");
}

TEST(NrbfReader, NonStringRootsReadAsNone) {
    for (const Fixture& fixture : NonStringRoots()) {
        SCOPED_TRACE(fixture.name);
        // A well-formed stream with another kind of root gives nullopt, while a broken one throws
        // NrbfError, so a caller can tell the two apart.
        EXPECT_EQ(ReadStringRoot(fixture.stream), std::nullopt);
    }
}

TEST(NrbfReader, EveryTruncationIsAnError) {
    std::vector<Fixture> fixtures = NonStringRoots();
    fixtures.push_back({"FreshSave", WriteStringRoot(kFreshSave)});
    fixtures.push_back({"LongText", WriteStringRoot(std::string(200, 'x'))});
    for (const Fixture& fixture : fixtures) {
        // The length stops one short of the whole, so the last cut loses just MessageEnd. That one
        // must fail too, although a string root has been read in full by then: the result may be
        // returned only once the end record has been seen.
        for (std::size_t length = 0; length < fixture.stream.size(); ++length) {
            SCOPED_TRACE(std::string(fixture.name) + " cut to " + std::to_string(length) + " bytes");
            // An exact-size copy, so that the sanitizer build catches any read past the end.
            const Bytes cut(fixture.stream.begin(), fixture.stream.begin() + length);
            // ADD_FAILURE is reached only if nothing was thrown, and it lets the remaining cuts
            // run. An exception of another type is not caught here and fails the test.
            try {
                ReadStringRoot(cut, "cut.bin");
                ADD_FAILURE() << "a truncated stream was accepted";
            } catch (const NrbfError& error) {
                // The offset may equal the length, when the data stops just where the next field
                // should start. Anything larger would point outside the input; for the empty cut
                // only 0 is left.
                EXPECT_LE(error.Offset(), length);
                EXPECT_EQ(error.Source(), "cut.bin");
            }
        }
    }
}

TEST(NrbfReader, MalformedStreamsNameTheOffsetAndTheProblem) {
    struct Case {
        const char* name;
        Bytes stream;
        // Counted from the start of the stream. It is mostly the field at fault rather than the
        // start of its record.
        std::size_t offset;
        const char* detail;
    };
    // Takes 13 bytes, so behind the 17 of the header the member's type code sits at byte 30 and
    // whatever follows it at 31.
    const Bytes member = Cat({{0x04}, I32(1), Str("C"), I32(1), Str("m")});  // one member, type follows
    // The first record starts at byte 17, its id is at 18 and the next field at 22. In
    // DanglingReference a four-byte length follows, so the inner record is at 26 and its id, which
    // is reported, at 27. HugePrimitiveArray is reported at the record's start instead.
    // PrefixOver2G decodes to 8 << 28 = 2^31, one above the limit. TooManyElements multiplies to
    // 2^32, which would wrap to 0 in 32 bits.
    const Case cases[] = {
        {"Empty", {}, 0, "SerializedStreamHeader"},
        {"NotAHeader", Cat({{0x01}, I32(1), I32(1)}), 0, "found record type 0x01"},
        {"Version2", Cat({{0x00}, I32(1), I32(-1), I32(2), I32(0), {0x0B}}), 9, "version 1.0"},
        {"UnknownRecord", Cat({kHeader, {0x63}}), 17, "found record type 0x63"},
        {"NullAtTopLevel", Cat({kHeader, {0x0A}, {0x0B}}), 17, "found record type 0x0A"},
        {"MethodCall", Cat({kHeader, {0x15}}), 17, "found record type 0x15"},
        {"SixBytePrefix", Cat({kHeader, {0x06}, I32(1), {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}}), 22,
         "longer than 5 bytes"},
        {"PrefixOver2G", Cat({kHeader, {0x06}, I32(1), {0x80, 0x80, 0x80, 0x80, 0x08}}), 22,
         "exceeds 2^31-1"},
        {"StringPastEnd", Cat({kHeader, {0x06}, I32(1), {0x7F}, Ascii("abc")}), 23, "stream ends"},
        {"HugePrimitiveArray", Cat({kHeader, {0x0F}, I32(1), I32(0x7FFFFFFF), {0x08}}), 17, "cannot fit"},
        {"NegativeArrayLength", Cat({kHeader, {0x11}, I32(1), I32(-1)}), 22, "negative"},
        {"HugeMemberCount", Cat({kHeader, {0x05}, I32(1), Str("C"), I32(0x7FFFFFFF)}), 24, "cannot fit"},
        {"DanglingReference", Cat({kHeader, {0x11}, I32(1), I32(1), {0x09}, I32(7), {0x0B}}), 27,
         "never defines"},
        {"MissingRoot", Cat({kHeader, {0x06}, I32(2), Str("x"), {0x0B}}), 24, "root object 1"},
        {"DuplicateId", Cat({kHeader, {0x11}, I32(1), I32(1), {0x06}, I32(1), Str("x"), {0x0B}}), 27,
         "defined twice"},
        {"UnknownMetadata", Cat({kHeader, {0x01}, I32(1), I32(9)}), 22, "no earlier class"},
        {"NullRunOutsideArray", Cat({kHeader, member, {0x02}, {0x0D, 0x01}}), 31, "outside an array"},
        {"NullRunTooLong", Cat({kHeader, {0x11}, I32(1), I32(2), {0x0D, 0x03}}), 27, "does not fit"},
        {"UnknownMemberType", Cat({kHeader, member, {0x08}}), 30, "member type (0-7)"},
        {"NullPrimitiveType", Cat({kHeader, {0x0F}, I32(1), I32(0), {0x11}}), 26, "primitive type"},
        {"MissingLibrary", Cat({kHeader, {0x05}, I32(1), Str("C"), I32(0), I32(5), {0x0B}}), 28, "library 5"},
        {"RankZero", Cat({kHeader, {0x07}, I32(1), {0x00}, I32(0)}), 23, "Rank is 0"},
        {"TooManyElements", Cat({kHeader, {0x07}, I32(1), {0x02}, I32(2), I32(0x10000), I32(0x10000)}), 31,
         "more than 2^31-1"},
        {"BadCharacter", Cat({kHeader, member, {0x00, 0x03, 0xFF}}), 32, "UTF-8 character"},
        {"EndInsideClass", Cat({kHeader, member, {0x01}, {0x0B}}), 31, "found record type 0x0B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadStringRoot(c.stream, "saves/data.bin");
            ADD_FAILURE() << "a malformed stream was accepted";
        } catch (const NrbfError& error) {
            EXPECT_EQ(error.Offset(), c.offset) << error.what();
            const std::string message = error.what();
            // The search alone would also accept a longer number, as "at byte 9" is found in "at
            // byte 90"; the check of Offset() above settles the exact value.
            EXPECT_NE(message.find("saves/data.bin: at byte " + std::to_string(c.offset)), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.detail), std::string::npos) << message;
        }
    }
}

TEST(NrbfReader, DeepNestingDoesNotExhaustTheStack) {
    // Each object[] holds the next one inline; a recursive reader would overflow long before the end.
    constexpr std::int32_t depth = 200000;
    Bytes stream = kHeader;
    // A record takes nine bytes, one of type and four each of id and length, so the stream comes
    // to about 1.8 MB. The 2 is for the closing bytes.
    stream.reserve(stream.size() + 9 * depth + 2);
    for (std::int32_t id = 1; id <= depth; ++id) {
        stream.push_back(0x10);  // ArraySingleObject, id, one element
        for (std::uint8_t byte : I32(id)) stream.push_back(byte);
        stream.insert(stream.end(), {0x01, 0x00, 0x00, 0x00});
    }
    // One null fills the innermost array. That completes the array around it, and so on out to
    // object 1, so a single 0x0A finishes all 200000 levels before MessageEnd.
    stream.insert(stream.end(), {0x0A, 0x0B});
    EXPECT_EQ(ReadStringRoot(stream), std::nullopt);
}

}  // namespace
