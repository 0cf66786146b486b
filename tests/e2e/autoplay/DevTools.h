#pragma once

// The automated player's use of the developer panel of a --dev run, by hand as a tester would: ten
// taps on the title's version text open the panel, its switch puts the floating entry button on every
// screen, and in a room the entry, the drop tool's tab, its id and count fields (tapped, then typed
// into) and its drop button drop pickups at the hero's feet, which the player then walks onto.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reach.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "menus/UIGM.h"
#include "tables/ItemTableManager.h"
#include "ui/StartWindow.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace autoplay {

// One press of the drop tool: an item row and how many (the tool drops at most ten pickups a press,
// or grants larger counts of coins, crystals, bombs and gold at once).
struct DropOrder {
    uint32_t id = 0;
    int count = 1;
};

constexpr uint32_t kRedHeart = 111, kGrayHeart = 112;
constexpr uint32_t kToTheBoss = 61007;  // the card that moves the hero to the chapter's boss room

// A run's strength, from the item table's own rows: attack potions, the breakfast's health, the
// mantle and the holy water against hits, three spare lives (1UP, Judas' shadow, the ankh), the bow
// that doubles hearts, and coins for the shops. No gray hearts: the breakfasts fill every heart
// slot, and a full hero refuses them.
inline std::vector<DropOrder> StrongStart() {
    return {{31999, 10}, {31999, 10}, {31999, 10}, {31000, 10}, {31000, 10}, {32013, 1},
            {32015, 1},  {32022, 1},  {32020, 1},  {32021, 1},  {32008, 1},  {101, 50}};
}

// Within reach of the portal out of the chapter, which asks a hero walking in to leave the chapter.
inline bool NearPortal(glm::vec3 at, float within = 3.5f) {
    for (const auto* ref : {&Tamble::GateToNextChapter::instance, &Tamble::GateToNextChapter::instance2}) {
        Tamble::GateToNextChapter* portal = ref->get();
        if (!portal || !portal->gameObject()->activeInHierarchy()) continue;
        const glm::vec3 d = portal->transform()->position() - at;
        if (glm::length(glm::vec2(d.x, d.z)) < within) return true;
    }
    return false;
}

// Within three steps of one of the room's doors, or of the portal.
inline bool NearDoor(glm::vec3 at) {
    if (NearPortal(at)) return true;
    framework::Level* level = framework::Level::Instance.get();
    if (!level) return false;
    for (const auto& ref : level->gateList) {
        engine::GameObject* go = ref.get();
        if (!go) continue;
        const glm::vec3 d = go->transform()->position() - at;
        if (glm::length(glm::vec2(d.x, d.z)) < 3.f) return true;
    }
    return false;
}

class DevHands {
public:
    // What the hands did, for the report.
    struct Stats {
        int panelOpened = 0;  // the panel shown from the entry button
        int drops = 0;        // drop presses the tool answered with its success message
        int refused = 0;      // drop presses answered otherwise
        std::string lastTip;  // the tool's last message
    };

    // Queues presses of the drop tool, made the next time the hero stands in a room.
    // An urgent order (hearts for a hero about to fall) goes in while monsters are about; the others
    // wait until the player lets the hands on the panel.
    void Order(const std::vector<DropOrder>& orders, bool urgent = false) {
        for (const DropOrder& o : orders) orders_.push_back(o);
        urgent_ = urgent_ || urgent;
    }
    // Whether the player, standing where it wants the drops to fall, lets the hands open the panel.
    void Allow(bool may) { allowed_ = may; }
    bool Idle() const { return orders_.empty() && phase_ == Phase::None && !hudTap_; }
    // Orders wait and the panel is not open yet (the hero stands by a door).
    bool Waiting() const { return !orders_.empty() && phase_ == Phase::None; }
    // A tap on a button of the game's own screen, made by the hands' next free frame in a room.
    void TapSoon(engine::GameObject* go) { hudTap_ = go; }
    const Stats& stats() const { return stats_; }

