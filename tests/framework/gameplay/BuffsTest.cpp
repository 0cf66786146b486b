#include <gtest/gtest.h>
#include <unistd.h>

#include <any>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/LightningBolt.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/gameplay/avatar/BuffEventKinds.h"
#include "table.pb.h"
#include "tables/OtherTableManagers.h"
#include "tests/support/LogRule.h"
#include "tests/tables/TableTestSupport.h"

using namespace Tamble;

namespace {

enum : uint32_t {
    kSlow1s = 900001,     // speed -3 / -3, 1 s
    kFast3s = 900002,     // speed +1 / +2, 3 s
    kShieldA = 900003,    // protect, 1 s
    kShieldB = 900004,    // protect, 2 s
    kTotem = 900005,      // connect protect
    kWatch = 900006,      // room hurt, 3 and 6
    kThunder = 900007,    // thunder, 1 s
    kFrozen = 900008,     // frozen, 1 s
    kShieldFx = 900009,   // protect, 1 s, with the packaged shield effect
    kTotemFx = 900010,    // connect protect with the packaged aura and bolt
    kThunderFx = 900011,  // thunder, 1 s, with the packaged effect
};

// Rows of this executable, given once to the process-wide buff table.
void LoadRows() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    Table::BUFF_ARRAY rows;
    auto add = [&](uint32_t id, Table::BuffType type, float duration, float p1, float p2) {
        Table::BUFF* r = rows.add_rows();
        r->set_id(id);
        r->set_buff_type(type);
        r->set_duration(duration);
        r->set_paratmeter1(p1);
        r->set_paratmeter2(p2);
    };
    add(kSlow1s, Table::BUFF_TYPE_SPEED, 1.f, -3.f, -3.f);
    add(kFast3s, Table::BUFF_TYPE_SPEED, 3.f, 1.f, 2.f);
    add(kShieldA, Table::BUFF_TYPE_PROTECT, 1.f, 0.f, 0.f);
    add(kShieldB, Table::BUFF_TYPE_PROTECT, 2.f, 0.f, 0.f);
    add(kTotem, Table::BUFF_TYPE_CONNECT_PROTECT, 9999.f, 0.f, 0.f);
    add(kWatch, Table::BUFF_TYPE_ROOM_HURT, 9999.f, 3.f, 6.f);
    for (const char* fx : {"fx_warn", "fx_blast"}) {
        auto* res = rows.mutable_rows(rows.rows_size() - 1)->add_fx();
        res->set_bundle("fx_missing");  // in no version list: the loads fail
        res->set_asset(fx);
    }
    add(kThunder, Table::BUFF_TYPE_THUNDER_HURT, 1.f, 0.f, 0.f);
    add(kFrozen, Table::BUFF_TYPE_FROZEN, 1.f, 0.f, 0.f);
    auto fx = [&](const char* asset) {
        auto* res = rows.mutable_rows(rows.rows_size() - 1)->add_fx();
        res->set_bundle("fx");
        res->set_asset(asset);
    };
    add(kShieldFx, Table::BUFF_TYPE_PROTECT, 1.f, 0.f, 0.f);
    fx("fx_buff_shield");
    add(kTotemFx, Table::BUFF_TYPE_CONNECT_PROTECT, 9999.f, 0.f, 0.f);
    fx("fx_buff_totem");
    fx("fx_buff_totem_bolt");
    add(kThunderFx, Table::BUFF_TYPE_THUNDER_HURT, 1.f, 0.f, 0.f);
    fx("fx_buff_thunder");
    const std::string bytes = tabletest::AssetBytes(rows);
    BuffTableManager::Instance().OnResLoaded(&bytes);
}

// A record that can stand for a monster's and notes the damage it takes.
class Record : public StoredStatsAvatarData {
public:
    bool monster = false;
    std::vector<int> damage;
    bool IsMonsterRecord() const override { return monster; }
    void MakeDamage(int32_t d, int32_t /*type*/, bool /*crit*/) override { damage.push_back(d); }
};

