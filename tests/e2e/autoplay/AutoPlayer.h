#pragma once

// A player that plays whole runs in-process, headless, as a person would: it looks at the scene and the
// windows, and answers only through the engine's input layer (the pad stick and the attack, heavy-attack
// and dodge keys, and taps on buttons where they show on screen). It never calls game functions to move
// the hero, open doors or press buttons.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/ChangeChapterState.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/HomeState.h"
#include "app/state/StartState.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/BreakableFragment.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/bt/TaskRegistry.h"
#include "engine/core/Bounds.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reach.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/Util.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/scene/Level.h"
#include "game/GameSetup.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "items/ItemMachine.h"
#include "items/ItemPickups.h"
#include "items/ItemSell.h"
#include "menus/Achievement.h"
#include "menus/CharUpgrade.h"
#include "menus/Home.h"
#include "menus/UIPlayData.h"
#include "menus/UIShop.h"
#include "menus/UITalent.h"
#include "menus/UnlockInformation.h"
#include "monsters/HazardAvatars.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "monsters/Pet.h"
#include "tables/MonsterTableManager.h"
#include "tests/e2e/autoplay/DevTools.h"
#include "tests/support/GameBoot.h"
#include "ui/ChapterChange.h"
#include "ui/ConfirmTip.h"
#include "ui/ItemCollection.h"
#include "ui/Pause.h"
#include "ui/RebornConfirm.h"
#include "ui/StartWindow.h"
#include "ui/UIGetGold.h"
#include "ui/UIStory.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace autoplay {

namespace fs = std::filesystem;
using namespace Tamble;

// Lines the game and the framework write while the player plays. The framework's own lines go to the
// game's callback object, which drops them; this one writes them to the engine's log as warnings
// (and forwards them), so one capture sees both, and so does a test's log rule.
class LogWatch : public framework::IUtilForRuntime {
public:
    LogWatch() {
        inner_ = framework::Util::util;
        framework::Util::util = this;
    }
    ~LogWatch() override {
        if (framework::Util::util == this) framework::Util::util = inner_;
    }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;
    // The game installs its callback object at boot: called after every boot.
    void Rewire() {
        if (framework::Util::util != this) {
            inner_ = framework::Util::util;
            framework::Util::util = this;
        }
    }
    void RefreshShaderForEditor(engine::GameObject* go) override {
        if (inner_) inner_->RefreshShaderForEditor(go);
    }
    bool IsNowWebGLEditor() override { return inner_ && inner_->IsNowWebGLEditor(); }
    void Log(const std::string& message) override {
        engine::Log::Warn("framework: " + message);
        if (inner_) inner_->Log(message);
    }
    // The warning and error lines, the framework's among them.
    std::vector<std::string> Faults() const {
        std::vector<std::string> out;
        for (const auto& l : cap_.lines())
            if (l.level == engine::LogLevel::Warn || l.level == engine::LogLevel::Error)
                out.push_back((l.level == engine::LogLevel::Warn ? "warning: " : "error: ") + l.text);
        return out;
    }

private:
    framework::IUtilForRuntime* inner_ = nullptr;
    engine::Log::Capture cap_;
};

struct Options {
    uint64_t seed = 1;
    fs::path data;                  // the data folder; emptied by the caller for a fresh start
    fs::path package;               // the built package
    int runs = 2;                   // whole runs to play
    bool quitMidRun = true;         // quit and boot again once in the second run, then continue
    int quitAfterFrames = 40 * 8;   // play in that run before the quit
    int frameLimit = 40 * 60 * 30;  // frames in all, a safety net (40 a second)
    int stuckFrames = 40 * 60;      // 60 s of game time without progress
    bool failOnCjk = false;         // with English chosen, CJK on screen fails instead of being listed
    // The reach run: the hero's health is filled again every frame, so that one run plays every
    // chapter and meets what the late ones field (a test harness's strength, not a game switch).
    bool keepAlive = false;
    // The way into a boss challenge, whose door lets in only a hero at one heart or less: in the
    // hot-wax room the player lets the wax take hearts until one is left, leaves red hearts lying, and
    // goes through that door; the keep-alive harness holds off from the hot-wax room to the boss
    // challenge, so the door reads the hero's real hearts.
    bool bossChallenge = false;
    // The reach run of one chapter: the first run goes there from its first room (as a developer's
    // chapter switch would), and the session ends once the run leaves it. -1: the whole session.
    int onlyChapter = -1;
    // The game started with --dev, and the player makes the hero strong through the developer panel's
    // drop tool (strength items at each run's start, hearts when low): runs that reach the last chapter.
    bool devStrong = false;
    // The game started with --dev, and the player drops share `dropShare` of `dropShares` of the item
    // table's rows through the drop tool, one at a time, and takes and uses each (the reach sessions).
    int dropShare = 0, dropShares = 0;
    // The local date at every boot: the save file records it, so a replay fixes it.
    engine::DateTime now{2026, 3, 14, 12, 0, 0, 0};
};

// What one session met, and how it ended.
struct Result {
    int victories = 0, deaths = 0, runsStarted = 0, continues = 0, frames = 0;
    bool stuck = false, crashed = false;
    std::string stuckWhere;
    std::vector<std::string> faults;         // error and warning lines
    std::map<std::string, int> roomsByKind;  // rooms entered, by kind
    std::set<std::string> cjkTexts;          // texts with CJK characters shown with English chosen
    std::vector<int32_t> runSeeds;
    // Per run, chapter and room ("run 0 chapter 1 (3,2)"): its kind, then the item rows that came to lie
    // in it, in the order they appeared.
    std::map<std::string, std::vector<std::string>> roomLog;
    int roomsAtQuit = 0;                         // distinct rooms entered before it
    int titleFrame = 0;                          // the frame the title first stood loaded
    std::map<std::string, std::string> layouts;  // per run and chapter, its rooms' cells and kinds
    std::string quitRoom;  // the room the session quit in (its pickups come back with the continue)
    // Per boss room entered ("run 0 chapter 1 (3,2)"): the monster rows fought there, "id model".
    std::map<std::string, std::set<std::string>> bossRooms;
    std::map<std::string, int> machinePlays;  // plays begun at the gamble machines, by machine
    DevHands::Stats dev;                      // the developer panel's use
    std::vector<std::string> dropRound;       // the drop tool's round, row by row (DropRound::Log)
    nlohmann::json reach;                     // the engine's reach counters
    nlohmann::json registered;                // what the booted game has, by the same kinds
};

inline const char* KindName(Room::SceneType t) {
    switch (t) {
        case Room::SCENE_TYPE_NORMAL:
            return "normal";
        case Room::SCENE_TYPE_TREASURE:
            return "treasure";
        case Room::SCENE_TYPE_SHOP:
            return "shop";
        case Room::SCENE_TYPE_BOSS:
            return "boss";
        case Room::SCENE_TYPE_CHALLENGE:
            return "challenge";
        case Room::SCENE_TYPE_ROLLING:
            return "rolling";
        case Room::SCENE_TYPE_HIDE:
            return "hidden";
        case Room::SCENE_TYPE_BOSS_CHALLENGE:
            return "bossChallenge";
        case Room::SCENE_TYPE_HOT_WAX:
            return "hotWax";
        case Room::SCENE_TYPE_START:
            return "start";
        default:
            return "other";
    }
}

// Whether UTF-8 text holds a CJK ideograph or CJK punctuation.
inline bool HasCjk(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        int n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1f) << 6) | (s[i + 1] & 0x3f);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0f) << 12) | ((s[i + 1] & 0x3f) << 6) | (s[i + 2] & 0x3f);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp =
                ((c & 0x07) << 18) | ((s[i + 1] & 0x3f) << 12) | ((s[i + 2] & 0x3f) << 6) | (s[i + 3] & 0x3f);
            n = 4;
        }
        if ((cp >= 0x3000 && cp <= 0x303f) || (cp >= 0x3400 && cp <= 0x9fff) ||
            (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xff00 && cp <= 0xffef) ||
            (cp >= 0x20000 && cp <= 0x2fa1f))
            return true;
        i += size_t(n);
    }
    return false;
}

// The spots of the room where the hero's body fits. The level's navigation mesh is baked for agents
// narrower than the hero, so it leads through gaps he cannot pass: the player keeps its own grid, from
// the solid boxes of the level's obstacle layer (walls, obstacles, the walls of hidden rooms) and the
// bodies of the tentacles, which stand where the room put them for good.
class FreeFloor {
public:
    // From the level as it stands: the boxes, and the grid over them.
    void Build(framework::AvatarBase* hero) {
        boxes_.clear();
        cells_.clear();
        const int layer = engine::Layers::NameToLayer("Obstacle");
        if (!hero || layer < 0) return;
        radius_ = 0.5f;
        if (auto* body = hero->gameObject()->GetComponent<engine::CapsuleCollider>())
            radius_ =
                body->radius * std::max(hero->transform()->lossyScale().x, hero->transform()->lossyScale().z);
        glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (engine::GameObject* go : engine::GameObject::AllObjects()) {
            if (!go || !go->activeInHierarchy() || go->IsDestroying()) continue;
            const bool tentacle = go->GetComponent<Tamble::TentacleAvatar>() != nullptr;
            if (go->layer != layer && !tentacle) continue;
            for (engine::Collider* c : go->GetComponents<engine::Collider>()) {
                if (!c->enabled() || c->isTrigger() || (c->attachedRigidbody() && !tentacle)) continue;
                const engine::Bounds b = c->bounds();
                // The floor slab and what hangs above the hero stop nobody.
                if (b.max().y < 0.2f || b.min().y > 1.8f) continue;
                boxes_.push_back({glm::vec2(b.min().x, b.min().z), glm::vec2(b.max().x, b.max().z)});
                lo = glm::min(lo, boxes_.back().lo);
                hi = glm::max(hi, boxes_.back().hi);
            }
        }
        if (boxes_.empty()) return;
        origin_ = glm::max(lo, glm::vec2(-30.f));
        hi = glm::min(hi, glm::vec2(30.f));
        nx_ = int((hi.x - origin_.x) / kStep) + 1;
        nz_ = int((hi.y - origin_.y) / kStep) + 1;
        cells_.assign(size_t(nx_ * nz_), 0);
        for (int z = 0; z < nz_; ++z)
            for (int x = 0; x < nx_; ++x) cells_[size_t(z * nx_ + x)] = Fits(Centre(x, z)) ? 1 : 0;
    }
    bool Built() const { return !cells_.empty(); }