    // One frame. True when the hands used it (the player then does nothing else this frame).
    bool Think() {
        if (tapUp_) {
            engine::ScriptedInput::ReleaseMouse(0, *tapUp_);
            tapUp_.reset();
            return true;
        }
        if (wait_ > 0) {
            --wait_;
            return true;
        }
        Tamble::UIGM* panel = Panel();
        if (!panel) return false;
        auto* states = Tamble::GameStateManager::Instance();
        if (!states || states->IsLoading()) return false;
        if (states->CurState() == Tamble::StartState::Instance()) return AtTitle(*panel);
        if (states->CurState() != Tamble::DungeonState::Instance()) return false;
        if (phase_ == Phase::None && orders_.empty()) {
            engine::GameObject* go = hudTap_.get();
            hudTap_ = nullptr;
            return go && Tap(go);
        }
        return InRoom(*panel);
    }

private:
    enum class Phase { None, Open, Tab, Enter, FocusId, TypeId, FocusNum, TypeNum, Drop, Check, Close };

    static Tamble::UIGM* Panel() {
        engine::GameObject* go = engine::GameObject::Find("UIGM");
        return go ? go->GetComponent<Tamble::UIGM>() : nullptr;
    }
    static engine::GameObject* Entry() {
        engine::GameObject* go = engine::GameObject::Find("UIGMEntry");
        return go ? Tamble::FindChildDeep(go, "EnterBtn") : nullptr;
    }
    static bool Shown(engine::GameObject* go) { return go && go->activeInHierarchy(); }

    // A finger down this frame and up the next, then a few frames for the screen to answer.
    bool Tap(engine::GameObject* go) {
        if (!Shown(go)) return false;
        glm::vec2 c[4];
        engine::RectTransform::Of(go)->GetScreenCorners(c);
        const glm::vec2 at = (c[0] + c[2]) * 0.5f;
        engine::ScriptedInput::MoveMouse(at);
        engine::ScriptedInput::PressMouse(0, at);
        tapUp_ = at;
        wait_ = 3;
        return true;
    }
    // Into the selected field: whatever it held is deleted first, key by key.
    void Type(engine::InputField* field, const std::string& text) {
        for (size_t i = 0; i < field->text().size() + 2; ++i) {
            engine::ScriptedInput::PressKey(engine::KeyCode::Backspace);
            engine::ScriptedInput::ReleaseKey(engine::KeyCode::Backspace);
        }
        engine::ScriptedInput::TypeText(text);
        wait_ = 2;
    }

    // At the title, once per data folder: the ten taps, the entry switch, the panel closed again.
    bool AtTitle(Tamble::UIGM& panel) {
        if (Shown(Entry()) && !panel.IsVisible()) return false;
        Tamble::StartWindow* title = Tamble::StartWindow::Instance();
        if (!title || !title->IsVisible()) return false;
        if (auto* consent = Tamble::PrivacyConfirm::Instance(); consent && consent->IsVisible()) return false;
        if (!panel.IsVisible()) {
            if (!title->verText) return false;
            Tap(title->verText->gameObject());
            wait_ = 1;
            return true;
        }
        if (!Shown(Entry())) {
            if (!Tap(Tamble::FindChildDeep(panel.m_Pages[0].get(), "EnterBtnCtr"))) wait_ = 2;
            return true;
        }
        Tap(WindowClose(panel));
        return true;
    }
    static engine::GameObject* WindowClose(Tamble::UIGM& panel) {
        engine::Transform* t = panel.transform()->Find("Window/Close");
        return t ? t->gameObject() : nullptr;
    }