class BuffTest : public testing::Test {
protected:
    void SetUp() override {
        LoadRows();
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        framework::RegisterCreatureComponents();
        ProtectBuffEventProcesser::referenceNumber = 0;
        auto* floor = engine::GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->size = {60, 1, 60};
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    // A creature bound to `rec`; the creature's per-frame step runs the record's buffs.
    framework::AvatarBase* Bind(Record& rec, const char* name = "Creature") {
        auto* go = engine::GameObject::Create(name);
        auto* a = go->AddComponent<framework::AvatarBase>();
        go->AddComponent<framework::PlayerStateManager>();
        go->AddComponent<framework::AvatarAttribute>();
        a->SetAvatarData(&rec);
        rec.SetAvatar(a);
        return a;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // The frame (1-based) in which `id` leaves the record, or -1 within `limit` frames.
    static int EndFrame(Record& rec, uint32_t id, int limit) {
        for (int f = 1; f <= limit; ++f) {
            Frames(1);
            if (!rec.dicBuffEvent.Find(id)) return f;
        }
        return -1;
    }
};

TEST_F(BuffTest, BuffsEndInTheFirstFrameStrictlyOverTheirDuration) {
    struct Case {
        uint32_t id;
        int frame;
    };
    for (const Case c : {Case{kSlow1s, 41}, Case{kFast3s, 120}}) {
        SetUp();  // the last case's creature goes with its record
        Record rec;
        Bind(rec);
        rec.addBuff(c.id);
        EXPECT_EQ(EndFrame(rec, c.id, 200), c.frame) << c.id;
    }
}

TEST_F(BuffTest, SpeedNeverGoesBelowZeroAndItsEndGivesBackWhatItTook) {
    Record rec;
    auto* psm = Bind(rec)->PsmNoAdd();
    psm->walkSpeedX = 2.f;
    psm->runSpeedX = 5.f;
    rec.addBuff(kSlow1s);
    Frames(1);
    auto* buff = static_cast<SpeedBuffEventProcesser*>(rec.getBufById(kSlow1s));
    ASSERT_NE(buff, nullptr);
    EXPECT_FLOAT_EQ(buff->walkSpeed, -2.f);
    EXPECT_FLOAT_EQ(psm->walkSpeedX, 0.f);
    EXPECT_FLOAT_EQ(psm->runSpeedX, 2.f);
    psm->walkSpeedX += 1.f;  // another change meanwhile stays
    // A repeated add restarts the timer and applies nothing again.
    Frames(20);
    rec.addBuff(kSlow1s);
    EXPECT_FLOAT_EQ(psm->walkSpeedX, 1.f);
    EXPECT_EQ(EndFrame(rec, kSlow1s, 100), 41);
    EXPECT_FLOAT_EQ(psm->walkSpeedX, 3.f);
    EXPECT_FLOAT_EQ(psm->runSpeedX, 5.f);
}

TEST_F(BuffTest, ProtectionsEndIndependentlyOnEveryCreature) {
    Record one, other;
    auto* a = Bind(one, "One");
    auto* b = Bind(other, "Other");
    one.addBuff(kShieldA);
    one.addBuff(kShieldB);
    other.addBuff(kShieldB);
    Frames(1);
    EXPECT_TRUE(a->godFront());
    EXPECT_EQ(ProtectBuffEventProcesser::referenceNumber, 3);
    Frames(45);  // the 1 s one ended: the other still protects
    EXPECT_EQ(one.getBufById(kShieldA), nullptr);
    EXPECT_TRUE(a->godFront());
    EXPECT_TRUE(a->godBack());
    Frames(45);
    EXPECT_FALSE(a->godFront());
    EXPECT_FALSE(a->godBack());
    EXPECT_FALSE(b->godFront());
    EXPECT_FALSE(b->godBack());
    EXPECT_EQ(ProtectBuffEventProcesser::referenceNumber, 0);
    // Removed before its first step: nothing was applied, so nothing is taken back.
    a->SetGodFrontNumber(1);
    one.addBuff(kShieldA);
    one.removeBuff(kShieldA);
    EXPECT_TRUE(a->godFront());
    a->SetGodFrontNumber(-1);
    EXPECT_FALSE(a->godFront());
}

TEST_F(BuffTest, LightningProtectionAddsFourUntilRemoved) {
    Record rec;
    auto* a = Bind(rec);
    auto* totem = engine::GameObject::Create("Totem");
    rec.addBuff(kTotem, totem);
    Frames(200);
    ASSERT_NE(rec.getBufById(kTotem), nullptr);  // never ends by itself
    a->SetGodFrontNumber(-3);
    EXPECT_TRUE(a->godFront());  // four were added
    a->SetGodFrontNumber(3);
    rec.removeBuff(kTotem);
    EXPECT_FALSE(a->godFront());
    EXPECT_FALSE(a->godBack());
}

TEST_F(BuffTest, FrozenCountsOnTheAttributeBlock) {
    Record rec;
    auto* a = Bind(rec);
    rec.addBuff(kFrozen);
    Frames(1);
    EXPECT_EQ(a->attribute()->FreezeCount(), 1);
    Frames(45);
    EXPECT_EQ(a->attribute()->FreezeCount(), 0);
}

TEST_F(BuffTest, WatcherWarnsAtStep240AndBlastsAtStep360WhenStandingStill) {
    // The watcher's effects name a bundle that is nowhere.
    const testsupport::ExpectLog missing(engine::LogLevel::Warn,
                                         "ABMgr: bundle fx_missing is in no version list");
    Record rec;
    Bind(rec);
    rec.addBuff(kWatch);
    auto* w = static_cast<RoomHurtBuffEventProcesser*>(rec.getBufById(kWatch));
    ASSERT_NE(w, nullptr);
    using S = RoomHurtBuffEventProcesser::State;
    int firstWarn = -1, firstHurt = -1;
    for (int f = 1; f <= 400; ++f) {
        Frames(1);
        if (firstWarn < 0 && w->_curState == S::WARMING) firstWarn = f;
        if (firstHurt < 0 && w->_curState == S::HURT) firstHurt = f;
    }
    // The first cycle starts with distance 3, so its window resets it; the second one warns.
    EXPECT_EQ(firstWarn, 240);
    EXPECT_EQ(firstHurt, 360);
    // 120 warning frames and a blast, each effect loaded once while its load is pending.
    EXPECT_EQ(w->loadsStarted, 2);
    EXPECT_NE(rec.getBufById(kWatch), nullptr);
}

TEST_F(BuffTest, WatcherStartsAgainWhenTheCreatureMovesInTheWindow) {
    // The watcher's effects name a bundle that is nowhere.
    const testsupport::ExpectLog missing(engine::LogLevel::Warn,
                                         "ABMgr: bundle fx_missing is in no version list");
    Record rec;
    auto* a = Bind(rec);
    rec.addBuff(kWatch);
    auto* w = static_cast<RoomHurtBuffEventProcesser*>(rec.getBufById(kWatch));
    using S = RoomHurtBuffEventProcesser::State;
    Frames(240);
    ASSERT_EQ(w->_curState, S::WARMING);
    a->transform()->SetPosition({2.f, 0.f, 0.f});  // 2 units in the window
    Frames(1);
    EXPECT_EQ(w->_curState, S::ILDE);
    EXPECT_FLOAT_EQ(w->idleTime, 0.f);
    bool hurt = false;
    for (int f = 0; f < 200 && !hurt; ++f) {
        Frames(1);
        hurt = w->_curState == S::HURT;
    }
    EXPECT_FALSE(hurt);  // a new cycle: no blast 6 s after the first start
}

TEST_F(BuffTest, ADeathEndsEachBuffOnceAndALaterAddAppliesAgain) {
    Record rec;
    auto* a = Bind(rec);
    a->PsmNoAdd()->walkSpeedX = 2.f;
    rec.addBuff(kFast3s);
    rec.addBuff(kShieldB);
    rec.addBuff(kFrozen);
    Frames(1);
    EXPECT_FLOAT_EQ(a->PsmNoAdd()->walkSpeedX, 3.f);
    a->SetDead(true);
    // Ended inside the event, still in the map until the next step, but no longer seen.
    EXPECT_FALSE(rec.hasBuffByType(Table::BUFF_TYPE_SPEED));
    EXPECT_EQ(rec.getBufById(kShieldB), nullptr);
    EXPECT_FLOAT_EQ(a->PsmNoAdd()->walkSpeedX, 2.f);
    EXPECT_FALSE(a->godFront());
    EXPECT_EQ(a->attribute()->FreezeCount(), 0);
    Frames(1);
    EXPECT_TRUE(rec.dicBuffEvent.empty());
    // A revive and a new buff: a fresh processor applies again and ends once.
    a->SetDead(false);
    rec.addBuff(kFast3s);
    Frames(1);
    EXPECT_FLOAT_EQ(a->PsmNoAdd()->walkSpeedX, 3.f);
    a->SetDead(true);
    Frames(2);
    EXPECT_FLOAT_EQ(a->PsmNoAdd()->walkSpeedX, 2.f);
}

TEST_F(BuffTest, ADeathInsideABuffStepIsHandledAfterTheStep) {
    Record rec;
    auto* a = Bind(rec);
    rec.addBuff(kShieldA);
    rec.addBuff(kFrozen);
    // The frozen buff's end (its creature dies in it) comes in the middle of the record's step.
    a->onAvatarDead.Add(engine::EventKey{this, "noop"}, [](framework::AvatarBase*) {});
    Frames(1);
    a->SetDead(true);
    Frames(1);
    EXPECT_TRUE(rec.dicBuffEvent.empty());
    EXPECT_FALSE(a->godFront());
}

TEST_F(BuffTest, AnUnboundRecordRefusesWithAWarning) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "the record has no creature; refused");
    Record rec;
    engine::Log::Capture log;
    rec.addBuff(kFast3s);
    EXPECT_TRUE(rec.dicBuffEvent.empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Warn), 1);
    EXPECT_TRUE(log.Contains("refused"));
}

