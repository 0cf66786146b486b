// Wire format of the table rows: field encodings, presence, lists, unknown fields.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common.pb.h"
#include "table.pb.h"
#include "tables/TableEnums.h"

namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct EncodingCase {
    const char* name;
    std::function<std::string()> encode;
    const char* hex;
};

// Hand-computed encodings: int32 writes the two's-complement varint (ten bytes
// when negative), sint32 the zig-zag varint.
TEST(TableWire, SignedFieldsUseTheirDeclaredEncoding) {
    const EncodingCase cases[] = {
        {"ITEM::price -1 (int32)",
         [] {
             Table::ITEM r;
             r.set_price(-1);
             return r.SerializeAsString();
         },
         "9001"
         "ffffffffffffffffff01"},
        {"ITEM::unlock_slice_count -1 (int32)",
         [] {
             Table::ITEM r;
             r.set_unlock_slice_count(-1);
             return r.SerializeAsString();
         },
         "9801"
         "ffffffffffffffffff01"},
        {"ITEM::recharge -1 (sint32)",
         [] {
             Table::ITEM r;
             r.set_recharge(-1);
             return r.SerializeAsString();
         },
         "7801"},
        {"MONSTER::diff 1 (int32)",
         [] {
             Table::MONSTER r;
             r.set_diff(1);
             return r.SerializeAsString();
         },
         "6801"},
        {"MONSTER::diff -2 (int32)",
         [] {
             Table::MONSTER r;
             r.set_diff(-2);
             return r.SerializeAsString();
         },
         "68feffffffffffffffff01"},
        {"MONSTER::hp 1 (sint32)",
         [] {
             Table::MONSTER r;
             r.set_hp(1);
             return r.SerializeAsString();
         },
         "3002"},
        {"ACHIEVEMENT::Achieve_Count 150 (int32)",
         [] {
             Table::ACHIEVEMENT r;
             r.set_achieve_count(150);
             return r.SerializeAsString();
         },
         "309601"},
        {"ATTR_NODE::max_lev 150 (sint32)",
         [] {
             Table::ATTR_NODE r;
             r.set_max_lev(150);
             return r.SerializeAsString();
         },
         "20ac02"},
        {"MAP::MapInfo -1 (enumeration as int32)",
         [] {
             Table::MAP r;
             r.add_mapinfo(-1);
             return r.SerializeAsString();
         },
         "10ffffffffffffffffff01"},
        {"Common::GameRes expire_time -1 (sfixed64)",
         [] {
             Common::GameRes r;
             r.set_expire_time(-1);
             return r.SerializeAsString();
         },
         "51ffffffffffffffff"},
        {"Common::GameRes param_list -1 (sint64)",
         [] {
             Common::GameRes r;
             r.add_param_list(-1);
             return r.SerializeAsString();
         },
         "1001"},
        {"BUFF::duration 1.5 (float)",
         [] {
             Table::BUFF r;
             r.set_duration(1.5f);
             return r.SerializeAsString();
         },
         "250000c03f"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.encode()), c.hex) << c.name;
}

TEST(TableWire, PresenceFollowsWritesNotValues) {
    Table::ITEM row;
    EXPECT_FALSE(row.has_price());
    EXPECT_EQ(row.price(), 0);
    EXPECT_EQ(row.SerializeAsString(), "");

    row.set_price(0);  // storing the default makes the field present and written
    EXPECT_TRUE(row.has_price());
    EXPECT_EQ(Hex(row.SerializeAsString()),
              "9001"
              "00");
    row.clear_price();
    EXPECT_EQ(row.SerializeAsString(), "");

    row.set_effect_func("");  // an empty text is present and written with length 0
    EXPECT_TRUE(row.has_effect_func());
    EXPECT_EQ(Hex(row.SerializeAsString()),
              "8a01"
              "00");

    // A record field absent in the data reads as no record.
    Table::ITEM parsed;
    ASSERT_TRUE(parsed.ParseFromString(row.SerializeAsString()));
    EXPECT_FALSE(parsed.has_icon_config());
    EXPECT_EQ(parsed.desc_parameters_size(), 0);
    parsed.mutable_icon_config();  // present but empty: an embedded message of length 0
    EXPECT_EQ(Hex(parsed.SerializeAsString()),
              "5200"
              "8a0100");  // written in field order
}

