/*
 * Turns a protobuf message into indented, readable text by walking its fields through reflection,
 * so it needs no code per message type. HandleProtoMsg empties the shared buffer, and PrintMessage
 * then calls itself for nested records and PrintList for repeated fields and maps. Their output
 * goes through Line, which appends to that buffer, so the order of calls is the order of the text.
 * The depth passed down sets the indentation at three blanks per level, with braces one level to
 * the left of what they enclose.
 */
#include "app/ProtoUtil.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <charconv>

#include "engine/script/PatchSlot.h"
#include "table_options.pb.h"

namespace Tamble {

namespace pb = google::protobuf;

namespace {

// The clamp matters because a negative count cast to size_t would ask for an enormous string:
// depth 0 would give 3 * (0 - 1) = -3.
std::string Blanks(int n) {
    return std::string(static_cast<size_t>(n > 0 ? n : 0), ' ');
}

void Line(const std::string& text) {
    // The break goes before each line except the first, so the finished text has no trailing
    // newline.
    if (!ProtoUtil::m_CurMsg.empty()) ProtoUtil::m_CurMsg += "\n";
    ProtoUtil::m_CurMsg += text;
}

template <class F>
std::string Shortest(F v) {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same value in
    // type F: the float 0.1 gives "0.1", where widening it to double first would show extra
    // digits.
    auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), v);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

// The type names the records were written with.
std::string TypeName(const pb::FieldDescriptor* f) {
    switch (f->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32:
            return "Int32";
        case pb::FieldDescriptor::CPPTYPE_INT64:
            return "Int64";
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            return "UInt32";
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            return "UInt64";
        case pb::FieldDescriptor::CPPTYPE_FLOAT:
            return "Single";
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
            return "Double";
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            return "Boolean";
        case pb::FieldDescriptor::CPPTYPE_ENUM:
            return f->enum_type()->name();
        case pb::FieldDescriptor::CPPTYPE_STRING:
            // Strings and bytes share one C++ type in protobuf, so only the declared type tells
            // them apart.
            return f->type() == pb::FieldDescriptor::TYPE_BYTES ? "Byte[]" : "String";
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
            return f->message_type()->name();
    }
    return "Object";
}

// Enumeration-typed int fields print their value's name, like the typed records do.
std::string EnumText(const pb::FieldDescriptor* f, int value) {
    // The field option holds the name of an enumeration, which is looked up among the types
    // compiled into the program. An empty option, an unknown name or a number without a value all
    // fall through to the decimal text.
    const std::string& enumName = f->options().GetExtension(TableOpt::enum_type);
    if (!enumName.empty())
        if (const pb::EnumDescriptor* e = pb::DescriptorPool::generated_pool()->FindEnumTypeByName(enumName))
            if (const pb::EnumValueDescriptor* v = e->FindValueByNumber(value)) return v->name();
    return std::to_string(value);
}

// Text of one value (index -1 for a singular field).
std::string ValueText(const pb::Message& m, const pb::FieldDescriptor* f, int index) {
    const pb::Reflection* r = m.GetReflection();
    // Reflection has separate accessors for singular and repeated fields, and using the wrong kind
    // is a fatal usage error, so a caller must pass -1 for a singular field.
    const bool rep = index >= 0;
    switch (f->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32: {
            int v = rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f);
            return EnumText(f, v);
        }
        case pb::FieldDescriptor::CPPTYPE_INT64:
            return std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            return std::to_string(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            return std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
        case pb::FieldDescriptor::CPPTYPE_FLOAT:
            return Shortest(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
            return Shortest(rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f));
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            return (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "True" : "False";
        case pb::FieldDescriptor::CPPTYPE_ENUM:
            return (rep ? r->GetRepeatedEnum(m, f, index) : r->GetEnum(m, f))->name();
        case pb::FieldDescriptor::CPPTYPE_STRING:
            return rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f);
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
            return f->message_type()->full_name();
    }
    return "";
}

// Declared ahead because the list and element printers below call back into it for nested records.
void PrintMessage(const pb::Message& m, int depth);

// An element of a list or the value of a map entry at `depth`.
void PrintElement(const pb::Message& owner, const pb::FieldDescriptor* f, int index, int depth) {
    if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE)
        PrintMessage(owner.GetReflection()->GetRepeatedMessage(owner, f, index), depth);
    else
        Line(Blanks(3 * depth) + ValueText(owner, f, index));  // a value without fields: its text
}

