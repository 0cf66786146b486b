/*
 * Checks the text dump of a protobuf message against a row filled by hand. The dump is cut into
 * lines first, so the test can compare fixed positions at both ends and look for a run of
 * neighbouring lines in between. Indentation and trailing spaces take part in the comparison, so a
 * change to the dump's layout shows up here.
 */
#include "app/ProtoUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "table.pb.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// True when `block` appears in `lines` as consecutive lines.
bool HasBlock(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
    // Adding the block size on the left avoids the unsigned wrap that subtracting it from a
    // shorter text would give; a block longer than the text is simply not found.
    for (size_t i = 0; i + block.size() <= lines.size(); ++i) {
        bool all = true;
        for (size_t j = 0; j < block.size() && all; ++j) all = lines[i + j] == block[j];
        if (all) return true;
    }
    return false;
}

TEST(ProtoUtilTest, DumpsNestedRecordsOneLevelDeeperBetweenTheirBraces) {
    Table::MONSTER row;
    row.set_id(7);
    row.set_type(2);
    auto* sp = row.add_skill_param();
    sp->set_skill_name("bite");
    sp->add_param_list("a");
    sp->add_param_list("b");
    auto lines = Lines(Tamble::ProtoUtil::HandleProtoMsg(&row));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "*************Begin:Table.MONSTER*************");
    EXPECT_EQ(lines[1], "{");
    EXPECT_EQ(lines[2], "   id:  7");
    EXPECT_EQ(lines[lines.size() - 2], "}");
    EXPECT_EQ(lines.back(), "*************End:Table.MONSTER*************");
    EXPECT_TRUE(HasBlock(lines, {"   type:  MONSTER_TYPE_BOSS"})) << "enumeration fields print their names";
    // Each nesting step adds three spaces. component_name was left unset and still gets its line,
    // ending in two spaces.
    EXPECT_TRUE(HasBlock(
        lines, {"   skill_param(Count=1):", "   {", "      --SkillParam[0]:", "      {",
                "         skill_name:  bite", "         component_name:  ", "         param_list(Count=2):",
                "         {", "            --String[0]:", "               a",
                "            --String[1]:", "               b", "         }", "      }", "   }"}));
    EXPECT_EQ(Tamble::ProtoUtil::HandleProtoMsg(nullptr), "");
}

}  // namespace
