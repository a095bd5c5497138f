/*
 * Reads a serialized object stream in one forward pass and writes the small stream that holds a
 * single string. The reader keeps almost nothing of what it passes: object ids, class layouts,
 * library ids, and the text of the root if it is a string. A record's head is read at once, while
 * the values that follow it are pushed as pending work and taken one by one by the main loop, so
 * nesting costs heap and not machine stack. References and library uses are collected with their
 * offsets and checked after the end record, because they may point forward.
 */
#include "engine/io/Nrbf.h"

#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Engine {

NrbfError::NrbfError(std::string source, std::size_t offset, const std::string& detail)
    : std::runtime_error(source + ": at byte " + std::to_string(offset) + ": " + detail),
      source_(std::move(source)),
      offset_(offset) {}

namespace Nrbf {
namespace {

// These values are the record type bytes of the stream. IsObjectRecord tests ranges of them, so
// the numeric order matters as well as the single values. MethodCall and MethodReturn are accepted
// nowhere and end in an error.
enum RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// PrimitiveArray must stay the highest value, because ReadMemberTypes uses it as the upper limit
// when it checks a type byte.
enum BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// Code 4 is not a value type here, so a check for valid codes cannot be a plain range test from 1
// to 16.
enum PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

// The kinds that carry a lower bound per dimension. Kinds 0 to 2 are valid too but have no such
// bounds, so ReadBinaryArray needs no names for them.
enum BinaryArrayType : std::uint8_t {
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

constexpr std::int32_t MaxLength = std::numeric_limits<std::int32_t>::max();

// Byte size of a fixed-size primitive value; 0 for the variable-size ones (Char, Decimal).
std::size_t FixedSize(std::uint8_t primitive) {
    switch (primitive) {
        case Boolean:
        case Byte:
        case SByte:
            return 1;
        case Int16:
        case UInt16:
            return 2;
        case Int32:
        case UInt32:
        case Single:
            return 4;
        case Double:
        case Int64:
        case UInt64:
        case TimeSpan:
        case DateTime:
            return 8;
        default:
            return 0;
    }
}

// FixedSize gives 0 for unknown codes as well as for Char and Decimal, so those two have to be
// named here to be told apart from invalid ones.
bool IsValuePrimitive(std::uint8_t primitive) {
    return FixedSize(primitive) > 0 || primitive == Char || primitive == Decimal;
}

std::string Hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Returns a string literal, so the reader may keep the pointer in record_. Types without a name
// here, such as ObjectNull or an unknown byte, give null, and Describe then leaves the record out
// of its message.
const char* RecordName(std::uint8_t type) {
    switch (type) {
        case ClassWithId:
            return "ClassWithId";
        case SystemClassWithMembers:
            return "SystemClassWithMembers";
        case ClassWithMembers:
            return "ClassWithMembers";
        case SystemClassWithMembersAndTypes:
            return "SystemClassWithMembersAndTypes";
        case ClassWithMembersAndTypes:
            return "ClassWithMembersAndTypes";
        case BinaryObjectString:
            return "BinaryObjectString";
        case BinaryArray:
            return "BinaryArray";
        case MemberPrimitiveTyped:
            return "MemberPrimitiveTyped";
        case MemberReference:
            return "MemberReference";
        case ObjectNullMultiple256:
            return "ObjectNullMultiple256";
        case ObjectNullMultiple:
            return "ObjectNullMultiple";
        case ArraySinglePrimitive:
            return "ArraySinglePrimitive";
        case ArraySingleObject:
            return "ArraySingleObject";
        case ArraySingleString:
            return "ArraySingleString";
        default:
            return nullptr;
    }
}

// The default of Object means "a full record follows", which is what members have when their class
// record gives no types.
struct MemberType {
    std::uint8_t binaryType = Object;
    std::uint8_t primitive = 0;  // for Primitive members
};

// One layout may serve many objects, since ClassWithId reuses that of an earlier class record.
// Progress through the members is therefore kept in Pending and not here.
struct ClassLayout {
    std::vector<MemberType> members;
};

// Values still to be read for an object whose record has been read: the members of a class or the
// elements of an array. Kept on an explicit stack so that deeply nested input cannot exhaust the
// machine stack.
struct Pending {
    const ClassLayout* layout = nullptr;  // null for arrays
    std::size_t nextMember = 0;
    std::uint64_t elementsLeft = 0;
    MemberType elementType;