    bool InRoom(Tamble::UIGM& panel) {
        framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get();
        const auto& game = Tamble::Game::current();
        Tamble::HeroData* record = Tamble::Game::curHeroData();
        if (!hero || hero->Dead() || !game || !game->curRoom() || !record || record->dead) {
            // Nobody to drop for: the order waits, the panel closes.
            if (!panel.IsVisible()) {
                phase_ = Phase::None;
                return false;
            }
        }
        engine::GameObject* tool = panel.m_Page1_DropCtr.get();
        // A window of the game may hide the panel on its way (a tutorial step, a pickup's notice):
        // the tester opens it again where it was left.
        if (phase_ >= Phase::Tab && phase_ <= Phase::Drop && !panel.IsVisible()) phase_ = Phase::Open;
        if (phase_ >= Phase::FocusId && phase_ <= Phase::Drop && !Shown(tool)) phase_ = Phase::Tab;
        switch (phase_) {
            case Phase::None:
                // Not by a door: what falls there lies in the door's way, and the walk onto it
                // would lead through the door.
                if (hero && NearDoor(hero->transform()->position())) return false;
                if (!allowed_ && !urgent_) return false;
                phase_ = Phase::Open;
                [[fallthrough]];
            case Phase::Open:
                if (panel.IsVisible()) {
                    phase_ = Phase::Tab;
                    return true;
                }
                if (!Tap(Entry())) {
                    // The entry is gone (a fresh folder's first run skipped the title): nothing to do.
                    orders_.clear();
                    phase_ = Phase::None;
                    return false;
                }
                ++stats_.panelOpened;
                return true;
            case Phase::Tab:
                if (Shown(panel.m_Pages[1].get())) {
                    phase_ = Phase::Enter;
                    return true;
                }
                // The tab bar's layout arrives from its bundle a few frames after the first show.
                if (!Tap(Tamble::FindChildDeep(panel.gameObject(), "Tab1"))) wait_ = 2;
                return true;
            case Phase::Enter:
                if (Shown(tool)) {
                    phase_ = orders_.empty() ? Phase::Close : Phase::FocusId;
                    return true;
                }
                Tap(Tamble::FindChildDeep(panel.m_Pages[1].get(), "DropCtrEnter"));
                return true;
            case Phase::FocusId:
                Tap(panel.m_Page1_DropId->gameObject());
                phase_ = Phase::TypeId;
                return true;
            case Phase::TypeId:
                Type(panel.m_Page1_DropId.get(), std::to_string(orders_.front().id));
                phase_ = Phase::FocusNum;
                return true;
            case Phase::FocusNum:
                Tap(panel.m_Page1_DropNum->gameObject());
                phase_ = Phase::TypeNum;
                return true;
            case Phase::TypeNum:
                Type(panel.m_Page1_DropNum.get(), std::to_string(orders_.front().count));
                phase_ = Phase::Drop;
                return true;
            case Phase::Drop:
                // A field that did not take the text is tapped and typed into again.
                if (panel.m_Page1_DropId->text() != std::to_string(orders_.front().id)) {
                    phase_ = Phase::FocusId;
                    if (++retries_ > 5) Refused(panel);
                    return true;
                }
                if (panel.m_Page1_DropNum->text() != std::to_string(orders_.front().count)) {
                    phase_ = Phase::FocusNum;
                    if (++retries_ > 5) Refused(panel);
                    return true;
                }
                tipBefore_ = panel.m_Page1_DropTip ? panel.m_Page1_DropTip->text() : "";
                Tap(Tamble::FindChildDeep(tool, "DropBtn"));
                phase_ = Phase::Check;
                return true;
            case Phase::Check: {
                // Each press changes the message (a repeated one is numbered).
                const std::string tip = panel.m_Page1_DropTip ? panel.m_Page1_DropTip->text() : "";
                stats_.lastTip = tip;
                if (tip != tipBefore_ && tip.find("成功") != std::string::npos)
                    ++stats_.drops;
                else
                    ++stats_.refused;
                orders_.pop_front();
                retries_ = 0;
                phase_ = orders_.empty() ? Phase::Close : Phase::FocusId;
                return true;
            }
            case Phase::Close:
                if (Shown(tool)) {
                    Tap(Tamble::FindChildDeep(tool, "Close"));
                    return true;
                }
                if (panel.IsVisible()) {
                    Tap(WindowClose(panel));
                    return true;
                }
                phase_ = Phase::None;
                if (orders_.empty()) urgent_ = false;
                return false;
        }
        return false;
    }
    void Refused(Tamble::UIGM&) {
        ++stats_.refused;
        orders_.pop_front();
        retries_ = 0;
        phase_ = orders_.empty() ? Phase::Close : Phase::FocusId;
    }

    std::deque<DropOrder> orders_;
    bool urgent_ = false, allowed_ = true;
    engine::Ref<engine::GameObject> hudTap_;
    Phase phase_ = Phase::None;
    std::optional<glm::vec2> tapUp_;
    int wait_ = 0, retries_ = 0;
    std::string tipBefore_;
    Stats stats_;
};

