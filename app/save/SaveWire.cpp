/*
 * Encodes values as protobuf wire fields, decodes such fields again, and converts calendar dates
 * to and from millisecond counts. On the writing side a field is a tag followed by its value,
 * appended to one growing buffer; nested messages are bracketed by BeginMessage and EndMessage,
 * which must close innermost first. On the reading side a cursor steps through a byte range owned
 * by the caller and fills one Field per call. Length-delimited fields point into that range, so it
 * must outlive both the cursor and the fields.
 */
#include "app/save/SaveWire.h"

#include <google/protobuf/wire_format_lite.h>

#include <cstring>

#include "engine/script/PatchSlot.h"

namespace Tamble::save {

using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

namespace {
constexpr int kFixed64 = 1;
constexpr int kStartGroup = 3;
constexpr int kEndGroup = 4;
// A varint carries seven bits per byte, so a full 64-bit value needs ten.
constexpr int kMaxVarintBytes = 10;
}  // namespace

WireWriter::WireWriter() {
    TAMBLE_PATCH_CTOR("Tamble.WireWriter.WireWriter", this);
}

std::string WireWriter::Take() {
    TAMBLE_PATCH(std::string, "Tamble.WireWriter.Take", this);
    std::string s = std::move(buf_);
    // A moved-from string has an unspecified value, so the clear is what lets the writer start
    // again from empty.
    buf_.clear();
    return s;
}

void WireWriter::Reserve(size_t bytes) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Reserve", this, bytes);
    buf_.reserve(bytes);
}

void WireWriter::Varint(uint64_t v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Varint", this, v);
    uint8_t tmp[kMaxVarintBytes];
    uint8_t* end = CodedOutputStream::WriteVarint64ToArray(v, tmp);
    out().append(reinterpret_cast<const char*>(tmp), size_t(end - tmp));
}

void WireWriter::Tag(int field, int wireType) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Tag", this, field, wireType);
    uint8_t tmp[kMaxVarintBytes];
    // The low three bits hold the wire type: field 2 with kLength gives 2 << 3 | 2 = 18, one byte.
    // From field 16 on the tag takes two bytes.
    uint8_t* end = CodedOutputStream::WriteTagToArray(uint32_t(field) << 3 | uint32_t(wireType), tmp);
    out().append(reinterpret_cast<const char*>(tmp), size_t(end - tmp));
}