    // True at once for a class without members or an array of length 0, so such an entry is popped
    // before any value is read for it.
    bool Done() const { return layout ? nextMember == layout->members.size() : elementsLeft == 0; }
};

// Neither the bytes nor the source name are copied, so both must outlive the reader. An instance
// serves for one Run, which moves the position, fills the tables and finally moves the result out.
class Reader {
  public:
    Reader(std::span<const std::uint8_t> data, std::string_view source) : data_(data), source_(source) {}

    std::optional<std::string> Run() {
        ReadHeader();
        for (;;) {
            // Finished entries are popped one per turn, because the end of an inner object can
            // also complete those around it. If the last member of a class is an array whose last
            // element has just been read, two turns pop the array and then the class.
            if (!pending_.empty() && pending_.back().Done()) {
                pending_.pop_back();
                continue;
            }
            if (pending_.empty()) {
                const std::size_t at = pos_;
                // Clears the record context, so that an error on the type byte is not blamed on
                // the record before it.
                Enter(nullptr, 0);
                const std::uint8_t type = U8("a record type");
                // MessageEnd is accepted at this level alone. While values are pending,
                // ReadNextValue reads the type byte and rejects it, so a stream cannot end in the
                // middle of an object.
                if (type == MessageEnd) break;
                if (type == BinaryLibrary) {
                    ReadLibrary();
                } else if (IsObjectRecord(type)) {
                    ReadObject(type, at);
                } else {
                    Fail(at, "expected an object, library or MessageEnd (0x0B) record, found record type " +
                                 Hex(type));
                }
            } else {
                ReadNextValue();
            }
        }
        return Finish();
    }

  private:
    [[noreturn]] void Fail(std::size_t at, const std::string& detail) const {
        throw NrbfError(std::string(source_), at, detail);
    }

    // Cannot wrap around: pos_ moves forward only after a check against the bytes left, so it
    // never passes the end of data_. New code that advances pos_ must keep to this.
    std::size_t Left() const { return data_.size() - pos_; }

    // Names a field for an error message, with the record it belongs to. Built only on failure, so that
    // reading a field costs no string work.
    std::string Describe(const char* what) const {
        std::string text = what;
        if (record_ != nullptr)
            text += std::string(" of the ") + record_ + " record at byte " + std::to_string(recordAt_);
        return text;
    }

    void Enter(const char* record, std::size_t at) {
        record_ = record;
        recordAt_ = at;
    }

    // Compares the count with what is left instead of adding it to pos_, so a huge count cannot
    // overflow the test.
    void Need(std::uint64_t count, const char* what) const {
        if (count > Left()) {
            Fail(pos_, "expected " + Describe(what) + " (" + std::to_string(count) +
                           (count == 1 ? " byte" : " bytes") + "), but the stream ends after " +
                           std::to_string(data_.size()) + " bytes");
        }
    }

    std::uint8_t U8(const char* what) {
        Need(1, what);
        return data_[pos_++];
    }

    // Assembles the value low byte first, whatever the byte order of the machine. The shifts work
    // on an unsigned value so that the top byte can reach the sign bit: FF FF FF FF becomes -1.
    std::int32_t I32(const char* what) {
        Need(4, what);
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return static_cast<std::int32_t>(value);
    }

    // A count or length that must be non-negative and, since every counted item takes at least
    // `minBytesEach` bytes, cannot exceed what is left of the stream. This is what keeps a corrupt
    // length from turning into a huge allocation or a long loop.
    std::int32_t Count(const char* what, std::size_t minBytesEach) {
        // Remembers where the field starts, since I32 moves pos_ past it and errors should point
        // at the field itself.
        const std::size_t at = pos_;
        const std::int32_t count = I32(what);
        if (count < 0) Fail(at, Describe(what) + " is negative (" + std::to_string(count) + ")");
        // The product is formed in 64 bits. With 30 bytes left, a count of 10 at 4 bytes each
        // needs 40 and fails. A minimum of 0 turns this test off, for lengths that null runs can
        // cover with few bytes.
        if (minBytesEach > 0 && static_cast<std::uint64_t>(count) * minBytesEach > Left()) {
            Fail(at, Describe(what) + " is " + std::to_string(count) + ", more than the " +
                         std::to_string(Left()) + " bytes left can hold; it cannot fit");
        }
        return count;
    }

