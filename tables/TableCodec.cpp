/*
 * Encodes table JSON as protobuf bytes through descriptors, so one path serves the different row
 * types. EncodeTableJson finds the array message by name, parses and shape-checks the text, lets
 * ResolveEnumNames turn member names into numbers inside the parsed tree, and hands the dumped
 * tree to protobuf's JSON parser before serialising. The rewriting has to come before that parser,
 * which sees those fields as int32 and would refuse a name. The first failing step ends the call
 * with its reason, so no partial asset is returned.
 */
#include "tables/TableCodec.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "table.pb.h"
#include "table_options.pb.h"

namespace Table {

namespace {

namespace gp = google::protobuf;
using nlohmann::json;

// The three leading bytes are never read back; a UTF-8 byte-order mark keeps the
// asset a valid text asset.
constexpr char kLeadingBytes[3] = {'\xEF', '\xBB', '\xBF'};

// Accepts both spellings that protobuf's JSON parser accepts: a field declared as item_type is
// found directly under that name, and under its default JSON name itemType by the scan. Matching
// just one would leave member names under the other spelling unresolved.
const gp::FieldDescriptor* FindField(const gp::Descriptor* d, const std::string& name) {
    if (auto* f = d->FindFieldByName(name)) return f;
    for (int i = 0; i < d->field_count(); ++i)
        if (d->field(i)->json_name() == name) return d->field(i);
    return nullptr;
}

// Replaces a member name by its number in place. The match is exact, so a quoted number such as
// "3" is looked up as a name and fails. Other non-string values, null included, are left for the
// parser to judge.
bool ConvertEnumValue(json& v, const gp::EnumDescriptor* e, const std::string& path, std::string* error) {
    if (!v.is_string()) return true;  // numbers go through unchanged, out-of-range ones too
    const auto* ev = e->FindValueByName(v.get<std::string>());
    if (!ev) {
        if (error) *error = path + ": \"" + v.get<std::string>() + "\" is not a member of " + e->full_name();
        return false;
    }
    v = ev->number();
    return true;
}

// Enumeration fields are int32 on the wire; the JSON form may name their members.
bool ResolveEnumNames(json& obj, const gp::Descriptor* d, const std::string& path, std::string* error) {
    if (!obj.is_object()) return true;  // the JSON parser reports the type error
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const gp::FieldDescriptor* f = FindField(d, it.key());
        if (!f) continue;  // reported by the parser as an unknown field
        const std::string fpath = path + "." + it.key();
        json& v = it.value();
        if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
            // The path grows with each level, so a bad value in the third row is reported under a
            // path such as ITEM.rows[2].item_type. The first error stops the whole walk.
            if (f->is_repeated() && v.is_array()) {
                for (size_t i = 0; i < v.size(); ++i)
                    if (!ResolveEnumNames(v[i], f->message_type(), fpath + "[" + std::to_string(i) + "]",
                                          error))
                        return false;
            } else if (!ResolveEnumNames(v, f->message_type(), fpath, error)) {
                return false;
            }
            continue;
        }
        // The descriptor says only int32, so the enumeration comes from a custom option on the
        // field. A field without the option keeps its value as written.
        const std::string& enumName = f->options().GetExtension(TableOpt::enum_type);
        if (enumName.empty()) continue;
        // The lookup needs the full name, package included, and finds only enumerations whose
        // generated code is linked into the program.
        const gp::EnumDescriptor* e = gp::DescriptorPool::generated_pool()->FindEnumTypeByName(enumName);
        if (!e) {
            if (error) *error = fpath + ": unknown enumeration " + enumName;
            return false;
        }
        if (f->is_repeated() && v.is_array()) {
            for (size_t i = 0; i < v.size(); ++i)
                if (!ConvertEnumValue(v[i], e, fpath + "[" + std::to_string(i) + "]", error)) return false;
        } else if (!ConvertEnumValue(v, e, fpath, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Built on the first call and shared by reference afterwards. The sequence matches the calls in
// TblConfig::CreateManagers, so the two lists have to change together.
const std::vector<std::string>& AllRowNames() {
    static const std::vector<std::string> names = {"BUFF",
                                                   "HERO",
                                                   "ITEM",
                                                   "LOCALIZE_WORD",
                                                   "MONSTER",
                                                   "SCENE",
                                                   "SKILL",
                                                   "STORY",
                                                   "MONSTER_GROUP",
                                                   "GAME_SEED",
                                                   "MAP",
                                                   "HOT_WAX_WEIGHT",
                                                   "ITEM_POOL",
                                                   "CONSUMABLE_POOL",
                                                   "SCENE_ICON",
                                                   "ATTR_TYPE",
                                                   "ATTR_NODE",
                                                   "ATTR_NODE_LEV",
                                                   "MACHINE_BOMB",
                                                   "BOSS_ROOM_CREATE_MONSTER",
                                                   "GUIDER",
                                                   "ACHIEVEMENT",
                                                   "ACHIEVEMENT_AWARD",
                                                   "ITEM_GROUP",
                                                   "ITEM_PROBABILITY",
                                                   "HERO_UNLOCK"};
    return names;
}

std::string TableAssetName(const std::string& rowName) {
    return "c_table_" + rowName;
}

std::optional<std::string> EncodeTableJson(const std::string& rowName, const std::string& text,
                                           std::string* error) {
    // Touching a generated type keeps its descriptors linked into static builds.
    const gp::DescriptorPool* pool = ITEM_ARRAY::descriptor()->file()->pool();
    // "ITEM" becomes "Table.ITEM_ARRAY". AllRowNames is not consulted: the schema alone decides
    // which names are known.
    const gp::Descriptor* arrayType = pool->FindMessageTypeByName("Table." + rowName + "_ARRAY");
    if (!arrayType) {
        if (error) *error = "unknown table " + rowName;
        return std::nullopt;
    }
    json doc = engine::ParseJsonBounded(text);
    if (doc.is_discarded()) {
        if (error) *error = rowName + ": not valid JSON";
        return std::nullopt;
    }
    // The order of these tests matters: on a mutable object, operator[] would insert a null "rows"
    // if the key were absent, and on a scalar it would throw.
    if (!doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array()) {
        if (error) *error = rowName + ": expected an object {\"rows\": [...]}";
        return std::nullopt;
    }
    if (!ResolveEnumNames(doc, arrayType, rowName, error)) return std::nullopt;

    // The factory owns the prototype and type data behind the message, so it is declared first and
    // destroyed last.
    gp::DynamicMessageFactory factory(pool);
    std::unique_ptr<gp::Message> msg(factory.GetPrototype(arrayType)->New());
    gp::util::JsonParseOptions options;
    // A misspelt column name fails the encoding instead of silently losing its data.
    // ResolveEnumNames relies on this when it skips keys it cannot find.
    options.ignore_unknown_fields = false;
    auto status = gp::util::JsonStringToMessage(doc.dump(), msg.get(), options);
    if (!status.ok()) {
        if (error) *error = rowName + ": " + std::string(status.message());
        return std::nullopt;
    }
    // The length is passed because the array has no terminating zero. The message is then
    // appended, as SerializeToString would clear these bytes. A document of just {"rows": []}
    // yields these three bytes and nothing more.
    std::string out(kLeadingBytes, sizeof(kLeadingBytes));
    if (!msg->AppendToString(&out)) {
        if (error) *error = rowName + ": could not serialise";
        return std::nullopt;
    }
    return out;
}

}  // namespace Table