    // Where to head for now on a way to `to` that the hero fits through: the farthest spot of the way
    // he sees in a straight line, or `to` itself once beside it. None without such a way.
    std::optional<glm::vec3> Aim(glm::vec3 me, glm::vec3 to) const {
        std::vector<int> way = Way(me, to, 2.f);
        if (way.empty()) return std::nullopt;
        const glm::vec2 from(me.x, me.z);
        // At the way's end (a door's trigger lies in its wall), or in plain sight: straight on.
        if (way.size() == 1 || Clear(from, glm::vec2(to.x, to.z))) return to;
        for (size_t i = way.size(); i-- > 1;) {
            const glm::vec2 c = Centre(way[i] % nx_, way[i] / nx_);
            if (Clear(from, c)) return glm::vec3(c.x, me.y, c.y);
        }
        const glm::vec2 c = Centre(way[1] % nx_, way[1] / nx_);
        return glm::vec3(c.x, me.y, c.y);
    }
    // Whether the hero can come within `near` of `to`.
    bool Reaches(glm::vec3 me, glm::vec3 to, float near) const { return !Way(me, to, near).empty(); }
    // The nearest spot the hero can walk to that lies at least `clear` from each of `from`; none when
    // no such spot is reachable.
    std::optional<glm::vec3> AwayFrom(glm::vec3 me, const std::vector<glm::vec2>& from, float clear) const {
        if (!Built()) return std::nullopt;
        const int start = Nearest(glm::vec2(me.x, me.z), 1.f);
        if (start < 0) return std::nullopt;
        const std::vector<int> way = Search(start, [&](int c) {
            const glm::vec2 p = Centre(c % nx_, c / nx_);
            for (const glm::vec2& f : from)
                if (glm::dot(p - f, p - f) < clear * clear) return false;
            return true;
        });
        if (way.empty()) return std::nullopt;
        const glm::vec2 c = Centre(way.back() % nx_, way.back() / nx_);
        return glm::vec3(c.x, me.y, c.y);
    }

private:
    static constexpr float kStep = 0.2f;
    struct Box {
        glm::vec2 lo, hi;
    };
    glm::vec2 Centre(int x, int z) const { return origin_ + glm::vec2(float(x), float(z)) * kStep; }
    bool Fits(glm::vec2 p) const {
        for (const Box& b : boxes_) {
            const glm::vec2 d = glm::max(glm::max(b.lo - p, p - b.hi), glm::vec2(0.f));
            if (glm::dot(d, d) < (radius_ + 0.03f) * (radius_ + 0.03f)) return false;
        }
        return true;
    }
    bool Clear(glm::vec2 a, glm::vec2 b) const {
        const int n = int(glm::length(b - a) / 0.1f) + 1;
        for (int i = 1; i <= n; ++i)
            if (!Fits(a + (b - a) * (float(i) / float(n)))) return false;
        return true;
    }
    bool Free(int x, int z) const {
        return x >= 0 && z >= 0 && x < nx_ && z < nz_ && cells_[size_t(z * nx_ + x)];
    }
    // The free cell nearest p, within `reach`; -1 when none.
    int Nearest(glm::vec2 p, float reach) const {
        const glm::vec2 g = (p - origin_) / kStep;
        const int r = int(reach / kStep) + 1, cx = int(std::lround(g.x)), cz = int(std::lround(g.y));
        int best = -1;
        float bestD = reach * reach;
        for (int z = cz - r; z <= cz + r; ++z)
            for (int x = cx - r; x <= cx + r; ++x) {
                if (!Free(x, z)) continue;
                const glm::vec2 d = Centre(x, z) - p;
                if (glm::dot(d, d) <= bestD) bestD = glm::dot(d, d), best = z * nx_ + x;
            }
        return best;
    }
    // Cells from the hero's to the one nearest `to` (within `near`), breadth first over the free ones;
    // a diagonal step only past two free sides.
    std::vector<int> Way(glm::vec3 me, glm::vec3 to, float near) const {
        if (!Built()) return {};
        const int start = Nearest(glm::vec2(me.x, me.z), 1.f), goal = Nearest(glm::vec2(to.x, to.z), near);
        if (start < 0 || goal < 0) return {};
        return Search(start, [goal](int c) { return c == goal; });
    }
    // Cells from `start` to the nearest one that is `goal`, breadth first over the free ones; empty when
    // none is reached.
    template <typename Goal>
    std::vector<int> Search(int start, Goal goal) const {
        std::vector<int> came(cells_.size(), -1);
        std::deque<int> queue{start};
        came[size_t(start)] = start;
        int found = -1;
        while (!queue.empty()) {
            const int c = queue.front();
            queue.pop_front();
            if (goal(c)) {
                found = c;
                break;
            }
            const int x = c % nx_, z = c / nx_;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dz == 0) || !Free(x + dx, z + dz)) continue;
                    if (dx != 0 && dz != 0 && (!Free(x + dx, z) || !Free(x, z + dz))) continue;
                    const int n = (z + dz) * nx_ + x + dx;
                    if (came[size_t(n)] >= 0) continue;
                    came[size_t(n)] = c;
                    queue.push_back(n);
                }
        }
        if (found < 0) return {};
        std::vector<int> way{found};
        while (way.back() != start) way.push_back(came[size_t(way.back())]);
        std::reverse(way.begin(), way.end());
        return way;
    }

    std::vector<Box> boxes_;
    std::vector<uint8_t> cells_;
    glm::vec2 origin_{0.f};
    int nx_ = 0, nz_ = 0;
    float radius_ = 0.5f;
};

class AutoPlayer {
public:
    explicit AutoPlayer(Options o) : opt_(std::move(o)) {
        if (opt_.devStrong || opt_.dropShares > 0) dev_ = std::make_unique<DevHands>();
        if (opt_.devStrong) dev_->Allow(false);  // until the hero stands where the drops may fall
        if (opt_.dropShares > 0) round_ = std::make_unique<DropRound>(opt_.dropShare, opt_.dropShares);
    }
    ~AutoPlayer() { Shutdown(); }

    // Plays the whole session: boot, title, the runs, the quit and the continue. Returns what it met.
    Result Play() {
        engine::Reach::Clear();
        if (!Boot()) return Finish();
        while (res_.frames < opt_.frameLimit && !res_.stuck) {
            if (Done()) break;
            Think();
            engine::Engine::Instance().RunFrame();
            ++res_.frames;
            ++framesInRun_;
            Watch();
            if (quitNow_) {
                quitNow_ = false;
                Shutdown();
                ++res_.continues;
                if (!Boot()) break;
            }
        }
        return Finish();
    }

private:
    // ---- boot and end ----
    bool Boot() {
        const engine::EngineOptions o =
            gameboot::HeadlessOptions(opt_.data, opt_.package, opt_.devStrong || opt_.dropShares > 0);
        const bool booted = gameboot::Boot(o, [this] {
            booted_ = true;
            // Counted from the first object on: the boot scene makes the windows and managers.
            engine::Reach::Enable(true);
            seenItems_.clear();
            engine::Time::SetNow(opt_.now);
        });
        if (!booted) {
            res_.faults.push_back(booted_ ? "error: no boot scene" : "error: the engine did not start");
            return false;
        }
        watch_.Rewire();
        engine::Random::Seed(opt_.seed);
        lastProgress_ = res_.frames;
        return true;
    }
    void Shutdown() {
        ReleaseAll();
        pickups_.clear();
        pickupsFrame_ = -1;
        if (!booted_) return;
        KeepReach();
        gameboot::TearDown();
        booted_ = false;
    }
    bool Done() const {
        if (opt_.onlyChapter >= 0 && Game::current() && Game::current()->curChapterIndex > opt_.onlyChapter)
            return true;
        // A run that ends before its quit came (a hero fallen in his first rooms) leaves the quit and the
        // continue to the next one.
        const bool quitDue = opt_.quitMidRun && opt_.runs >= 2 && !quitDone_;
        return runsEnded_ >= opt_.runs && !quitDue && AtHome();
    }
    Result Finish() {
        ReleaseAll();
        if (dev_) res_.dev = dev_->stats();
        if (round_) res_.dropRound = round_->Log();
        for (auto& f : watch_.Faults()) res_.faults.push_back(f);
        KeepReach();
        if (booted_) res_.registered = Registered();
        res_.reach = nlohmann::json::object();
        for (const auto& [kind, names] : reach_) res_.reach[kind] = names;
        engine::Reach::Enable(false);
        return res_;
    }
    // The types the booted game has, from its own registries and tables, named as the reach counters
    // name them: what a reach check compares the met ones with.
    static nlohmann::json Registered() {
        std::set<std::string> monsters, bosses, effects, rooms;
        for (const auto& [id, row] : MonsterTableManager::Instance().GetDictionary())
            (row->type() == Table::MONSTER_TYPE_BOSS ? bosses : monsters).insert(row->model_name());
        for (const auto& [name, h] : ItemData::handlers().pickUp) effects.insert(name);
        for (const auto& [name, h] : ItemData::handlers().use) effects.insert(name);
        // Room kinds have no registry: every value of the kind that the player has a name for.
        for (int k = 1; k <= 255; ++k)
            if (std::string n = KindName(Room::SceneType(k)); n != "other") rooms.insert(n);
        nlohmann::json j;
        j["component"] = engine::ComponentRegistry::Instance().Names();
        j["treeTask"] = engine::bt::TaskRegistry::Instance().Names();
        j["monster"] = monsters;
        j["boss"] = bosses;
        j["itemEffect"] = effects;
        j["room"] = rooms;
        return j;
    }
    // The counters go with the engine's reset: taken before each shutdown and at the end.
    void KeepReach() {
        for (const auto& [kind, names] : engine::Reach::Counts())
            for (const auto& [name, n] : names) reach_[kind][name] += n;
        engine::Reach::Clear();
    }