    // The length prefix of a LengthPrefixedString: 7 bits per byte, low bits first, at most 5 bytes,
    // and the value must fit a non-negative 32-bit integer.
    std::uint32_t Length7Bit(const char* what) {
        const std::size_t at = pos_;
        std::uint32_t value = 0;
        // The bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300. The fifth byte supplies bits 28
        // to 30, so its value may be 7 at most, and a continuation bit there would call for a
        // sixth byte.
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t b = U8("a length prefix");
            if (i == 4 && (b & 0x80) != 0)
                Fail(at, "the length prefix of " + Describe(what) + " is longer than 5 bytes");
            if (i == 4 && b > 0x07) Fail(at, "the length prefix of " + Describe(what) + " exceeds 2^31-1");
            value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        return value;
    }

    // Returns a view into the input, not a copy. Callers that need just the position ignore it,
    // and ReadObject copies the text it keeps.
    std::string_view LengthPrefixedString(const char* what) {
        const std::uint32_t length = Length7Bit(what);
        Need(length, what);
        std::string_view text(reinterpret_cast<const char*>(data_.data() + pos_), length);
        pos_ += length;
        return text;
    }

    // The codes that reach SkipPrimitive have passed this check, which is why its last branch can
    // take the value to be a Decimal.
    std::uint8_t PrimitiveTypeCode(const char* what) {
        const std::size_t at = pos_;
        const std::uint8_t primitive = U8(what);
        if (!IsValuePrimitive(primitive)) {
            Fail(at, "expected " + Describe(what) + " (a value primitive type 1-3 or 5-16), found " +
                         Hex(primitive));
        }
        return primitive;
    }

    void SkipPrimitive(std::uint8_t primitive, const char* what) {
        if (const std::size_t size = FixedSize(primitive)) {
            Need(size, what);
            pos_ += size;
        } else if (primitive == Char) {
            // A char is one UTF-8 encoded character; its lead byte tells its length.
            const std::size_t at = pos_;
            const std::uint8_t lead = U8(what);
            // Counts the bytes that follow the lead byte: 0xE2 matches the 0xE0 pattern and gives
            // 2. A byte such as 0x80, which cannot start a character, matches none of the patterns
            // and gets the marker 4.
            std::size_t more = lead < 0x80             ? 0
                               : (lead & 0xE0) == 0xC0 ? 1
                               : (lead & 0xF0) == 0xE0 ? 2
                               : (lead & 0xF8) == 0xF0 ? 3
                                                       : 4;
            if (more == 4)
                Fail(at, "expected " + Describe(what) + " (a UTF-8 character), found lead byte " + Hex(lead));
            Need(more, what);
            pos_ += more;
        } else {
            LengthPrefixedString(what);  // Decimal: its decimal text
        }
    }

    void SkipPrimitiveArray(std::uint8_t primitive, std::int32_t count, std::size_t at) {
        if (const std::size_t size = FixedSize(primitive)) {
            // Fixed-size elements are checked together and skipped in one step, without a loop.
            // The count is never negative, because it comes from Count or from a product of such
            // lengths.
            if (static_cast<std::uint64_t>(count) * size > Left()) {
                Fail(at, "an array of " + std::to_string(count) + " primitives of " + std::to_string(size) +
                             " bytes cannot fit in the " + std::to_string(Left()) + " bytes left");
            }
            pos_ += static_cast<std::size_t>(count) * size;
            return;
        }
        // A Char or Decimal takes at least one byte, so a count above the bytes left cannot be
        // right. Testing this first keeps the loop no longer than the input.
        if (static_cast<std::uint64_t>(count) > Left()) {
            Fail(at, "an array of " + std::to_string(count) + " primitives cannot fit in the " +
                         std::to_string(Left()) + " bytes left");
        }
        for (std::int32_t i = 0; i < count; ++i) SkipPrimitive(primitive, "an array element");
    }