TEST(TableWire, ListsAcceptSplitRunsAndPackedInput) {
    // Field 2 of MAP unpacked (1, 4), field 3, then field 2 again (100), then a
    // packed run of field 2 holding 7 and an out-of-range 12345.
    const std::string wire = std::string("\x10\x01\x10\x04\x18\x09\x10\x64", 8) + "\x12\x03\x07\xb9\x60";
    Table::MAP map;
    ASSERT_TRUE(map.ParseFromString(wire));
    ASSERT_EQ(map.mapinfo_size(), 5);
    EXPECT_EQ(Table::Typed::mapinfo(map, 0), Table::SCENE_TYPE_NORMAL);
    EXPECT_EQ(Table::Typed::mapinfo(map, 1), Table::SCENE_TYPE_BOSS);
    EXPECT_EQ(Table::Typed::mapinfo(map, 2), Table::SCENE_TYPE_START);
    EXPECT_EQ(map.mapinfo(3), 7);
    EXPECT_EQ(map.mapinfo(4), 12345);  // unknown number keeps its place in the list
    ASSERT_EQ(map.scene_id_list_size(), 1);
    EXPECT_EQ(map.scene_id_list(0), 9u);
    // Written back unpacked, one key per element.
    EXPECT_EQ(Hex(map.SerializeAsString()),
              "1001"
              "1004"
              "1064"
              "1007"
              "10b960"
              "1809");
}

TEST(TableWire, UnknownFieldsSurviveADeepCopy) {
    Table::ITEM row;
    row.set_id(7);
    row.add_desc_parameters(3);
    row.mutable_icon_config()->set_asset("icon");
    // Field 5 (a varint 42) and field 30 (a text) are not declared by ITEM.
    const std::string wire = row.SerializeAsString() + std::string("\x28\x2a", 2) + "\xf2\x01\x02hi";
    Table::ITEM loaded;
    ASSERT_TRUE(loaded.ParseFromString(wire));
    EXPECT_EQ(loaded.id(), 7u);

    Table::ITEM copy;
    ASSERT_TRUE(copy.ParseFromString(loaded.SerializeAsString()));
    EXPECT_EQ(copy.SerializeAsString(), loaded.SerializeAsString());
    EXPECT_NE(copy.SerializeAsString().find(std::string("\x28\x2a", 2)), std::string::npos);
    // The copy's nested record and lists are its own.
    copy.mutable_icon_config()->set_asset("other");
    copy.add_desc_parameters(4);
    EXPECT_EQ(loaded.icon_config().asset(), "icon");
    EXPECT_EQ(loaded.desc_parameters_size(), 1);
}

TEST(TableWire, OutOfRangeSingleEnumerationKeepsItsNumber) {
    Table::ITEM row;
    row.set_item_type(999);
    Table::ITEM back;
    ASSERT_TRUE(back.ParseFromString(row.SerializeAsString()));
    EXPECT_TRUE(back.has_item_type());
    EXPECT_EQ(static_cast<int>(Table::Typed::item_type(back)), 999);
    // Absent enumeration fields read their member 0.
    Table::ACHIEVEMENT a;
    EXPECT_EQ(Table::Typed::achievement_type(a), Table::KILL_MONSTER);
    Table::ATTR_NODE node;
    EXPECT_EQ(Table::Typed::children(node), Table::ATTR_NODE_TYPE_INVALID);
}

TEST(TableWire, RoleInfoFieldNumbersHaveTheirGaps) {
    Common::RoleInfo info;
    info.set_hp_current(-1);
    info.set_weapon_id(2);
    info.add_item_passive_list(5);
    EXPECT_EQ(Hex(info.SerializeAsString()),
              "1801"
              "5002"
              "6005");
}

}  // namespace