    // ---- what the screen shows ----
    static GameStateManager* States() { return GameStateManager::Instance(); }
    static bool Loading() { return !States() || States()->IsLoading(); }
    static bool In(const IGameState* s) { return !Loading() && States()->CurState() == s; }
    static bool AtHome() { return In(HomeState::Instance()); }
    static framework::AvatarBase* Hero() { return framework::AvatarBase::mainAvatar.get(); }
    static bool Shown(engine::GameObject* go) { return go && go->activeInHierarchy(); }
    static glm::vec2 CenterOf(engine::GameObject* go) {
        glm::vec2 c[4];
        engine::RectTransform::Of(go)->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    }

    // ---- the hands ----
    // A finger down this frame and up the next.
    void Tap(engine::GameObject* go) {
        if (!Shown(go) || tapUp_) return;
        const glm::vec2 at = CenterOf(go);
        engine::ScriptedInput::MoveMouse(at);
        engine::ScriptedInput::PressMouse(0, at);
        tapUp_ = at;
        tapCooldown_ = 6;
    }
    void Stick(glm::vec2 v) {
        if (glm::length(v) > 1.f) v = glm::normalize(v);
        stick_ = v;
        engine::ScriptedInput::MoveStick(v);
    }
    void Key(engine::KeyCode key, bool down) {
        bool& held = keys_[int(key)];
        if (held == down) return;
        held = down;
        if (down)
            engine::ScriptedInput::PressKey(key);
        else
            engine::ScriptedInput::ReleaseKey(key);
    }
    void ReleaseAll() {
        if (!booted_) return;
        for (auto& [k, held] : keys_)
            if (held) engine::ScriptedInput::ReleaseKey(engine::KeyCode(k));
        keys_.clear();
        if (tapUp_) engine::ScriptedInput::ReleaseMouse(0, *tapUp_);
        tapUp_.reset();
        engine::ScriptedInput::MoveStick({0.f, 0.f});
        stick_ = {0.f, 0.f};
    }

    // ---- one frame of decisions ----
    void Think() {
        if (tapUp_) {
            engine::ScriptedInput::ReleaseMouse(0, *tapUp_);
            tapUp_.reset();
            return;
        }
        if (tapCooldown_ > 0) --tapCooldown_;
        if (Loading()) {
            Stick({0.f, 0.f});
            Key(engine::KeyCode::J, false);
            return;
        }
        if (Dialogs()) return;
        // On each new room and load, and now and then for walls blown away (not by the level's
        // address, which a second session in the process may meet again for another level).
        if (floorDirty_ || res_.frames % 20 == 0) {
            floorDirty_ = false;
            floor_.Build(Hero());
        }
        if (dev_ && dev_->Think()) {
            // Hands on the panel are off the stick: a hero left walking goes through a door meanwhile.
            Stick({0.f, 0.f});
            return;
        }
        const IGameState* s = States()->CurState();
        if (s == StartState::Instance())
            Title();
        else if (s == HomeState::Instance())
            HomeScreen();
        else if (s == DungeonState::Instance())
            Dungeon();
    }

    // Windows over the game: each is answered with the button a player would press.
    bool Dialogs() {
        if (tapCooldown_ > 0) return AnyDialog();
        if (auto* w = UnlockInformation::Instance(); w && w->IsVisible()) {
            Tap(FindChildDeep(w->gameObject(), "ContinueBtn"));
            return true;
        }
        if (auto* w = UIGetGold::Instance(); w && w->IsVisible()) {
            Tap(FindChildDeep(w->gameObject(), "Close"));
            return true;
        }
        if (auto* w = RebornConfirm::Instance(); w && w->IsVisible()) {
            Stick({0.f, 0.f});
            const auto& game = Game::current();
            const int price = w->m_RebornGold ? std::atoi(w->m_RebornGold->text().c_str()) : 0;
            const bool canPay = game && price > 0 && game->gold() >= price;
            Tap(FindChildDeep(w->gameObject(), canPay ? "Gold" : "Cancel"));
            return true;
        }
        if (auto* w = UIPlayData::Instance(); w && w->IsVisible()) {
            Stick({0.f, 0.f});
            // The scores count up first; a player reads them.
            if (++resultFrames_ > 100) {
                Tap(FindChildDeep(w->gameObject(), "Close"));
                resultFrames_ = 0;
            }
            return true;
        }
        if (auto* w = ConfirmTip::Instance(); w && w->IsVisible()) {
            Stick({0.f, 0.f});
            // The portal asks while the drop tool's round still has rows for this chapter: not yet.
            const framework::AvatarBase* hero = Hero();
            if (round_ && !round_->Done() && hero && NearPortal(hero->transform()->position()) &&
                Shown(w->Cancel.get())) {
                Tap(w->Cancel.get());
                return true;
            }
            Tap(Shown(w->OKCenter.get()) ? w->OKCenter.get() : w->OK.get());
            return true;
        }
        if (auto* w = ChapterChange::Instance(); w && w->IsVisible()) {
            if (Shown(w->butContinue.get())) Tap(w->butContinue.get());
            return true;
        }
        if (auto* w = Pause::Instance(); w && w->IsVisible()) {
            Tap(FindChildDeep(w->gameObject(), "Continue"));
            return true;
        }
        if (auto* w = UIStory::Instance(); w && w->IsVisible()) return true;  // it plays to its end
        return false;
    }
    static bool AnyDialog() {
        for (SingleWindowCore* w : std::initializer_list<SingleWindowCore*>{
                 UnlockInformation::Instance(), UIGetGold::Instance(), RebornConfirm::Instance(),
                 UIPlayData::Instance(), ConfirmTip::Instance(), ChapterChange::Instance(), Pause::Instance(),
                 UIStory::Instance()})
            if (w && w->IsVisible()) return true;
        return false;
    }

    void Title() {
        Stick({0.f, 0.f});
        StartWindow* title = StartWindow::Instance();
        if (!title || !title->IsVisible()) return;
        if (auto* consent = PrivacyConfirm::Instance(); consent && consent->IsVisible()) {
            Tap(FindChildDeep(consent->gameObject(), "OK"));
            return;
        }
        if (tapCooldown_ == 0 && ++titleFrames_ > 20) {
            titleFrames_ = 0;
            Tap(FindChildDeep(title->gameObject(), "StartBtn"));
        }
    }

    void HomeScreen() {
        CharUpgrade* heroes = CharUpgrade::Instance();
        if (heroes && heroes->IsVisible()) {
            Stick({0.f, 0.f});
            if (tapCooldown_ > 0) return;
            // Choose the next hero the record owns, once, then start.
            if (!heroChosen_ && heroes->CharGrid) {
                std::vector<engine::GameObject*> cells;
                for (engine::Transform* c : heroes->CharGrid->children())
                    if (c->gameObject()->activeSelf()) cells.push_back(c->gameObject());
                heroChosen_ = true;
                if (!cells.empty()) {
                    Tap(cells[size_t(runsEnded_) % cells.size()]);
                    return;
                }
            }
            Tap(heroes->startBtn.get());
            return;
        }
        heroChosen_ = false;
        if (HomeWindows()) return;
        framework::Level* level = framework::Level::Instance.get();
        if (!Hero() || !level || !level->gateTop) return;
        // Into the north door: its trigger stands just inside the wall.
        const glm::vec3 door = level->gateTop->transform()->position() + glm::vec3(0.f, 0.f, -0.5f);
        WalkTo(door, 0.f);
    }