    // Accepts types 1 to 7 and 15 to 17, the records that define an object with an id of its own.
    // Libraries, references and nulls are handled by the callers.
    static bool IsObjectRecord(std::uint8_t type) {
        return (type >= ClassWithId && type <= BinaryArray) ||
               (type >= ArraySinglePrimitive && type <= ArraySingleString);
    }

    // The header must come first, because it supplies rootId_, which ReadObject compares with the
    // id of each string record.
    void ReadHeader() {
        const std::uint8_t type = U8("the SerializedStreamHeader record (0x00)");
        if (type != SerializedStreamHeader) {
            Fail(0, "expected the SerializedStreamHeader record (0x00), found record type " + Hex(type));
        }
        Enter("SerializedStreamHeader", 0);
        rootId_ = I32("the RootId");
        I32("the HeaderId");
        const std::size_t versionAt = pos_;
        const std::int32_t major = I32("the MajorVersion");
        const std::int32_t minor = I32("the MinorVersion");
        if (major != 1 || minor != 0) {
            Fail(versionAt,
                 "expected format version 1.0, found " + std::to_string(major) + "." + std::to_string(minor));
        }
    }

    // Each object id may be defined once. Keep relies on this: a second class with the same id
    // would otherwise find the old layout still in the map.
    void DefineObject(std::int32_t id, std::size_t at) {
        if (!objects_.insert(id).second) Fail(at, "object id " + std::to_string(id) + " is defined twice");
    }

    void ReadLibrary() {
        // The caller has already consumed the type byte, so the record starts one byte back.
        Enter("BinaryLibrary", pos_ - 1);
        const std::int32_t id = I32("the LibraryId");
        LengthPrefixedString("the LibraryName");
        libraries_.insert(id);
    }

    // Only notes the id and its offset. Finish does the check, so the library record may come
    // later than its use.
    void UseLibrary(const char* what) {
        const std::size_t at = pos_;
        libraryUses_.emplace_back(I32(what), at);
    }

    // ClassInfo: ObjectId, Name, MemberCount, MemberNames. Member names are not needed to find the root.
    std::pair<std::int32_t, ClassLayout> ReadClassInfo() {
        const std::size_t idAt = pos_;
        const std::int32_t id = I32("the ObjectId");
        DefineObject(id, idAt);
        LengthPrefixedString("the class name");
        // A member name takes at least its one-byte length prefix, so the count is limited by the
        // bytes left. That also limits the resize below.
        const std::int32_t count = Count("the MemberCount", 1);
        for (std::int32_t i = 0; i < count; ++i) LengthPrefixedString("a member name");
        ClassLayout layout;
        layout.members.resize(static_cast<std::size_t>(count));  // untyped: every member is a record
        return {id, std::move(layout)};
    }

    // MemberTypeInfo: one BinaryType per member, then the additional info of those that carry one.
    void ReadMemberTypes(ClassLayout& layout) {
        // One check covers the type bytes of all members, which lets the first loop read data_
        // directly.
        Need(layout.members.size(), "the member types");
        for (MemberType& member : layout.members) {
            const std::size_t at = pos_;
            member.binaryType = data_[pos_++];
            if (member.binaryType > PrimitiveArray) {
                Fail(at, "expected a member type (0-7), found " + Hex(member.binaryType));
            }
        }
        // A second pass is needed because the stream lists all the type bytes first and only then
        // the additional info, in the same member order.
        for (MemberType& member : layout.members) {
            switch (member.binaryType) {
                case Primitive:
                case PrimitiveArray:
                    member.primitive = PrimitiveTypeCode("a member's primitive type");
                    break;
                case SystemClass:
                    LengthPrefixedString("a member's system class name");
                    break;
                case Class:
                    LengthPrefixedString("a member's class name");
                    I32("a member's class LibraryId");
                    break;
                default:
                    break;
            }
        }
    }

    // The layout must be an entry of layouts_, since only its address is stored. A local layout
    // would be gone by the time its values are read.
    void Expect(const ClassLayout& layout) {
        Pending values;
        values.layout = &layout;
        pending_.push_back(values);
    }

    void ExpectElements(std::uint64_t count, MemberType elementType) {
        Pending values;
        values.elementsLeft = count;
        values.elementType = elementType;
        pending_.push_back(values);
    }

