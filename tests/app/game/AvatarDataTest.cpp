/*
 * Drives the buff container of an avatar record with buffs that log what happens to them, so the
 * order of calls can be compared as text. Buffs enter through addBuff, which asks the replaceable
 * factory function for the object, then move on by one step per Update, and leave either by ending
 * or through removeBuff. The factory function is static state: the fixture sets it before a test
 * and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/avatar/BombData.h"
#include "table.pb.h"

using namespace Tamble;

namespace {

// A row of the given id and type, kept for the process.
const Table::BUFF& Row(uint32_t id, int32_t type) {
    // References into a std::map stay valid when further rows are inserted, so a row handed out
    // earlier can still be used. Asking again for the same id overwrites its type.
    static std::map<uint32_t, Table::BUFF> rows;
    Table::BUFF& r = rows[id];
    r.set_id(id);
    r.set_buff_type(static_cast<Table::BuffType>(type));
    return r;
}

// A buff that runs for a number of steps and logs its life cycle.
class CountingBuff : public BuffEventProcesser {
public:
    CountingBuff(uint32_t id, int32_t type, int steps, std::vector<std::string>& log, AvatarData& data)
        : BuffEventProcesser(Row(id, type), data, {}), steps_(steps), log_(log) {}
    bool CanStart() const override { return !isBegin(); }
    void StartEvent() override {
        // The base call comes first because CanStart relies on isBegin; EndEvent and isEnd work
        // together in the same way.
        BuffEventProcesser::StartEvent();
        log_.push_back("start " + std::to_string(id()));
    }
    void ProcessEvent() override { ++ran_; }
    // The count is raised by ProcessEvent before this is asked: with steps 2, the second Update
    // brings ran_ to 2 and the buff ends in that same step.
    bool CanEnd() const override { return !isEnd() && ran_ >= steps_; }
    void EndEvent() override {
        BuffEventProcesser::EndEvent();
        log_.push_back("end " + std::to_string(id()));
    }
    void Repet() override {
        ran_ = 0;
        log_.push_back("restart " + std::to_string(id()));
    }
    void Release() override { log_.push_back("release " + std::to_string(id())); }

private:
    int steps_;
    int ran_ = 0;
    std::vector<std::string>& log_;
};

class AvatarBuffs : public testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        // Buffs are added only to records bound to a creature.
        bomb_.SetAvatar(engine::GameObject::Create("Bomb")->AddComponent<framework::AvatarBase>());
        BuffEventFactory::creator = [this](uint32_t id, AvatarData& data,
                                           const std::any& obj) -> std::unique_ptr<BuffEventProcesser> {
            if (id == 0) return nullptr;  // no such buff row
            // The extra argument of addBuff is the number of steps and must be an int if given.
            // The type is the id divided by 100, so 302 has type 3.
            int steps = obj.has_value() ? std::any_cast<int>(obj) : 2;
            return std::make_unique<CountingBuff>(id, int32_t(id / 100), steps, log_, data);
        };
    }
    void TearDown() override {
        // The function captures this fixture, so it must not outlive it.
        BuffEventFactory::creator = nullptr;
        bomb_.dicBuffEvent.Clear();
        engine::Engine::Instance().Reset();
    }

    // Declared before bomb_ and therefore destroyed after it, since the buffs held there keep a
    // reference to this log.
    std::vector<std::string> log_;
    BombData bomb_{nullptr};
};

TEST_F(AvatarBuffs, AddTwiceRestartsOneBuff) {
    EXPECT_FALSE(bomb_.hasBuffByType(1));
    // The second call finds 101 in the map and restarts it. Nothing is logged as started because
    // no Update has run, and id 0 adds nothing since the factory returns null.
    bomb_.addBuff(101, 3);
    bomb_.addBuff(101, 3);
    bomb_.addBuff(0);
    EXPECT_EQ(bomb_.dicBuffEvent.size(), 1u);
    EXPECT_EQ(log_, (std::vector<std::string>{"restart 101"}));
    EXPECT_TRUE(bomb_.hasBuffByType(1));
    EXPECT_NE(bomb_.getBufById(101), nullptr);
    EXPECT_EQ(bomb_.getBufById(102), nullptr);
}

TEST_F(AvatarBuffs, EndedBuffsLeaveTheMapAfterTheirStep) {
    bomb_.addBuff(201, 1);  // starts, runs and ends in one step
    bomb_.addBuff(302, 2);
    bomb_.Update();
    EXPECT_EQ(log_, (std::vector<std::string>{"start 201", "end 201", "start 302"}));
    EXPECT_EQ(bomb_.getBufById(201), nullptr);
    EXPECT_TRUE(bomb_.removeList.empty());
    bomb_.Update();
    EXPECT_EQ(log_.back(), "end 302");
    EXPECT_TRUE(bomb_.dicBuffEvent.empty());
}

TEST_F(AvatarBuffs, RemoveReleasesAtOnce) {
    bomb_.addBuff(401, 5);
    // The buff goes without waiting for an Update and without an end; the second call finds
    // nothing, so one release is logged.
    bomb_.removeBuff(401);
    bomb_.removeBuff(401);
    EXPECT_EQ(log_, (std::vector<std::string>{"release 401"}));
    EXPECT_TRUE(bomb_.dicBuffEvent.empty());
}

TEST_F(AvatarBuffs, BuffsRemovedDuringTheStepAreSkipped) {
    bomb_.addBuff(501, 1);
    bomb_.addBuff(502, 1);
    // The first buff's end removes the second one while the step runs.
    BuffEventFactory::creator = nullptr;
    auto* first = bomb_.getBufById(501);
    ASSERT_NE(first, nullptr);
    // Takes over the slot of 501, so it runs before 502. By the time the step would reach 502 that
    // buff is released, and the log has no "start 502".
    struct Remover : CountingBuff {
        Remover(std::vector<std::string>& log, AvatarData& a) : CountingBuff(501, 5, 1, log, a), a(a) {}
        void EndEvent() override {
            CountingBuff::EndEvent();
            a.removeBuff(502);
        }
        AvatarData& a;
    };
    *bomb_.dicBuffEvent.Find(501) = std::make_unique<Remover>(log_, bomb_);
    bomb_.Update();
    EXPECT_EQ(log_, (std::vector<std::string>{"start 501", "end 501", "release 502"}));
    EXPECT_TRUE(bomb_.dicBuffEvent.empty());
}

}  // namespace