    // Once a session, at the first home: a look into the achievements, the item codex, the shop and
    // the talents from the home's buttons, each window closed again before the next run.
    bool HomeWindows() {
        if (homeTour_ >= 4) return false;
        Home* home = Home::Instance();
        if (!home || !home->IsVisible()) return false;
        Stick({0.f, 0.f});
        if (tapCooldown_ > 0) return true;
        static const char* const kButtons[] = {"Achievement", "Cards", "Shop", "Talent"};
        SingleWindowCore* windows[] = {Achievement::Instance(), ItemCollection::Instance(),
                                       UIShop::Instance(), UITalent::Instance()};
        SingleWindowCore* w = windows[homeTour_];
        if (w && w->IsVisible()) {
            // A look at it, then its close button.
            if (++homeTourFrames_ < 40) return true;
            engine::GameObject* close = FindChildDeep(w->windowGO.get(), "CloseBtn");
            if (Shown(close)) Tap(close);
            return true;
        }
        engine::GameObject* button = FindChildDeep(home->gameObject(), kButtons[homeTour_]);
        if (homeTourFrames_ > 0 || !Shown(button) || ++homeTourTries_ > 8) {
            // Closed again (or the button is not there): the next one.
            ++homeTour_;
            homeTourFrames_ = homeTourTries_ = 0;
            return true;
        }
        Tap(button);
        return true;
    }

    // ---- in a room ----
    void Dungeon() {
        framework::AvatarBase* hero = Hero();
        HeroData* record = Game::curHeroData();
        const auto& game = Game::current();
        Room* room = game ? game->curRoom() : nullptr;
        if (!hero || !record || !room || hero->Dead() || record->dead) {
            Stick({0.f, 0.f});
            Key(engine::KeyCode::J, false);
            return;
        }
        if (opt_.onlyChapter > 0 && !chapterJumped_ && game->curChapterIndex == 0) {
            chapterJumped_ = true;
            Stick({0.f, 0.f});
            // The seventh chapter is played only after a first pass, where it is the last: without the
            // pass its portal would lead on to a chapter that has no rooms.
            if (opt_.onlyChapter == 7 && game->passGameCount == 0) game->passGameCount = 1;
            game->ChangeToNewChapter(opt_.onlyChapter);
            return;
        }
        NoteRoom(*game, *room);
        if (opt_.quitMidRun && !quitDone_ && runsEnded_ >= 1 && framesInRun_ > opt_.quitAfterFrames) {
            // The player closes the game mid-run; the next start continues from the save.
            quitDone_ = true;
            quitNow_ = true;
            res_.quitRoom = roomKey_;
            res_.roomsAtQuit = int(res_.roomLog.size());
            return;
        }
        if (opt_.bossChallenge && !paysHearts_ && !challengeEntered_ &&
            room->sceneType() == Room::SCENE_TYPE_HOT_WAX)
            paysHearts_ = true;
        if (opt_.bossChallenge && paysHearts_ && room->sceneType() == Room::SCENE_TYPE_BOSS_CHALLENGE) {
            paysHearts_ = false;
            challengeEntered_ = true;
        }
        if (opt_.keepAlive && !paysHearts_ && record->hp() && !record->hp()->IsMax())
            record->hp()->SetCurrent(record->hp()->Max());
        const float hp = record->hp() ? float(record->hp()->Current()) : 0.f;
        const float armour = record->armour() ? float(record->armour()->Current()) : 0.f;
        const bool hit = hp + armour < lastHealth_;
        lastHealth_ = hp + armour;
        if (StepOffBombs(*room)) return;
        if (dev_ && DevPlan(*record)) return;
        doing_ = "fighting";
        if (Fight(*room, hit)) return;
        Key(engine::KeyCode::J, false);
        if (paysHearts_ && AtOneHeart()) {
            // Paid down to one heart: off through the boss challenge's door, the way leading from the wax
            // at once (it hurts again while he stands in it).
            doing_ = "to the boss challenge";
            if (!StepOffWax()) Travel(*game, *room);
            return;
        }
        doing_ = "looting";
        lootLeft_ = Loot(*room);
        if (lootLeft_) return;
        doing_ = "bombing";
        if (Bombing(*room)) return;
        if (round_ && !round_->Done() && !round_->Fighting() && game->curChapterIndex == opt_.onlyChapter) {
            // The round of drops goes on where the hero stands (the boss room, once the card led there).
            doing_ = "waiting for the drop tool";
            Stick({0.f, 0.f});
            return;
        }
        doing_ = "to the portal";
        if (ToNextChapter()) return;
        doing_ = "travelling";
        Travel(*game, *room);
    }

    void NoteRoom(Game& game, Room& room) {
        const auto key = std::make_pair(game.curChapterIndex, std::make_pair(game.curPos.X, game.curPos.Y));
        if (key == lastRoomKey_) return;
        lastRoomKey_ = key;
        roomKey_ = "run " + std::to_string(res_.runsStarted - 1) + " chapter " +
                   std::to_string(game.curChapterIndex) + " (" + std::to_string(game.curPos.X) + "," +
                   std::to_string(game.curPos.Y) + ")";
        // The chapter's rooms as the run knows them, on every room entered (a continue reads them
        // from the save): the last word stands.
        if (Chapter* chapter = game.curChapter(); chapter && chapter->roomArray) {
            std::string grid;
            auto& cells = *chapter->roomArray;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (const Vec p(x, y);
                        cells.CheckBounds(p) && cells[p] && cells[p]->sceneType() != Room::SCENE_TYPE_INVALID)
                        grid += "(" + std::to_string(x) + "," + std::to_string(y) + ")" +
                                KindName(cells[p]->sceneType()) + " ";
            res_.layouts["run " + std::to_string(res_.runsStarted - 1) + " chapter " +
                         std::to_string(game.curChapterIndex)] = grid;
        }
        // Pickups are noted on the first visit only: a later one finds what was left lying.
        firstVisit_ = !res_.roomLog.count(roomKey_);
        if (firstVisit_) res_.roomLog[roomKey_].push_back(KindName(room.sceneType()));
        seenItems_.clear();
        floorDirty_ = true;
        bombTries_.clear();
        bombFrames_ = 0;
        ++res_.roomsByKind[KindName(room.sceneType())];
        ++roomsThisRun_;
        atDoorFrames_ = 0;
        bossWatch_ = 0;
        itemTries_.clear();
        gaveUp_.clear();
        Progress();
    }

    // The nearest live monster: walk up, strike, dodge when hit.
    bool Fight(Room& room, bool hit) {
        framework::AvatarBase* hero = Hero();
        framework::AvatarBase* target = nullptr;
        float best = std::numeric_limits<float>::max();
        float hpSum = 0.f, targetWhole = 0.f;
        // With its health kept up, the player lets a boss show its moves before striking anything in its
        // room (a blow at what it summons hits the boss beside it too): the fight of a strong hero is over
        // after a move or two, and a boss's moves are drawn at random.
        const bool watch = opt_.keepAlive && bossWatch_ < kBossWatch;
        bool bossActs = false;
        for (MonsterData* m : room.enemyDataListCopy()) {
            framework::AvatarBase* a = m ? m->LiveAvatar() : nullptr;
            if (!a || a->Dead() || !a->gameObject()->activeInHierarchy()) continue;
            const float whole = Wholeness(*m, *a);
            hpSum += whole;
            bossActs = bossActs || (watch && m->mTbl.type() == Table::MONSTER_TYPE_BOSS);
            // Those that no blow hurts (a totem lends them its shield) come after the rest: a player
            // goes for the totem.
            const float d = Flat(a->transform()->position() - hero->transform()->position()) +
                            (a->godFront() && a->godBack() ? 1000.f : 0.f);
            if (d < best) best = d, target = a, targetWhole = whole;
        }
        if (room.sceneType() == Room::SCENE_TYPE_BOSS)
            for (MonsterData* m : room.enemyDataListCopy())
                if (m && m->LiveAvatar())
                    res_.bossRooms[roomKey_].insert(std::to_string(m->mTbl.id()) + " " +
                                                    m->mTbl.model_name());
        if (hpSum != lastMonsterHp_) {
            lastMonsterHp_ = hpSum;
            Progress();
        }
        if (bossActs) {
            doing_ = "watching the boss";
            // A wait of its own, and bounded: the stall count starts with the fight.
            ++bossWatch_;
            Progress();
            Stick({0.f, 0.f});
            Key(engine::KeyCode::J, false);
            Key(engine::KeyCode::K, false);
            return true;
        }
        if (!target) return false;
        best = Flat(target->transform()->position() - hero->transform()->position());
        ++fightFrames_;
        // Blows that land on nothing for two seconds (a monster that keeps the hero at the edge of its
        // reach, a shield only the weapon skill reached): a player steps in closer for a second, and
        // strikes from where it stands again (one that flees keeps as far ahead as it is stepped on).
        if (target != fightTarget_.get() || targetWhole != fightTargetHp_) {
            fightTarget_ = target;
            fightTargetHp_ = targetWhole;
            missFrames_ = 0;
        }
        const bool closeIn = ++missFrames_ % 120 >= 80;
        if (hit && dodgeCooldown_ <= 0) {
            // Away from the target, with the dodge key.
            glm::vec3 away = hero->transform()->position() - target->transform()->position();
            away.y = 0.f;
            if (glm::length(away) > 0.01f) Stick(glm::normalize(glm::vec2(away.x, away.z)));
            Key(engine::KeyCode::LeftShift, true);
            dodgeCooldown_ = 20;
            return true;
        }
        if (dodgeCooldown_ > 0 && --dodgeCooldown_ == 17) Key(engine::KeyCode::LeftShift, false);
        const glm::vec3 at = target->transform()->position();
        // Pressed against a body, the hero is within reach of it: the spider queen's is wider than
        // the common reach, and the two pushed at each other in a corner for good.
        const float reach = std::max(1.6f, BodyRadius(target) + BodyRadius(hero));
        if (best > (closeIn ? 0.7f : reach)) {
            Key(engine::KeyCode::J, false);
            WalkTo(at, closeIn ? 0.5f : 1.2f, kCrushedPace);
        } else {
            // Facing the target, then the attack key in short presses; now and then the heavy attack.
            glm::vec3 to = at - hero->transform()->position();
            if (glm::length(glm::vec2(to.x, to.z)) > 0.01f)
                Stick(glm::normalize(glm::vec2(to.x, to.z)) * 0.2f);
            const int phase = fightFrames_ % 8;
            Key(engine::KeyCode::J, phase < 4);
            Key(engine::KeyCode::K, fightFrames_ % 160 > 150);
        }
        UseButtons();
        return true;
    }