    // Files the layout under its object id, where a later ClassWithId finds it, and returns the
    // stored copy for Expect to point at.
    const ClassLayout& Keep(std::pair<std::int32_t, ClassLayout> entry) {
        // unordered_map keeps element addresses across rehashing, so Pending may point into it; ids are
        // unique (DefineObject), so an entry is never replaced while something points at it.
        return layouts_.emplace(entry.first, std::move(entry.second)).first->second;
    }

    // Reads the head of one object record. Member values and non-primitive elements are left on
    // pending_ for Run, so this method does not call itself for nested objects. The fields are
    // read in stream order, and a layout is complete before it is kept.
    void ReadObject(std::uint8_t type, std::size_t at) {
        Enter(RecordName(type), at);
        switch (type) {
            case ClassWithId: {
                const std::size_t idAt = pos_;
                const std::int32_t id = I32("the ObjectId");
                DefineObject(id, idAt);
                const std::size_t metaAt = pos_;
                const std::int32_t metadataId = I32("the MetadataId");
                // Only records that carry their own member list are entered in layouts_.
                // MetadataId must therefore name such a record and not another ClassWithId object.
                auto layout = layouts_.find(metadataId);
                if (layout == layouts_.end()) {
                    Fail(metaAt, "ClassWithId refers to metadata of object " + std::to_string(metadataId) +
                                     ", which no earlier class record defines");
                }
                Expect(layout->second);
                break;
            }
            case SystemClassWithMembers:
                Expect(Keep(ReadClassInfo()));
                break;
            case ClassWithMembers: {
                auto entry = ReadClassInfo();
                UseLibrary("the LibraryId");
                Expect(Keep(std::move(entry)));
                break;
            }
            case SystemClassWithMembersAndTypes: {
                auto entry = ReadClassInfo();
                ReadMemberTypes(entry.second);
                Expect(Keep(std::move(entry)));
                break;
            }
            case ClassWithMembersAndTypes: {
                auto entry = ReadClassInfo();
                ReadMemberTypes(entry.second);
                UseLibrary("the LibraryId");
                Expect(Keep(std::move(entry)));
                break;
            }
            case BinaryObjectString: {
                const std::size_t idAt = pos_;
                const std::int32_t id = I32("the ObjectId");
                DefineObject(id, idAt);
                const std::string_view value = LengthPrefixedString("the value");
                // The text is copied because the result must not depend on the input buffer. If
                // the root is some other object, rootString_ stays empty and the caller gets
                // nullopt.
                if (id == rootId_) rootString_ = std::string(value);
                break;
            }
            case BinaryArray:
                ReadBinaryArray();
                break;
            case ArraySinglePrimitive: {
                const std::int32_t count = ReadArrayInfo();
                const std::uint8_t primitive = PrimitiveTypeCode("the element type");
                SkipPrimitiveArray(primitive, count, at);
                break;
            }
            case ArraySingleObject:
                ExpectElements(static_cast<std::uint64_t>(ReadArrayInfo()), {Object, 0});
                break;
            case ArraySingleString:
                ExpectElements(static_cast<std::uint64_t>(ReadArrayInfo()), {String, 0});
                break;
            default:
                Fail(at, "expected an object record, found record type " + Hex(type));
        }
    }

    // ArrayInfo: ObjectId, Length. Elements may be null runs, so a length is not bounded by the bytes
    // left; it is only counted down, never allocated.
    std::int32_t ReadArrayInfo() {
        const std::size_t idAt = pos_;
        DefineObject(I32("the ObjectId"), idAt);
        return Count("the Length", 0);
    }

