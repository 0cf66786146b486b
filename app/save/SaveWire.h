#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"

namespace Tamble::save {

// Wire types of the save file's fields.
constexpr int kVarint = 0;
constexpr int kLength = 2;
constexpr int kFixed32 = 5;

// Dates as milliseconds since 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kMsPerDay = 86'400'000;
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d);
void CivilFromDays(int64_t z, int& y, int& m, int& d);
int64_t ToMs(const engine::DateTime& t);
engine::DateTime FromMs(int64_t ms);

// Writes one message of the save file into one buffer. A nested message leaves one
// byte for its length, enough for most; a longer length moves the body up once.
class WireWriter {
public:
    // Scalars: a zero value is absent and writes nothing.
    void Int32(int field, int32_t v);
    void UInt32(int field, uint32_t v);
    void Int64(int field, int64_t v);
    void Bool(int field, bool v);
    void Float(int field, float v);
    // Written even when zero (dictionary entries).
    void Int32Always(int field, int32_t v);
    void UInt32Always(int field, uint32_t v);
    void Int64Always(int field, int64_t v);
    void SInt64Always(int field, int64_t v);  // zigzag, date and time only
    // Text: an absent text writes nothing, an empty one writes length 0.
    void String(int field, const std::optional<std::string>& v);
    void StringAlways(int field, const std::string& v);

    // A nested message; always written, even when empty.
    template <class F>
    void Message(int field, F&& body) {
        TAMBLE_PATCH(void, "Tamble.WireWriter.Message", this, field, body);
        const size_t start = BeginMessage(field);
        body();
        EndMessage(start);
    }

    // The finished top-level message.
    const std::string& bytes() const {
        TAMBLE_PATCH(const std::string&, "Tamble.WireWriter.bytes", this);
        return buf_;
    }
    std::string Take();
    void Reserve(size_t bytes);

    WireWriter();

private:
    // The offset of the message's length byte.
    size_t BeginMessage(int field);
    void EndMessage(size_t start);
    void Tag(int field, int wireType);
    void Varint(uint64_t v);
    std::string& out() {
        TAMBLE_PATCH(std::string&, "Tamble.WireWriter.out", this);
        return buf_;
    }

    std::string buf_;
};

// A range of the input holding one message.
struct Span {
    const uint8_t* data = nullptr;
    int size = 0;
};

// One field as read from a message; a length-delimited field keeps its bytes.
struct Field {
    int number = 0;
    int wireType = 0;
    uint64_t varint = 0;
    uint32_t fixed32 = 0;
    Span bytes;

    int32_t AsInt32() const {
        TAMBLE_PATCH(int32_t, "Tamble.Field.AsInt32", this);
        return static_cast<int32_t>(static_cast<uint32_t>(varint));
    }
    uint32_t AsUInt32() const {
        TAMBLE_PATCH(uint32_t, "Tamble.Field.AsUInt32", this);
        return static_cast<uint32_t>(varint);
    }
    int64_t AsInt64() const {
        TAMBLE_PATCH(int64_t, "Tamble.Field.AsInt64", this);
        return static_cast<int64_t>(varint);
    }
    int64_t AsSInt64() const;
    bool AsBool() const {
        TAMBLE_PATCH(bool, "Tamble.Field.AsBool", this);
        return varint != 0;
    }
    float AsFloat() const;
    std::string AsString() const {
        TAMBLE_PATCH(std::string, "Tamble.Field.AsString", this);
        return {reinterpret_cast<const char*>(bytes.data), size_t(bytes.size)};
    }
};

// Walks the fields of one message. Returns false on malformed input; `next`
// is false once the message ends cleanly.
class FieldCursor {
public:
    explicit FieldCursor(Span message);
    FieldCursor(const FieldCursor&) = delete;
    FieldCursor& operator=(const FieldCursor&) = delete;

    bool Next(Field& field, bool& next);

private:
    google::protobuf::io::CodedInputStream in_;
    int size_;
};

// Peeks at the first field of a message: derived-class records put their
// nested part first.
bool FirstField(Span message, Field& field, bool& present);

}  // namespace Tamble::save