    // A lit bomb within reach of its blast (one the hero laid, or one a curse lays at his feet after each
    // hurt): a player walks off it and keeps clear until it goes off, and a little farther than the
    // blast so as not to step back in on the next frame. One the remote control holds waits for the
    // player, not for its fuse.
    bool StepOffBombs(Room& room) {
        framework::AvatarBase* hero = Hero();
        const glm::vec3 me = hero->transform()->position();
        const float blast = kBlast + BodyRadius(hero);
        std::vector<glm::vec2> lit;
        bool near = false;
        for (const auto& ref : room.bombAvatarList) {
            auto* bomb = dynamic_cast<BombAvatar*>(ref.get());
            if (!bomb || bomb->m_Exploded || bomb->gameObject()->IsDestroying() || bomb->Held()) continue;
            const glm::vec3 at = bomb->transform()->position();
            lit.emplace_back(at.x, at.z);
            near = near || Flat(at - me) < blast;
        }
        if (!near) return false;
        doing_ = "away from a lit bomb";
        Key(engine::KeyCode::J, false);
        Key(engine::KeyCode::K, false);
        if (std::optional<glm::vec3> spot = floor_.AwayFrom(me, lit, blast + 0.6f)) {
            WalkTo(*spot, 0.f);
        } else {
            // No spot clear of them all: straight away from the nearest (standing on it, to the middle).
            const glm::vec2 at(me.x, me.z);
            glm::vec2 from = lit.front();
            for (const glm::vec2& b : lit)
                if (glm::length(b - at) < glm::length(from - at)) from = b;
            const glm::vec2 away = glm::length(at - from) > 1e-3f ? at - from : -at + glm::vec2(1e-3f);
            Stick(glm::normalize(away));
        }
        return true;
    }

    static float BodyRadius(framework::AvatarBase* a) {
        auto* body = a->GetComponent<engine::CapsuleCollider>();
        return body ? body->radius : 0.f;
    }

    // What a blow on the monster changes: its health, and a shield's blows left (blows on a shield wear
    // it down: that is the fight going on too).
    static float Wholeness(const MonsterData& m, framework::AvatarBase& a) {
        float v = m.hp ? float(m.hp->Current()) : 0.f;
        if (auto* shield = dynamic_cast<DunMonster*>(&a)) v += 1000.f * float(shield->hurtNumber);
        return v;
    }

    // The HUD's skill, active item and card buttons, tapped when shown and charged.
    void UseButtons() {
        if (tapCooldown_ > 0 || fightFrames_ % 60 != 0) return;
        auto* hud = dynamic_cast<DungeonControlPanelUGUI*>(HudLink::hud());
        if (!hud) return;
        engine::GameObject* pick[] = {hud->WeaponSkillBtn.get(), hud->itemActive.get(),
                                      hud->Card ? hud->Card->gameObject() : nullptr};
        engine::GameObject* go = pick[(fightFrames_ / 60) % 3];
        if (Shown(go)) Tap(go);
    }

    // Every pickup lying in the room: walk onto it; those that wait for the attack key get it.
    bool Loot(Room& room) {
        (void)room;
        framework::AvatarBase* hero = Hero();
        const glm::vec3 me = hero->transform()->position();
        ItemBase* target = nullptr;
        float best = std::numeric_limits<float>::max();
        const auto& game = Game::current();
        NoteSwaps();
        for (ItemBase* item : Pickups()) {
            if (item->gameObject()->IsDestroying() || item->collecting || !item->data) continue;
            if (gaveUp_.count(item->data) || swappedOut_.count(item->data) || Refused(*item)) continue;
            if (paysHearts_ && SparesHearts(*item)) continue;
            // The hot wax gives nothing and hurts: only a hero paying it hearts steps in.
            if (!paysHearts_ && dynamic_cast<ItemHotWax*>(item)) continue;
            if (round_ && round_->handled().count(item->data->tableID())) continue;
            // The drop tool's row waiting to be taken comes first.
            const bool wanted = round_ && item->data->tableID() == round_->Wanted();
            // While the drop tool's round goes on, what lies by the portal stays: a step onto it ends
            // the chapter, and the round with it. Not the row waited for, which the drop may throw
            // there: the portal's question is declined while the round goes on.
            if (round_ && !round_->Done() && !wanted && NearPortal(item->transform()->position())) continue;
            if (dynamic_cast<ItemSell*>(item) && (!game || item->data->Price() > CoinsOf())) continue;
            if (auto* m = dynamic_cast<ItemMachine*>(item); m && !m->running && (m->bombed || !CanPay(*m)))
                continue;
            const float d = Flat(item->transform()->position() - me) - (wanted ? 1000.f : 0.f);
            // One it stands on waits for the attack key, and only the touched one takes it: pickups
            // lying on top of each other (the drop tool's) are taken in that order.
            if (dev_ && item == ItemBase::itemTouched.get() && !wanted) {
                target = item;
                best = -2000.f;
            }
            if (d < best) best = d, target = item;
        }
        if (!target) return false;
        engine::NavMeshPath path;
        const glm::vec3 at = target->transform()->position();
        if (floor_.Built() ? !floor_.Reaches(me, at, kTouch)
                           : engine::NavMesh::CalculatePath(me, at, engine::NavMesh::AllAreas, path) &&
                                 path.status != engine::NavMeshPathStatus::PathComplete) {
            gaveUp_.insert(target->data);  // out of reach (inside an obstacle, beyond a wall)
            return true;
        }
        // By record: a refused pickup (a heart at full health) is rebuilt as a new object.
        int& tries = itemTries_[target->data];
        if (++tries > 40 * 8) {
            gaveUp_.insert(target->data);  // unreachable or refused: a player walks on
            return false;
        }
        if (auto* m = dynamic_cast<ItemMachine*>(target)) {
            // A machine's scene plays out before the next paid press; each play begun is counted.
            if (m->running) {
                if (!machineRunning_) ++res_.machinePlays[MachineName(*m)];
                machineRunning_ = true;
                tries = 0;
                Stick({0.f, 0.f});
                Key(engine::KeyCode::J, false);
                return true;
            }
            machineRunning_ = false;
        }
        // The wax gives nothing to take: a hero paying it hearts stands in it without a swing, which
        // would hold him there when he means to step off.
        if (paysHearts_ && dynamic_cast<ItemHotWax*>(target)) {
            Key(engine::KeyCode::J, false);
            tries = 0;
            WalkTo(target->transform()->position(), 0.f);
            return true;
        }
        if (ItemBase::itemTouched.get() == target) {
            Stick({0.f, 0.f});
            // The attack key takes a pickup only from a hero at rest: pressed during a swing it goes on
            // with the combo, and a player waits for the swing to end before pressing again.
            if (keys_[int(engine::KeyCode::J)] || AtRest()) Key(engine::KeyCode::J, (tries / 4) % 2 == 0);
            return true;
        }
        Key(engine::KeyCode::J, false);
        // Standing on it untouched: another pickup touched on the way took the touch, and leaving that
        // one cleared it. A player steps off and on again.
        const glm::vec3 on = target->transform()->position();
        if (stepOff_ > 0) {
            --stepOff_;
            WalkTo(on + glm::normalize(glm::vec3(-on.x, 0.f, -on.z) + glm::vec3(1e-4f)) * 1.8f, 0.2f);
            return true;
        }
        if (Flat(on - me) < 0.5f && ++untouchedOn_ > 40) {
            untouchedOn_ = 0;
            stepOff_ = 25;
        }
        WalkTo(on, 0.f);
        return true;
    }
    // What the hero swapped for another (an active item, a weapon: taking one drops the one held) stays
    // lying: taking it back drops the other again, and a player who takes both in turn swaps them for
    // ever.
    void NoteSwaps() {
        HeroData* h = Game::curHeroData();
        if (!h) return;
        const std::shared_ptr<ItemData> now[] = {h->activeItem(), h->weaponData};
        static_assert(std::size(now) == std::tuple_size_v<decltype(held_)>);
        for (size_t i = 0; i < held_.size(); ++i) {
            const std::shared_ptr<ItemData> old = held_[i].lock();
            if (old == now[i]) continue;
            if (old) swappedOut_.insert(old);
            held_[i] = now[i];
        }
    }
    // On the way to a boss challenge red hearts stay lying.
    static bool SparesHearts(const ItemBase& item) {
        return dynamic_cast<const ItemRedHeart*>(&item) != nullptr;
    }
    // Straight away from the wax while it is within reach; round the pet when it stands in the way (it
    // rests beside a hero who stood still).
    bool StepOffWax() {
        framework::AvatarBase* hero = Hero();
        if (!hero) return false;
        const glm::vec3 me = hero->transform()->position();
        for (engine::GameObject* go : engine::GameObject::AllObjects()) {
            if (!go || !go->activeInHierarchy() || go->IsDestroying() || !go->GetComponent<ItemHotWax>())
                continue;
            glm::vec3 away = me - go->transform()->position();
            away.y = 0.f;
            if (glm::length(away) >= 3.f) continue;
            glm::vec2 dir =
                glm::length(away) < 1e-3f ? glm::vec2(-1.f, 0.f) : glm::normalize(glm::vec2(away.x, away.z));
            if (Pet* pet = Pet::current()) {
                const glm::vec3 p = pet->transform()->position() - me;
                const glm::vec2 toPet(p.x, p.z);
                if (glm::length(toPet) < 1.6f && glm::dot(glm::normalize(toPet), dir) > 0.3f) {
                    // A quarter turn and a bit, to the side the pet is not on.
                    const float side = dir.x * toPet.y - dir.y * toPet.x > 0.f ? -1.f : 1.f;
                    const float c = std::cos(1.2f), sn = std::sin(1.2f) * side;
                    dir = glm::vec2(dir.x * c - dir.y * sn, dir.x * sn + dir.y * c);
                }
            }
            Stick(dir);
            return true;
        }
        return false;
    }
    static bool AtOneHeart() {
        HeroData* h = Game::curHeroData();
        return h && h->hp() && h->hp()->Current() < 3;
    }
    // A hero with every heart full is refused another: a player leaves it lying for later.
    static bool Refused(const ItemBase& item) {
        HeroData* h = Game::curHeroData();
        if (!h || !h->hp()) return false;
        if (dynamic_cast<const ItemRedHeart*>(&item)) return h->hp()->Current() >= h->hp()->Max();
        if (dynamic_cast<const ItemGrayHeart*>(&item))
            return h->armour() && h->armour()->Current() + h->hp()->Max() >= HeroData::MAX_HEART;
        return false;
    }
    static bool AtRest() {
        framework::AvatarBase* hero = Hero();
        framework::PlayerStateManager* m = hero ? hero->PsmNoAdd() : nullptr;
        if (!m) return true;
        const framework::PlayerState s = m->CurStateType();
        return s == framework::PlayerState::Idle || s == framework::PlayerState::Walk ||
               s == framework::PlayerState::Run;
    }
    // A player pays what it can spare: one coin, crystal or bomb (a bomb kept for the walls), or a heart
    // while two are left over.
    static bool CanPay(const ItemMachine& m) {
        HeroData* h = Game::curHeroData();
        if (!h) return false;
        if (dynamic_cast<const ItemMachineHeart*>(&m))
            return h->hp() && h->armour() && h->hp()->Current() + h->armour()->Current() >= 5;
        if (dynamic_cast<const ItemMachineGreenCrystal*>(&m)) return h->greenCrystal >= 1;
        if (dynamic_cast<const ItemMachineBomb*>(&m)) return h->bomb >= 2;
        return h->coin() >= 1;
    }
    static const char* MachineName(const ItemMachine& m) {
        if (dynamic_cast<const ItemMachineHeart*>(&m)) return "heart";
        if (dynamic_cast<const ItemMachineGreenCrystal*>(&m)) return "greenCrystal";
        if (dynamic_cast<const ItemMachineBomb*>(&m)) return "bomb";
        return "coin";
    }
    static int CoinsOf() {
        HeroData* h = Game::curHeroData();
        return h ? h->coin() : 0;
    }