TEST_F(BuffTest, DroppingARecordUnsubscribesItsBuffsFromTheDeathEvent) {
    auto* rec = new Record;
    auto* a = Bind(*rec);
    rec->addBuff(kFast3s);
    rec->addBuff(kShieldB);
    Frames(1);
    a->SetAvatarData(nullptr);
    delete rec;        // the processors go with it
    a->SetDead(true);  // would reach freed processors if they stayed subscribed
    EXPECT_EQ(ProtectBuffEventProcesser::referenceNumber, 0);
}

TEST_F(BuffTest, ThunderStrikesMonstersHalfADurationAfterEachStart) {
    Record monster, hero;
    monster.monster = true;
    Bind(monster, "Monster");
    Bind(hero, "Hero");
    monster.addBuff(kThunder, 120);
    hero.addBuff(kThunder, 120);
    Frames(20);
    EXPECT_TRUE(monster.damage.empty());
    Frames(1);  // 0.5 s after the start
    EXPECT_EQ(monster.damage, std::vector<int>{120});
    EXPECT_TRUE(hero.damage.empty());
    // Two restarts within the duration: one strike each, half a duration after it.
    monster.addBuff(kThunder, 120);
    Frames(5);
    monster.addBuff(kThunder, 120);
    Frames(25);
    EXPECT_EQ(monster.damage.size(), 3u);
    EXPECT_TRUE(hero.damage.empty());
}