    void ReadBinaryArray() {
        const std::size_t idAt = pos_;
        DefineObject(I32("the ObjectId"), idAt);
        const std::size_t kindAt = pos_;
        const std::uint8_t kind = U8("the BinaryArrayTypeEnum");
        if (kind > RectangularOffset)
            Fail(kindAt, "expected a BinaryArrayTypeEnum (0-5), found " + Hex(kind));
        const std::size_t rankAt = pos_;
        // Each dimension has a 4-byte length, so the rank is limited by the bytes left and the
        // loops below stay short.
        const std::int32_t rank = Count("the Rank", 4);
        if (rank == 0) Fail(rankAt, "the Rank is 0");
        std::uint64_t total = 1;
        for (std::int32_t i = 0; i < rank; ++i) {
            const std::size_t lengthAt = pos_;
            const std::int32_t length = Count("a dimension's length", 0);
            // Both factors are at most 2^31-1, so the product fits 64 bits, and the test after
            // each step keeps that true for the next. Lengths 3 and 4 give 12 elements; a
            // dimension of 0 makes the whole array empty.
            total *= static_cast<std::uint64_t>(length);
            if (total > static_cast<std::uint64_t>(MaxLength)) {
                Fail(lengthAt, "the BinaryArray has more than 2^31-1 elements");
            }
        }
        // The bounds are read just to get past them, since indices play no part in finding the
        // root.
        if (kind == SingleOffset || kind == JaggedOffset || kind == RectangularOffset) {
            for (std::int32_t i = 0; i < rank; ++i) I32("a lower bound");
        }
        const std::size_t typeAt = pos_;
        MemberType element;
        element.binaryType = U8("the element type");
        switch (element.binaryType) {
            case Primitive:
            case PrimitiveArray:
                element.primitive = PrimitiveTypeCode("the element primitive type");
                break;
            case SystemClass:
                LengthPrefixedString("the element class name");
                break;
            case Class:
                LengthPrefixedString("the element class name");
                I32("the element LibraryId");
                break;
            case String:
            case Object:
            case ObjectArray:
            case StringArray:
                break;
            default:
                Fail(typeAt, "expected an element type (0-7), found " + Hex(element.binaryType));
        }
        // Primitive elements are stored as bare values without record types and can be skipped
        // here. Other elements are records and wait on pending_. The test on total above makes the
        // narrowing cast exact.
        if (element.binaryType == Primitive) {
            SkipPrimitiveArray(element.primitive, static_cast<std::int32_t>(total), typeAt);
        } else {
            ExpectElements(total, element);
        }
    }

    // One member of the innermost pending class, or one element (or a run of null elements) of the
    // innermost pending array.
    void ReadNextValue() {
        Enter(nullptr, 0);
        // Holds an index and not a reference, because ReadObject may push onto pending_ and so
        // move its entries.
        const std::size_t index = pending_.size() - 1;
        MemberType slot;
        const bool inArray = pending_[index].layout == nullptr;
        if (inArray) {
            slot = pending_[index].elementType;
            // The slot is used up before its value is read, since a nested object goes on top of
            // this entry. The parent may then count as done while its last child is still being
            // read, but Run looks at the top entry only and pops the child first.
            --pending_[index].elementsLeft;
        } else {
            slot = pending_[index].layout->members[pending_[index].nextMember++];
        }
        // Only class members with declared types get here with Primitive, as arrays of primitives
        // are skipped whole. The value has no record type byte, so this must come before the byte
        // is read.
        if (slot.binaryType == Primitive) {
            SkipPrimitive(slot.primitive, "a primitive member value");
            return;
        }

        std::size_t at = pos_;
        std::uint8_t type = U8("a member value record");
        // A library may be announced just before the first object that needs it, even inside a class.
        while (type == BinaryLibrary) {
            ReadLibrary();
            at = pos_;
            // ReadLibrary has set the context to its own record, which must not appear in an error
            // about the next type byte.
            Enter(nullptr, 0);
            type = U8("a member value record");
        }
        Enter(RecordName(type), at);
        switch (type) {
            case ObjectNull:
                break;
            case MemberReference: {
                const std::size_t idAt = pos_;
                // The target may be defined later in the stream, so the id is stored with its
                // offset and looked up in Finish.
                references_.emplace_back(I32("the IdRef"), idAt);
                break;
            }
            case MemberPrimitiveTyped: {
                const std::uint8_t primitive = PrimitiveTypeCode("the primitive type");
                SkipPrimitive(primitive, "the value");
                break;
            }
            case ObjectNullMultiple256:
            case ObjectNullMultiple: {
                if (!inArray) Fail(at, "a run of nulls (record type " + Hex(type) + ") outside an array");
                const std::size_t countAt = pos_;
                const std::int64_t count =
                    type == ObjectNullMultiple256 ? U8("the null count") : I32("the null count");
                // One element was already taken off above, hence count - 1. With 5 elements to go,
                // elementsLeft is now 4: a run of 5 passes and leaves 0, while a run of 6 fails.
                // Counts below 1 are refused before the cast to unsigned.
                if (count < 1 || static_cast<std::uint64_t>(count - 1) > pending_[index].elementsLeft) {
                    Fail(countAt, "a run of " + std::to_string(count) + " nulls does not fit the " +
                                      std::to_string(pending_[index].elementsLeft + 1) +
                                      " array elements left");
                }
                pending_[index].elementsLeft -= static_cast<std::uint64_t>(count - 1);
                break;
            }
            default:
                if (!IsObjectRecord(type)) {
                    Fail(at, "expected a member value record, found record type " + Hex(type));
                }
                ReadObject(type, at);
        }
    }