    // With bombs in hand and the room calm: the wall of a hidden room next door, then the props that
    // only a bomb breaks. Lay one beside it (the bomb key), step well away, wait for the blast.
    bool Bombing(Room& room) {
        HeroData* h = Game::curHeroData();
        framework::Level* level = framework::Level::Instance.get();
        if (bombFrames_ > 0) {
            // Away from the fuse, towards the room's middle.
            --bombFrames_;
            Key(engine::KeyCode::H, false);
            const glm::vec3 away =
                bombAt_ + glm::normalize(glm::vec3(-bombAt_.x, 0.f, -bombAt_.z) + glm::vec3(1e-4f)) * 4.f;
            WalkTo(away, 0.3f);
            return true;
        }
        if (!room.passed || !h || h->bomb <= 0 || !level) return false;
        std::optional<glm::vec3> target;
        float reach = 0.f;
        for (const auto& ref : level->gateList) {
            engine::GameObject* go = ref.get();
            Gate* gate = go ? go->GetComponent<Gate>() : nullptr;
            auto dest = gate ? gate->destRoom() : nullptr;
            if (!dest || dest->sceneType() != Room::SCENE_TYPE_HIDE || !dest->locked) continue;
            const glm::vec3 at = go->transform()->position();
            // Just inside the wall; the tries are counted by that spot.
            const glm::vec3 spot =
                at + glm::normalize(glm::vec3(-at.x, 0.f, -at.z) + glm::vec3(1e-4f)) * 1.2f;
            if (bombTries_[Key3(spot)] >= 2) continue;
            target = spot;
            reach = 0.4f;
            break;
        }
        if (!target && h->bomb > 1)
            for (const auto& p : BreakableFragment::breakableList()) {
                if (!p || p->IsGateBlock() || p->breakableType != BreakableFragment::Bomb ||
                    !p->gameObject()->activeInHierarchy())
                    continue;
                const glm::vec3 at = p->transform()->position();
                if (bombTries_[Key3(at)] >= 2) continue;
                target = at;
                reach = 1.0f;
                break;
            }
        if (!target) return false;
        target_ = "bomb at (" + std::to_string(int(target->x)) + "," + std::to_string(int(target->z)) + ")";
        const glm::vec3 me = Hero()->transform()->position();
        if (Flat(*target - me) > reach + 0.3f && ++bombWalk_ < 40 * 8) {
            WalkTo(*target, reach);
            return true;
        }
        bombWalk_ = 0;
        ++bombTries_[Key3(*target)];
        Stick({0.f, 0.f});
        Key(engine::KeyCode::H, true);
        bombAt_ = *target;
        bombFrames_ = 40 * 3;  // a fuse of 2 s, and a little more
        return true;
    }
    static std::tuple<int, int> Key3(glm::vec3 p) {
        return {int(std::lround(p.x * 2)), int(std::lround(p.z * 2))};
    }

    // The boss room's exit portal, once it stands.
    bool ToNextChapter() {
        GateToNextChapter* portal = GateToNextChapter::instance.get();
        if (!portal || !portal->gameObject()->activeInHierarchy()) return false;
        const glm::vec3 at = portal->transform()->position();
        // It rises where the boss fell, often round the hero, and asks only a hero who walks in while
        // the room is calm: one standing in it steps out and comes back.
        if (Flat(Hero()->transform()->position() - at) < 1.f) ++atDoorFrames_;
        if (atDoorFrames_ > 40) {
            ++atDoorFrames_;
            WalkTo(at + glm::vec3(0.f, 0.f, 3.f), 0.f);
            if (atDoorFrames_ > 120) atDoorFrames_ = 0;
            return true;
        }
        WalkTo(at, 0.f);
        return true;
    }

    // Through a door towards the nearest room not yet entered (the boss room last).
    void Travel(Game& game, Room& room) {
        if (!room.passed && !room.IsGateShowed()) {
            // Shut doors and nobody to fight: a player tries the buttons (the first room waits for
            // the weapon skill).
            Stick({0.f, 0.f});
            ++idleFrames_;
            if (tapCooldown_ == 0 && idleFrames_ % 60 == 30)
                if (auto* hud = dynamic_cast<DungeonControlPanelUGUI*>(HudLink::hud()))
                    Tap(hud->WeaponSkillBtn.get());
            return;
        }
        Chapter* chapter = game.curChapter();
        framework::Level* level = framework::Level::Instance.get();
        if (!chapter || !chapter->roomArray || !level) return;
        const Vec next = NextStep(*chapter, game.curPos);
        target_ = "next (" + std::to_string(next.X) + "," + std::to_string(next.Y) + "), no door shown";
        for (const auto& ref : level->gateList) {
            engine::GameObject* go = ref.get();
            Gate* gate = go ? go->GetComponent<Gate>() : nullptr;
            if (!gate || !go->activeInHierarchy()) continue;
            auto dest = gate->destRoom();
            if (!dest || dest->pos != next) continue;
            target_ = "door to (" + std::to_string(next.X) + "," + std::to_string(next.Y) + ")";
            // The door's trigger: a little into the wall from the door's inner side.
            const glm::vec3 door = go->transform()->position();
            const glm::vec3 inward = glm::normalize(glm::vec3(-door.x, 0.f, -door.z) + glm::vec3(1e-4f));
            // A door's trigger notices a hero walking in: one who stood in it already (placed there by a
            // load, or refused while the room was busy) steps back out and tries again.
            if (Flat(Hero()->transform()->position() - door) < 1.2f) ++atDoorFrames_;
            if (atDoorFrames_ > 40) {
                ++atDoorFrames_;
                WalkTo(door + inward * 2.5f, 0.f);
                if (atDoorFrames_ > 100) atDoorFrames_ = 0;
                return;
            }
            WalkTo(door + inward * 0.2f, 0.f);
            return;
        }
        Stick({0.f, 0.f});
    }