// Effects loaded from the built package through the bundle manager.
class BuffEffectTest : public BuffTest {
protected:
    void SetUp() override {
        BuffTest::SetUp();
        persistent_ = std::filesystem::temp_directory_path() / ("buff_fx_" + std::to_string(::getpid()));
        std::filesystem::create_directories(persistent_);
        framework::ABMgr::SetApplicationVersion("1.0.0");
        int code = -1;
        framework::ABMgr::Init(
            "Android", std::string(TAMBLE_BINARY_DIR) + "/package", persistent_.string(),
            [&code](int c) { code = c; }, true, "",
            framework::ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload,
            framework::ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
        for (int i = 0; i < 200 && code == -1; ++i) Frames(1);
        ASSERT_EQ(code, 0);
    }
    void TearDown() override {
        BuffTest::TearDown();
        std::filesystem::remove_all(persistent_);
    }
    static int Count(const std::string& name) {
        int n = 0;
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->name == name + "(Clone)" && !go->IsDestroying()) ++n;
        return n;
    }
    static bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    std::filesystem::path persistent_;
};

TEST_F(BuffEffectTest, TheEffectSitsOnTheCreatureWhileTheBuffRuns) {
    Record rec;
    auto* a = Bind(rec);
    rec.addBuff(kShieldFx);
    auto* buff = rec.getBufById(kShieldFx);
    ASSERT_NE(buff, nullptr);
    ASSERT_TRUE(RunUntil([&] { return rec.getBufById(kShieldFx) && buff->fxGo(); }));
    EXPECT_EQ(buff->fxGo()->transform()->parent(), a->transform());
    ASSERT_TRUE(RunUntil([&] { return !rec.getBufById(kShieldFx); }));
    Frames(1);
    EXPECT_EQ(Count("fx_buff_shield"), 0);
}