    std::optional<std::string> Finish() {
        // The byte just consumed is MessageEnd, so this is its offset.
        const std::size_t end = pos_ - 1;
        if (!objects_.contains(rootId_)) {
            Fail(end, "the stream ends without the root object " + std::to_string(rootId_));
        }
        // Uses were stored in stream order, so the error names the earliest one that has no
        // target.
        for (const auto& [id, at] : references_) {
            if (!objects_.contains(id))
                Fail(at, "reference to object " + std::to_string(id) + ", which the stream never defines");
        }
        for (const auto& [id, at] : libraryUses_) {
            if (!libraries_.contains(id))
                Fail(at, "use of library " + std::to_string(id) + ", which the stream never defines");
        }
        // A member is not moved by a plain return, so std::move saves a copy of what may be a long
        // text. The reader is not used again.
        return std::move(rootString_);
    }

    std::span<const std::uint8_t> data_;
    std::string_view source_;
    std::size_t pos_ = 0;
    const char* record_ = nullptr;  // the record being read, for error messages
    std::size_t recordAt_ = 0;
    std::int32_t rootId_ = 0;
    std::optional<std::string> rootString_;
    // The innermost object is at the back. Entries for classes point into layouts_, from which
    // nothing is erased.
    std::vector<Pending> pending_;
    std::unordered_set<std::int32_t> objects_;
    std::unordered_set<std::int32_t> libraries_;
    std::unordered_map<std::int32_t, ClassLayout> layouts_;
    // Pairs of an id and the offset where it was read; the same holds for libraryUses_.
    std::vector<std::pair<std::int32_t, std::size_t>> references_;
    std::vector<std::pair<std::int32_t, std::size_t>> libraryUses_;
};

// The counterpart of I32: low byte first, so 1 becomes 01 00 00 00 and -1 becomes four bytes of
// FF.
void Put32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> WriteStringRoot(std::string_view utf8) {
    // Must come before the cast to 32 bits below, which would cut off a larger size and write a
    // wrong length.
    if (utf8.size() > static_cast<std::size_t>(MaxLength)) {
        throw std::length_error("an MS-NRBF string holds at most 2^31-1 bytes, the text has " +
                                std::to_string(utf8.size()));
    }
    // The header and the string record carry the same id, and that is what makes the string the
    // root.
    constexpr std::int32_t rootId = 1;
    std::vector<std::uint8_t> out;
    // Room for everything around the text: 17 bytes of header, 5 for the string's type and id, up
    // to 5 for the length prefix and 1 for the end record, 28 in all.
    out.reserve(utf8.size() + 28);
    out.push_back(SerializedStreamHeader);
    Put32(out, rootId);
    Put32(out, -1);  // HeaderId: no header objects
    Put32(out, 1);   // MajorVersion
    Put32(out, 0);   // MinorVersion
    out.push_back(BinaryObjectString);
    Put32(out, rootId);
    auto length = static_cast<std::uint32_t>(utf8.size());
    // Writes 7 bits at a time, low bits first, with the top bit set while more follow. A length of
    // 300 gives AC and leaves 2, which is written after the loop. An empty text gives a single 0
    // byte.
    while (length >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), utf8.begin(), utf8.end());
    out.push_back(MessageEnd);
    return out;
}

// The returned string owns its bytes, so `stream` and `source` need to live only until this call
// returns.
std::optional<std::string> ReadStringRoot(std::span<const std::uint8_t> stream, std::string_view source) {
    return Reader(stream, source).Run();
}

}  // namespace Nrbf
}  // namespace Engine