    // The first cell on a shortest way through rooms to the nearest room not entered; the boss room
    // only when nothing else is left, and again when every room is entered (its portal leads on).
    // A hidden room counts once its wall is blown; a challenge room only while the hero may go in.
    Vec NextStep(Chapter& chapter, Vec from) {
        auto& grid = *chapter.roomArray;
        HeroData* h = Game::curHeroData();
        auto usable = [&](Vec p) {
            if (!grid.CheckBounds(p)) return false;
            auto r = grid[p];
            if (!r || r->sceneType() == Room::SCENE_TYPE_INVALID) return false;
            if (r->sceneType() == Room::SCENE_TYPE_HIDE) return !r->locked;
            if (r->locked && !r->entered && (!h || h->greenCrystal <= 0)) return false;
            // A challenge room's door lets in only on full red hearts, a boss challenge's only on less
            // than three: a player who may not enter goes elsewhere.
            if (!r->passed && h && h->hp()) {
                const auto& hp = *h->hp();
                if (r->sceneType() == Room::SCENE_TYPE_CHALLENGE && hp.Current() != hp.Base()) return false;
                if (r->sceneType() == Room::SCENE_TYPE_BOSS_CHALLENGE && hp.Current() >= 3) return false;
            }
            return true;
        };
        // A tester whom the card sent to the boss goes straight back to its portal once the boss is down:
        // a pile of drops can shove him out through a door, and a tour of the rooms is not his errand.
        bool bossDown = false;
        for (int x = 0; opt_.devStrong && x < grid.Width(); ++x)
            for (int y = 0; y < grid.Height(); ++y)
                if (auto r = grid[Vec(x, y)]; r && r->sceneType() == Room::SCENE_TYPE_BOSS && r->passed)
                    bossDown = true;
        for (int pass = bossDown ? 2 : 0; pass < 3; ++pass) {
            std::map<std::pair<int, int>, Vec> came;
            std::deque<Vec> queue{from};
            came[{from.X, from.Y}] = from;
            while (!queue.empty()) {
                const Vec p = queue.front();
                queue.pop_front();
                auto r = grid[p];
                const bool boss = r->sceneType() == Room::SCENE_TYPE_BOSS;
                const bool goal = pass == 2 ? boss
                                  : paysHearts_ && AtOneHeart()
                                      ? r->sceneType() == Room::SCENE_TYPE_BOSS_CHALLENGE && !r->passed
                                      : !r->entered && (pass == 1 || !boss);
                if (!(p == from) && goal) {
                    Vec step = p;
                    while (!(came[{step.X, step.Y}] == from)) step = came[{step.X, step.Y}];
                    return step;
                }
                // Entered rooms pass the way on; an unentered room ends it.
                if (!(p == from) && !r->entered) continue;
                for (Vec d : {Vec(0, 1), Vec(1, 0), Vec(0, -1), Vec(-1, 0)}) {
                    const Vec q(p.X + d.X, p.Y + d.Y);
                    if (!usable(q) || came.count({q.X, q.Y})) continue;
                    came[{q.X, q.Y}] = p;
                    queue.push_back(q);
                }
            }
        }
        return from;
    }

    // ---- walking ----
    // Towards `to` along the level's navigation mesh, stopping `stop` short of it.
    // Below this step a frame the walk counts as pressed against something.
    static constexpr float kStillPace = 0.02f;
    // In a fight, a third of a walk's pace: shoved to and fro between its pet and a boss that pushed
    // back, the hero never stood quite still and never sidestepped.
    static constexpr float kCrushedPace = 0.05f;
    void WalkTo(glm::vec3 to, float stop, float pressedPace = kStillPace) {
        framework::AvatarBase* hero = Hero();
        if (!hero) return;
        const glm::vec3 me = hero->transform()->position();
        glm::vec3 aim = to;
        engine::NavMeshPath path;
        if (std::optional<glm::vec3> step = floor_.Aim(me, to)) {
            aim = *step;
        } else if (engine::NavMesh::CalculatePath(me, to, engine::NavMesh::AllAreas, path) &&
                   path.corners.size() > 1) {
            for (const glm::vec3& c : path.corners)
                if (Flat(c - me) > 0.3f) {
                    aim = c;
                    break;
                }
            // The door triggers lie past the mesh's edge: the last corner, then straight on.
            if (Flat(aim - me) < 0.3f) aim = to;
        }
        glm::vec3 d = aim - me;
        d.y = 0.f;
        if (Flat(to - me) <= stop || glm::length(d) < 0.05f) {
            Stick({0.f, 0.f});
            return;
        }
        glm::vec2 dir = glm::normalize(glm::vec2(d.x, d.z));
        // Pressed against something for a second: a sidestep of its own length, to one side and next
        // time to the other.
        if (sidestep_ > 0) {
            --sidestep_;
            dir = glm::vec2(-dir.y, dir.x) * sideSign_;
        } else if (glm::length(me - lastPos_) < pressedPace) {
            if (++blocked_ > 30) {
                blocked_ = 0;
                sidestep_ = 30;
                sideSign_ = -sideSign_;
            }
        } else {
            blocked_ = 0;
        }
        lastPos_ = me;
        Stick(dir);
    }
    static float Flat(glm::vec3 v) { return glm::length(glm::vec2(v.x, v.z)); }