void WireWriter::Int32Always(int field, int32_t v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Int32Always", this, field, v);
    Tag(field, kVarint);
    // int32 is sign-extended: a negative value takes ten bytes.
    Varint(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

void WireWriter::UInt32Always(int field, uint32_t v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.UInt32Always", this, field, v);
    Tag(field, kVarint);
    Varint(v);
}

void WireWriter::Int64Always(int field, int64_t v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Int64Always", this, field, v);
    Tag(field, kVarint);
    Varint(static_cast<uint64_t>(v));
}

// Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3, so small negative values stay short. The field must be
// read back with AsSInt64; AsInt64 would return the zigzag number.
void WireWriter::SInt64Always(int field, int64_t v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.SInt64Always", this, field, v);
    Tag(field, kVarint);
    Varint(google::protobuf::internal::WireFormatLite::ZigZagEncode64(v));
}

void WireWriter::Int32(int field, int32_t v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Int32", this, field, v);
    if (v != 0) Int32Always(field, v);
}

void WireWriter::UInt32(int field, uint32_t v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.UInt32", this, field, v);
    if (v != 0) UInt32Always(field, v);
}

void WireWriter::Int64(int field, int64_t v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Int64", this, field, v);
    if (v != 0) Int64Always(field, v);
}

void WireWriter::Bool(int field, bool v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Bool", this, field, v);
    if (v) {
        Tag(field, kVarint);
        Varint(1);
    }
}

void WireWriter::Float(int field, float v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.Float", this, field, v);
    if (v == 0.0f) return;  // -0.0 counts as zero too
    Tag(field, kFixed32);
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and is written
    // as 00 00 80 3F.
    std::memcpy(&bits, &v, sizeof bits);
    uint8_t tmp[4];
    CodedOutputStream::WriteLittleEndian32ToArray(bits, tmp);
    out().append(reinterpret_cast<const char*>(tmp), 4);
}

void WireWriter::String(int field, const std::optional<std::string>& v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.String", this, field, v);
    if (v) StringAlways(field, *v);
}

void WireWriter::StringAlways(int field, const std::string& v) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.StringAlways", this, field, v);
    Tag(field, kLength);
    Varint(v.size());
    out().append(v);
}

// Returns an offset and not a pointer, because the body's appends may reallocate the buffer.
size_t WireWriter::BeginMessage(int field) {
    TAMBLE_PATCH(size_t, "Tamble.WireWriter.BeginMessage", this, field);
    Tag(field, kLength);
    buf_.push_back('\0');
    return buf_.size() - 1;
}

// Widens the one reserved byte if the length needs more. A 300-byte body has the length AC 02, so
// n is 2 and one byte is inserted, shifting the body up by one. Offsets of enclosing messages lie
// before the insertion and stay valid, and their lengths, computed later, include the extra byte.
void WireWriter::EndMessage(size_t start) {
    TAMBLE_PATCH(void, "Tamble.WireWriter.EndMessage", this, start);
    const size_t len = buf_.size() - start - 1;
    uint8_t tmp[kMaxVarintBytes];
    const size_t n = size_t(CodedOutputStream::WriteVarint64ToArray(len, tmp) - tmp);
    if (n > 1) buf_.insert(start + 1, n - 1, '\0');
    std::memcpy(buf_.data() + start, tmp, n);
}

int64_t Field::AsSInt64() const {
    TAMBLE_PATCH(int64_t, "Tamble.Field.AsSInt64", this);
    return google::protobuf::internal::WireFormatLite::ZigZagDecode64(varint);
}

float Field::AsFloat() const {
    TAMBLE_PATCH(float, "Tamble.Field.AsFloat", this);
    float f;
    std::memcpy(&f, &fixed32, sizeof f);
    return f;
}

FieldCursor::FieldCursor(Span message) : in_(message.data, message.size), size_(message.size) {
    TAMBLE_PATCH_CTOR("Tamble.FieldCursor.FieldCursor", this, message);
}

// Check the return value before `next`: malformed input returns false with `next` either true or
// false, depending on where reading stopped.
bool FieldCursor::Next(Field& field, bool& next) {
    TAMBLE_PATCH(bool, "Tamble.FieldCursor.Next", this, field, next);
    uint32_t tag = in_.ReadTag();
    if (tag == 0) {
        next = false;
        // A zero tag is only the clean end when the whole message was consumed.
        return in_.CurrentPosition() == size_;
    }
    next = true;
    // Clears what the previous field left, so a caller reusing one Field never sees an old value
    // under a new number.
    field = Field{};
    field.number = int(tag >> 3);
    field.wireType = int(tag & 7);
    if (field.number == 0) return false;
    switch (field.wireType) {
        case kVarint:
            return in_.ReadVarint64(&field.varint);
        case kFixed32:
            return in_.ReadLittleEndian32(&field.fixed32);
        case kFixed64: {
            // The eight bytes are consumed only to reach the next field; the caller gets the
            // number and wire type without a value.
            uint64_t ignored;
            return in_.ReadLittleEndian64(&ignored);
        }
        case kLength: {
            uint32_t len;
            if (!in_.ReadVarint32(&len)) return false;
            // Compared as unsigned before any cast to int, since a length of 0xFFFFFFFF would turn
            // into -1. Past this check the length fits an int.
            if (len > uint32_t(size_ - in_.CurrentPosition())) return false;  // longer than what is left
            const void* data = nullptr;
            int avail = 0;
            // Handled apart because an empty field may end the message, where no bytes remain and
            // GetDirectBufferPointer would fail.
            if (len == 0) {
                field.bytes = Span{nullptr, 0};
                return true;
            }
            if (!in_.GetDirectBufferPointer(&data, &avail) || avail < int(len)) return false;
            field.bytes = Span{static_cast<const uint8_t*>(data), int(len)};
            return in_.Skip(int(len));
        }
        case kStartGroup:
        case kEndGroup:
        default:
            // Groups are never written in this file.
            return false;
    }
}

// Uses a cursor of its own, so a later walk of the same message still starts at its first field.
// `present` is false for an empty message; nothing after the first field is checked.
bool FirstField(Span message, Field& field, bool& present) {
    FieldCursor c(message);
    return c.Next(field, present);
}

// Counts years from March, which puts the leap day last. For 1970-01-01 the year becomes 1969, era
// 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0. Month and day are not
// range-checked.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // belongs to era -1, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters only on an era's final
    // day: doe 146096 gives 145999 / 365 = 399, where 146000 would give year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

int64_t ToMs(const engine::DateTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * kMsPerDay +
           ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

engine::DateTime FromMs(int64_t ms) {
    // Rounds down for negative times so that `rest` stays within 0 to kMsPerDay - 1: -1 ms is day
    // -1 with rest 86399999, which is 1969-12-31 23:59:59.999.
    int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    int64_t rest = ms - days * kMsPerDay;
    engine::DateTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = int(rest / 3'600'000);
    t.minute = int(rest / 60'000 % 60);
    t.second = int(rest / 1000 % 60);
    t.millisecond = int(rest % 1000);
    return t;
}

}  // namespace Tamble::save