void PrintList(const pb::Message& m, const pb::FieldDescriptor* f, int depth) {
    const pb::Reflection* r = m.GetReflection();
    // The caller has already raised the depth, so the brace lines up with the field's own name.
    // For a field of the outermost message depth is 2: brace at 3 blanks, element headers at 6,
    // plain values at 9.
    Line(Blanks(3 * (depth - 1)) + "{");
    const int n = r->FieldSize(m, f);
    if (f->is_map()) {
        const pb::Descriptor* entry = f->message_type();
        // Reflection shows a map as a repeated list of entry messages, in which field 1 is the key
        // and field 2 the value.
        const pb::FieldDescriptor* keyField = entry->FindFieldByNumber(1);
        const pb::FieldDescriptor* valueField = entry->FindFieldByNumber(2);
        for (int i = 0; i < n; ++i) {
            const pb::Message& e = r->GetRepeatedMessage(m, f, i);
            // Key 7 in the first entry prints as "--7[0]:". The number in brackets is only the
            // position in this walk, as protobuf promises no order for map entries.
            Line(Blanks(3 * depth) + "--" + ValueText(e, keyField, -1) + "[" + std::to_string(i) + "]:");
            if (valueField->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE)
                PrintMessage(e.GetReflection()->GetMessage(e, valueField), depth + 1);
            else
                Line(Blanks(3 * (depth + 1)) + ValueText(e, valueField, -1));
        }
    } else {
        for (int i = 0; i < n; ++i) {
            // List elements have no key, so the header carries the type name: the first of a list
            // of int32 values prints "--Int32[0]:".
            Line(Blanks(3 * depth) + "--" + TypeName(f) + "[" + std::to_string(i) + "]:");
            PrintElement(m, f, i, depth + 1);
        }
    }
    Line(Blanks(3 * (depth - 1)) + "}");
}

void PrintMessage(const pb::Message& m, int depth) {
    const pb::Descriptor* d = m.GetDescriptor();
    const std::string indent = Blanks(3 * depth);
    // A type without fields prints its full name in place of an empty pair of braces.
    if (d->field_count() == 0) {
        Line(indent + d->full_name());
        return;
    }
    const pb::Reflection* r = m.GetReflection();
    Line(Blanks(3 * (depth - 1)) + "{");
    for (int i = 0; i < d->field_count(); ++i) {
        // Fields come in the order of their declaration, and unset ones are not skipped: a plain
        // int32 that was never set and has no default of its own still prints "name:  0".
        const pb::FieldDescriptor* f = d->field(i);
        if (f->is_repeated()) {
            // The count is printed even for an empty list, which then shows "(Count=0):" and a
            // pair of braces with nothing between them.
            Line(indent + f->name() + "(Count=" + std::to_string(r->FieldSize(m, f)) + "):");
            PrintList(m, f, depth + 1);
        } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
            // An absent nested record prints its line and nothing below it.
            bool present = r->HasField(m, f);
            Line(indent + f->name() + ":  " + (present ? f->message_type()->full_name() : std::string()));
            if (present) PrintMessage(r->GetMessage(m, f), depth + 1);
        } else {
            Line(indent + f->name() + ":  " + ValueText(m, f, -1));
        }
    }
    Line(Blanks(3 * (depth - 1)) + "}");
}

}  // namespace

// A null message gives an empty string without the Begin and End lines.
std::string ProtoUtil::HandleProtoMsg(const pb::Message* msg) {
    TAMBLE_PATCH(std::string, "Tamble.ProtoUtil.HandleProtoMsg", msg);
    // Line appends to whatever the buffer holds, so the text of the previous call has to go first.
    m_CurMsg.clear();
    if (!msg) return m_CurMsg;
    const std::string text = msg->GetDescriptor()->full_name();
    Line("*************Begin:" + text + "*************");
    // Depth starts at 1, which puts the outer braces at column 0 and the fields at 3 blanks.
    PrintMessage(*msg, 1);
    Line("*************End:" + text + "*************");
    return m_CurMsg;
}

}  // namespace Tamble