    // ---- watching ----
    void Watch() {
        if (!States()) return;
        IGameState* s = States()->CurState();
        const bool loading = Loading();
        const auto& game = Game::current();
        const int chapter = game ? game->curChapterIndex : -2;
        const bool inRun = s == DungeonState::Instance() || s == ChangeChapterState::Instance();
        if (s != lastState_ || loading != lastLoading_ || chapter != lastChapter_) {
            if (lastState_ != HomeState::Instance() && s == HomeState::Instance() && everInRun_) RunEnded();
            if (inRun && !everInRun_) RunStarted();
            if (s == StartState::Instance() && lastState_ == HomeState::Instance()) everInRun_ = false;
            lastState_ = s;
            lastLoading_ = loading;
            floorDirty_ = true;
            lastChapter_ = chapter;
            Progress();
        }
        // Gold, coins, the hero's health and the windows shown all count as something happening.
        const int64_t token = (game ? int64_t(game->gold()) : 0) * 131 + CoinsOf() * 7 +
                              int64_t(lastHealth_ * 3) + (AnyDialog() ? 1 : 0) + int64_t(ItemCount()) * 1009;
        if (token != lastToken_) {
            lastToken_ = token;
            Progress();
        }
        if (s == StartState::Instance() && !loading && res_.titleFrame == 0) res_.titleFrame = res_.frames;
        if (res_.frames % 20 == 0) ReadScreen();
        NoteDrops();
        if (res_.frames - lastProgress_ > opt_.stuckFrames) {
            res_.stuck = true;
            res_.stuckWhere = Where();
        }
    }
    void Progress() { lastProgress_ = res_.frames; }
    // Every pickup that comes to lie in the room, once, by its row: a replay compares them.
    void NoteDrops() {
        if (Loading() || States()->CurState() != DungeonState::Instance() || roomKey_.empty() || !firstVisit_)
            return;
        for (ItemBase* item : Pickups()) {
            // By the object's id: an address may come back for a later pickup.
            if (!item->data || !seenItems_.insert(item->gameObject()->GetInstanceID()).second) continue;
            res_.roomLog[roomKey_].push_back(std::to_string(item->data->tableID()));
        }
    }
    int ItemCount() { return int(Pickups().size()); }
    // The pickups of the active scene objects (the first of each object's), walked once a frame: the
    // player asks several times a frame, and objects come and go only while a frame runs (a teardown
    // clears the list).
    const std::vector<ItemBase*>& Pickups() {
        const std::int64_t frame = engine::Time::frameCount();
        if (frame == pickupsFrame_) return pickups_;
        pickups_.clear();
        for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
            for (engine::GameObject* root : engine::SceneManager::GetSceneAt(i)->rootObjects())
                CollectPickups(*root, pickups_);
        pickupsFrame_ = frame;
        return pickups_;
    }
    // Depth first, as the scene lists them; nothing below an inactive object is active.
    static void CollectPickups(engine::GameObject& go, std::vector<ItemBase*>& out) {
        if (!go.activeSelf()) return;
        if (auto* item = go.GetComponent<ItemBase>()) out.push_back(item);
        for (engine::Transform* child : go.transform()->children()) CollectPickups(*child->gameObject(), out);
    }
    void RunStarted() {
        everInRun_ = true;
        ++res_.runsStarted;
        roomsThisRun_ = 0;
        framesInRun_ = 0;
        lastHealth_ = std::numeric_limits<float>::max();
        if (const auto& g = Game::current(); g && g->gameRandom)
            res_.runSeeds.push_back(g->gameRandom->GameSeed());
    }
    void RunEnded() {
        everInRun_ = false;
        ++runsEnded_;
        // A run home without either result window is neither: the verdict counts it as not ended.
        if (sawDeath_)
            ++res_.deaths;
        else if (sawPass_)
            ++res_.victories;
        sawDeath_ = sawPass_ = false;
    }
    std::string Where() const {
        const auto& game = Game::current();
        const IGameState* cur = States() ? States()->CurState() : nullptr;
        std::string w = "state " + (cur ? cur->TextForm() : std::string("none"));
        if (game) {
            w += ", chapter " + std::to_string(game->curChapterIndex) + ", room (" +
                 std::to_string(game->curPos.X) + ", " + std::to_string(game->curPos.Y) + ")";
            if (Room* r = game->curRoom())
                w += std::string(" ") + KindName(r->sceneType()) + (r->passed ? " passed" : " not passed") +
                     ", " + std::to_string(r->enemyDataList.size()) + " monsters";
        }
        if (framework::AvatarBase* h = Hero()) {
            const glm::vec3 p = h->transform()->position();
            w += ", hero at (" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
        }
        if (!doing_.empty()) w += ", " + doing_;
        if (!target_.empty()) w += " " + target_;
        // The chapter's rooms: kind, then e(ntered), p(assed), l(ocked).
        if (game)
            if (Chapter* chapter = game->curChapter(); chapter && chapter->roomArray) {
                w += "; rooms:";
                auto& grid = *chapter->roomArray;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const Vec p(x, y);
                        if (!grid.CheckBounds(p) || !grid[p] ||
                            grid[p]->sceneType() == Room::SCENE_TYPE_INVALID)
                            continue;
                        const auto& r = grid[p];
                        w += " (" + std::to_string(x) + "," + std::to_string(y) + ")" +
                             KindName(r->sceneType()) + (r->entered ? "e" : "") + (r->passed ? "p" : "") +
                             (r->locked ? "l" : "");
                    }
            }
        // The doors, for telling a door that never opens from a player that walks past it.
        if (framework::Level* level = framework::Level::Instance.get()) {
            w += "; doors:";
            for (const auto& ref : level->gateList) {
                engine::GameObject* go = ref.get();
                Gate* gate = go ? go->GetComponent<Gate>() : nullptr;
                auto dest = gate ? gate->destRoom() : nullptr;
                if (!dest) continue;
                const glm::vec3 d = go->transform()->position();
                w += " (" + std::to_string(dest->pos.X) + "," + std::to_string(dest->pos.Y) + ") " +
                     KindName(dest->sceneType()) + (dest->locked ? " locked" : "") +
                     (go->activeInHierarchy() ? "" : " hidden") + " at (" +
                     std::to_string(int(std::lround(d.x))) + "," + std::to_string(int(std::lround(d.z))) +
                     ")";
            }
        }
        return w;
    }

    // Every visible text: with English chosen, CJK is listed.
    void ReadScreen() {
        // The result window tells how the run ended: a revive offered (and paid) is no end.
        if (auto* r = UIPlayData::Instance(); r && r->IsVisible())
            (r->showPass ? sawPass_ : sawDeath_) = true;
        for (engine::GameObject* go : engine::GameObject::AllObjects()) {
            if (!go || !go->activeInHierarchy()) continue;
            auto* t = go->GetComponent<engine::Text>();
            if (t && !t->text().empty() && HasCjk(t->text())) res_.cjkTexts.insert(t->text());
        }
    }

    // What the developer panel is asked for: strength at each run's first room, hearts when low.
    // True when it took the frame (a walk to a free spot for the next drop).
    bool DevPlan(HeroData& record) {
        const auto& game = Game::current();
        Room* here = game ? game->curRoom() : nullptr;
        const bool quiet = here && (here->passed || here->enemyDataList.empty());  // fights come first
        if (round_ && quiet && (opt_.onlyChapter < 0 || game->curChapterIndex == opt_.onlyChapter))
            if (auto spot = round_->Step(*dev_, Hero()->transform()->position())) {
                doing_ = "to a free spot for the drop tool";
                WalkTo(*spot, 0.1f);
                return true;
            }
        // The strength falls in the room's middle, once the room is calm: a pile of drops shoves the
        // hero about, and by a door it shoves him through.
        if (opt_.devStrong) {
            const glm::vec3 me = Hero()->transform()->position();
            const bool middle = Flat(me) < 2.5f;
            dev_->Allow(quiet && middle);
            if (quiet && !middle && dev_->Waiting()) {
                doing_ = "to the room's middle for the drop tool";
                WalkTo(glm::vec3(0.f, me.y, 0.f), 2.f);
                return true;
            }
        }
        if (!opt_.devStrong || !dev_->Idle()) return false;
        if (devRun_ != res_.runsStarted) {
            devRun_ = res_.runsStarted;
            dev_->Order(StrongStart());
            return false;
        }
        // Each chapter straight to its boss: the card that leads there, dropped, taken and played.
        if (game && devChapter_ != std::make_pair(devRun_, game->curChapterIndex)) {
            devChapter_ = {devRun_, game->curChapterIndex};
            dev_->Order({{kToTheBoss, 1}});
            return false;
        }
        Room* room = game ? game->curRoom() : nullptr;
        // Played once what fell here is taken: pickups left behind are lost to the run.
        if (record.card && record.card->tableID() == kToTheBoss && room && !lootLeft_ &&
            room->sceneType() != Room::SCENE_TYPE_BOSS && ++devCardFrames_ % 40 == 0)
            if (auto* hud = dynamic_cast<DungeonControlPanelUGUI*>(HudLink::hud()); hud && hud->Card)
                dev_->TapSoon(hud->Card->gameObject());
        const auto* hp = record.hp();
        if (hp && hp->Current() * 5 <= hp->Max() * 3 && !HeartsLying()) dev_->Order({{kRedHeart, 10}}, true);
        return false;
    }
    bool HeartsLying() {
        for (ItemBase* item : Pickups()) {
            if (item->data && !item->collecting &&
                (item->data->tableID() == kRedHeart || item->data->tableID() == kGrayHeart))
                return true;
        }
        return false;
    }

    static constexpr float kTouch = 1.0f;       // how near a pickup's middle the hero touches it
    static constexpr float kBlast = 1.8f;       // the reach of a bomb's blast from its middle
    static constexpr int kBossWatch = 40 * 60;  // frames a kept-alive hero lets a boss act first
    Options opt_;
    Result res_;
    FreeFloor floor_;
    bool floorDirty_ = true;
    std::unique_ptr<DevHands> dev_;
    std::unique_ptr<DropRound> round_;
    int devRun_ = 0, devCardFrames_ = 0;
    std::pair<int, int> devChapter_{-1, -1};
    std::string doing_, target_;  // what the player was after, for the stuck report
    std::string roomKey_;         // the room the drops are noted for
    bool firstVisit_ = false, machineRunning_ = false, lootLeft_ = false;
    bool paysHearts_ = false, challengeEntered_ = false;  // the way into a boss challenge
    std::set<int> seenItems_;
    std::vector<ItemBase*> pickups_;
    std::int64_t pickupsFrame_ = -1;
    int bombFrames_ = 0, bombWalk_ = 0;
    glm::vec3 bombAt_{0.f};
    std::map<std::tuple<int, int>, int> bombTries_;  // bombs laid at each spot in this room
    LogWatch watch_;
    bool chapterJumped_ = false;
    bool booted_ = false, quitNow_ = false, quitDone_ = false, heroChosen_ = false, everInRun_ = false;
    bool sawDeath_ = false, sawPass_ = false, lastLoading_ = false;
    int untouchedOn_ = 0, stepOff_ = 0;  // frames on a pickup that is not touched; frames to step off
    int homeTour_ = 0, homeTourFrames_ = 0, homeTourTries_ = 0;  // the home's windows looked into
    int runsEnded_ = 0, roomsThisRun_ = 0, framesInRun_ = 0, lastProgress_ = 0, fightFrames_ = 0;
    int tapCooldown_ = 0, resultFrames_ = 0, titleFrames_ = 0, dodgeCooldown_ = 0, blocked_ = 0;
    int lastChapter_ = -3, idleFrames_ = 0, atDoorFrames_ = 0, sidestep_ = 0;
    float sideSign_ = 1.f;
    float lastHealth_ = std::numeric_limits<float>::max(), lastMonsterHp_ = -1.f;
    engine::Ref<framework::AvatarBase> fightTarget_;  // the monster fought, and how whole it was
    float fightTargetHp_ = 0.f;
    int missFrames_ = 0, bossWatch_ = 0;
    int64_t lastToken_ = 0;
    IGameState* lastState_ = nullptr;
    glm::vec2 stick_{0.f};
    glm::vec3 lastPos_{0.f};
    std::optional<glm::vec2> tapUp_;
    std::map<int, bool> keys_;
    std::map<std::string, std::map<std::string, int64_t>> reach_;
    // By record, held weakly: a record's address may come back for a later drop, and a replay must not
    // depend on whether it does (a weak hold keeps the address taken).
    std::map<std::weak_ptr<ItemData>, int, std::owner_less<>> itemTries_;
    std::set<std::weak_ptr<ItemData>, std::owner_less<>> gaveUp_;
    std::set<std::weak_ptr<ItemData>, std::owner_less<>> swappedOut_;
    std::array<std::weak_ptr<ItemData>, 2> held_;  // the slots NoteSwaps watches
    std::pair<int, std::pair<int, int>> lastRoomKey_{-9, {0, 0}};
};

}  // namespace autoplay