TEST_F(BuffEffectTest, AnEffectArrivingAfterItsBuffEndedIsNeverPlaced) {
    Record rec;
    Bind(rec);
    rec.addBuff(kShieldFx);
    rec.removeBuff(kShieldFx);  // before its effect arrives
    rec.addBuff(kThunderFx, 10);
    engine::Destroy(rec.avatar->gameObject());  // the thunder's parent goes
    Frames(30);
    EXPECT_EQ(Count("fx_buff_shield"), 0);
    EXPECT_EQ(Count("fx_buff_thunder"), 0);
}

TEST_F(BuffEffectTest, TheBoltLinksTheGrantingObjectAndGoesOnEveryEnd) {
    Record rec;
    auto* a = Bind(rec);
    auto* totem = engine::GameObject::Create("Totem");
    rec.addBuff(kTotemFx, totem);
    auto* buff = static_cast<ProtectWithLightingBuffEventProcesser*>(rec.getBufById(kTotemFx));
    ASSERT_TRUE(RunUntil([&] { return buff->startGo() && buff->fxGo(); }));
    EXPECT_EQ(buff->startGo()->transform()->parent(), totem->transform());
    auto* bolt = buff->startGo()->GetComponent<framework::LightningBolt>();
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->endObject.get(), a->gameObject());
    Frames(2);
    EXPECT_GE(buff->startGo()->GetComponent<engine::LineRenderer>()->positionCount(), 2);
    EXPECT_LE(buff->fxGo()->transform()->lossyScale().x, 2.f + 1e-4f);
    EXPECT_TRUE(a->godFront());
    a->SetDead(true);  // a death ends it too
    Frames(1);
    EXPECT_EQ(Count("fx_buff_totem_bolt"), 0);
    EXPECT_FALSE(a->godFront());
    EXPECT_FALSE(a->godBack());
}

TEST_F(BuffEffectTest, ThreeThunderAddsGiveThreeStrikesAndFourEffects) {
    Record rec;
    rec.monster = true;
    Bind(rec);
    rec.addBuff(kThunderFx, 50);
    auto* buff = static_cast<ThunderHurtBuffEventProcesser*>(rec.getBufById(kThunderFx));
    Frames(4);
    rec.addBuff(kThunderFx, 50);
    Frames(4);
    rec.addBuff(kThunderFx, 50);
    ASSERT_TRUE(RunUntil([&] { return buff->fxGoList.size() == 4; }));
    EXPECT_EQ(Count("fx_buff_thunder"), 4);
    ASSERT_TRUE(RunUntil([&] { return rec.damage.size() == 3; }));
    EXPECT_EQ(rec.damage, (std::vector<int>{50, 50, 50}));
    ASSERT_TRUE(RunUntil([&] { return !rec.getBufById(kThunderFx); }));
    Frames(1);
    EXPECT_EQ(Count("fx_buff_thunder"), 0);
}

}  // namespace