// The reach sessions' round of the item table: every row the drop tool lists that holds an effect
// (weapons too, for their affixes), dealt round the sessions, one row at a time: dropped, picked up
// through the player's own walk, and for active items and cards used from the HUD. The card to the boss
// room comes first, so that each session fights its chapter's boss and drops the rest in the cleared
// boss room; rows that move the hero to another room come last.
class DropRound {
public:
    DropRound(int share, int shares) : share_(share), shares_(shares) {}
    bool Done() const { return started_ && next_ >= rows_.size(); }
    // Rows taken and used: the player leaves them (and what they swapped out) lying.
    const std::set<uint32_t>& handled() const { return handled_; }
    // Per row of the round, in its order, "id effect: how it went" (the frame it went so): the rows a
    // session ends before show as "not come".
    std::vector<std::string> Log() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < rows_.size(); ++i) {
            const Table::ITEM* row = rows_[i];
            std::string line = std::to_string(row->id()) + " " + row->effect_func() + ": ";
            if (i < outcomes_.size())
                line += outcomes_[i];
            else if (i == next_)
                line += "under way (" + StageName() + ")";
            else
                line += "not come";
            out.push_back(line);
        }
        return out;
    }

    // What acts by chance on a kill (one in ten) fights the chapter's rooms a while before the next
    // row may take the hero to the boss (the boss fight alone is a kill or two): the player explores
    // meanwhile.
    bool Fighting() const {
        return !Done() && stage_ == Stage::Clear && next_ > 0 && InFights(rows_[next_ - 1]->effect_func()) &&
               Kills() - killsAtTake_ < kFightKills && engine::Time::frameCount() - takeFrame_ < kFightFrames;
    }

    // The row whose pickup the player should take first, while it waits to be taken.
    uint32_t Wanted() const { return !Done() && stage_ == Stage::Pickup ? rows_[next_]->id() : 0; }

    // One frame in a room, after the hands. A place to walk to first, when the hero stands among
    // pickups: a drop there would be hidden under what lies already (and a thrown-back item too).
    std::optional<glm::vec3> Step(DevHands& hands, glm::vec3 hero) {
        if (!started_) Start();
        // An order waits for the hero to stand away from the doors: there, or stay.
        if (hands.Waiting()) {
            // One spot for the whole wait: chosen afresh each frame round a walking hero, it drifts
            // along the wall and can end in a doorway that no path leaves.
            if (!NearDoor(hero)) {
                waitSpot_.reset();
                return hero;
            }
            if (!waitSpot_ || Flat(*waitSpot_ - hero) < 0.3f) waitSpot_ = FreeSpot(hero);
            return waitSpot_;
        }
        waitSpot_.reset();
        if (Done() || !hands.Idle()) return std::nullopt;
        const Table::ITEM* row = rows_[next_];
        ++frames_;
        switch (stage_) {
            case Stage::Clear:
                // A row that moves the hero (the card to the boss) is followed only where he arrives,
                // once that room is passed: what is held goes into its fight.
                if (frames_ < 20 || !RoomPassed()) return std::nullopt;
                if (Fighting()) {
                    frames_ = 20;
                    return std::nullopt;
                }
                if (frames_ > 40 * 4 || (NearestLying(hero) > kClear && !NearDoor(hero))) {
                    stage_ = Stage::Drop;
                    return std::nullopt;
                }
                if (!spot_) spot_ = FreeSpot(hero);
                return spot_;
            case Stage::Drop:
                usesBefore_ = Uses(row->effect_func());
                hands.Order({{row->id(), 1}});
                // What acts on a critical hit comes with crit potions: its effect shows in the fights it
                // is held for, and not only when the hits happen to fall so.
                if (OnCrit(row->effect_func())) hands.Order({{kCritPotion, 10}});
                stage_ = Stage::Pickup;
                frames_ = 0;
                return std::nullopt;
            case Stage::Pickup: {
                const bool held = Holds(row->id());
                if (held && Usable(*row)) {
                    stage_ = Stage::Use;
                    frames_ = tries_ = 0;
                } else if (held || frames_ > 40 * 15) {
                    Next(held);
                }
                return std::nullopt;
            }
            case Stage::Use: {
                if (Uses(row->effect_func()) > usesBefore_ || tries_ > 8) {
                    Next(tries_ <= 8);
                    return std::nullopt;
                }
                if (frames_ % 40 != 39) return std::nullopt;
                ++tries_;
                auto* hud = dynamic_cast<Tamble::DungeonControlPanelUGUI*>(Tamble::HudLink::hud());
                if (!hud) return std::nullopt;
                if (row->item_type() == Table::ITEM_TYPE_CARD) {
                    if (hud->Card) hands.TapSoon(hud->Card->gameObject());
                } else if (row->item_type() == Table::ITEM_TYPE_WEAPON) {
                    hands.TapSoon(hud->WeaponSkillBtn.get());  // its cooldown may still run: tapped again
                } else if (tries_ == 4) {
                    hands.Order({{kBattery, 3}});  // not charged yet
                } else {
                    hands.TapSoon(hud->itemActive.get());
                }
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    enum class Stage { Clear, Drop, Pickup, Use };
    static constexpr float kClear = 1.5f;
    static constexpr int kFightKills = 15, kFightFrames = 40 * 150;
    static constexpr uint32_t kBattery = 103;
    static constexpr uint32_t kCritPotion = 31997;  // a crit chance of 5 % more each

    void Start() {
        started_ = true;
        std::vector<const Table::ITEM*> killing, stay, move;
        const Table::ITEM* boss = nullptr;
        int i = 0;
        for (const Table::ITEM* row : Tamble::UIGM::Page1_DropCtr_Rows()) {
            const int type = row->item_type();
            if (type < Table::ITEM_TYPE_WEAPON || type > Table::ITEM_TYPE_CARD) continue;
            if (row->id() == kToTheBoss) boss = row;
            // What acts by chance in fights (a kill in ten, a critical hit) is dealt round the sessions
            // outside the shares, one to each, held through its boss fight.
            if (InFights(row->effect_func())) {
                killing.push_back(row);
                ++i;
                continue;
            }
            if (i++ % shares_ != share_ || row->id() == kToTheBoss) continue;
            (Moves(row->effect_func()) ? move : stay).push_back(row);
        }
        if (!killing.empty()) rows_.push_back(killing[size_t(share_) % killing.size()]);
        if (boss) rows_.push_back(boss);
        rows_.insert(rows_.end(), stay.begin(), stay.end());
        rows_.insert(rows_.end(), move.begin(), move.end());
    }
    // A weapon whose affix has a use is used from the HUD's weapon button, as active items are.
    static bool Usable(const Table::ITEM& row) {
        const int type = row.item_type();
        if (type == Table::ITEM_TYPE_ACTIVE || type == Table::ITEM_TYPE_CARD) return true;
        return type == Table::ITEM_TYPE_WEAPON && row.recharge() >= 0 &&
               Tamble::ItemData::handlers().use.count(row.effect_func()) != 0;
    }
    static bool InFights(const std::string& effect) { return effect == "WEAPON_SUMMON" || OnCrit(effect); }
    static bool OnCrit(const std::string& effect) { return effect == "WEAPON_CRIT_FROZEN"; }
    static bool Moves(const std::string& effect) {
        // (and the card that pays with the hero's life)
        static const std::set<std::string> kMoving = {"TELEPORT",      "IV_THE_EMPEROR", "O_THE_FOOL",
                                                      "IX_THE_HERMIT", "XVII_THE_STARS", "XVIII_THE_MOON",
                                                      "SUICIDE_KING"};
        return kMoving.count(effect) != 0;
    }
    static int64_t Uses(const std::string& effect) {
        if (effect.empty()) return 0;
        const auto counts = engine::Reach::Counts();
        auto kind = counts.find("itemEffect");
        if (kind == counts.end()) return 0;
        auto it = kind->second.find(effect);
        return it == kind->second.end() ? 0 : it->second;
    }
    static bool RoomPassed() {
        auto* states = Tamble::GameStateManager::Instance();
        const auto& game = Tamble::Game::current();
        return states && !states->IsLoading() && game && game->curRoom() && game->curRoom()->passed;
    }
    static bool Holds(uint32_t id) {
        Tamble::HeroData* h = Tamble::Game::curHeroData();
        if (!h) return false;
        auto is = [id](const std::shared_ptr<Tamble::ItemData>& d) { return d && d->tableID() == id; };
        for (const auto& p : h->passiveItemList)
            if (is(p)) return true;
        return is(h->activeItem()) || is(h->trinket) || is(h->card) || is(h->weaponData);
    }
    static std::vector<glm::vec3> Lying() {
        std::vector<glm::vec3> out;
        for (engine::GameObject* go : engine::GameObject::AllObjects()) {
            if (!go || !go->activeInHierarchy() || go->IsDestroying()) continue;
            auto* item = go->GetComponent<Tamble::ItemBase>();
            if (item && item->data && !item->collecting) out.push_back(item->transform()->position());
        }
        return out;
    }
    static float Flat(glm::vec3 v) { return glm::length(glm::vec2(v.x, v.z)); }
    static float NearestLying(glm::vec3 at) {
        float best = 1e9f;
        for (const glm::vec3& p : Lying()) best = std::min(best, Flat(p - at));
        return best;
    }

public:
    // Of the places round the hero that the walk can reach and that lie away from the doors, the one
    // farthest from every pickup.
    static glm::vec3 FreeSpot(glm::vec3 hero) {
        glm::vec3 best = hero;
        float bestGap = -1.f;
        // Paths start from the mesh under the hero (a hero pressed into a doorway or onto a pile
        // stands a little off it, and no path leaves from there).
        glm::vec3 from = hero;
        if (engine::NavMeshHit under;
            engine::NavMesh::SamplePosition(hero, under, 1.5f, engine::NavMesh::AllAreas))
            from = under.position;
        // When the mesh leads to none of them (a boss room's portal, its chest and its drops in the
        // middle), the one away from the doors all the same: the walk finds its own way there.
        for (const bool needPath : {true, false}) {
            for (int ring = 1; ring <= 3; ++ring)
                for (int k = 0; k < 8; ++k) {
                    const float a = float(k) * 0.785398f;
                    const glm::vec3 p =
                        hero + glm::vec3(std::cos(a), 0.f, std::sin(a)) * (1.2f * float(ring));
                    engine::NavMeshPath path;
                    if (needPath &&
                        (!engine::NavMesh::CalculatePath(from, p, engine::NavMesh::AllAreas, path) ||
                         path.status != engine::NavMeshPathStatus::PathComplete))
                        continue;
                    if (NearDoor(p)) continue;
                    const float gap = NearestLying(p);
                    if (gap > bestGap) bestGap = gap, best = p;
                }
            if (bestGap >= 0.f) break;
        }
        return best;
    }
    // A row not taken or not used gets one more try, after the others.
private:
    std::string StageName() const {
        switch (stage_) {
            case Stage::Clear:
                return "clearing a spot";
            case Stage::Drop:
                return "dropping";
            case Stage::Pickup:
                return "waiting to be taken";
            case Stage::Use:
                return "being used";
        }
        return "";
    }
    static int64_t Kills() {
        const auto& game = Tamble::Game::current();
        return game && game->playDataStatistics ? game->playDataStatistics->killEnemyCnt : 0;
    }
    void Next(bool took) {
        const Table::ITEM* row = rows_[next_];
        killsAtTake_ = Kills();
        takeFrame_ = engine::Time::frameCount();
        outcomes_.push_back((took ? std::string(stage_ == Stage::Use ? "used" : "taken")
                                  : std::string(stage_ == Stage::Use ? "not used" : "not taken")) +
                            " at frame " + std::to_string(engine::Time::frameCount()));
        if (!took && retried_.insert(row->id()).second) {
            rows_.push_back(row);
        } else {
            handled_.insert(row->id());
        }
        ++next_;
        stage_ = Stage::Clear;
        spot_.reset();
        frames_ = 0;
    }

    int share_, shares_;
    bool started_ = false;
    std::vector<const Table::ITEM*> rows_;
    size_t next_ = 0;
    Stage stage_ = Stage::Clear;
    std::optional<glm::vec3> spot_, waitSpot_;
    int frames_ = 0, tries_ = 0;
    int64_t killsAtTake_ = 0, takeFrame_ = 0;
    int64_t usesBefore_ = 0;
    std::set<uint32_t> handled_, retried_;
    std::vector<std::string> outcomes_;  // per row come, in the round's order
};

}  // namespace autoplay
