#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "monsters/DamageNumbers.h"
#include "ui/SingleWindow.h"

namespace engine {
class Transform;
}

namespace Tamble {

// One cached row of digit images, reused by a later number of the same value and kind.
class CCacheHurtNumTable {
public:
    bool bInUse = false;
    int iLruCnt = 0;  // row lookups since it was last taken
    engine::Ref<engine::GameObject> goHmTable;
    int iHurtValue = 0;
    bool bCritical = false;
    bool bMainPlayer = false;
    bool bIsHurt = true;
};

// Thins out floods of one value and fans out numbers that come at the same instant and place.
struct CHurtNumMonitor {
    static float time;
    static glm::vec2 pos;  // y and z of the last accepted anchor, before any fan-out
    static int value;
    static int cnt;  // live numbers
    static constexpr int iLimitLv0 = 12;
    static constexpr int iLimitLv1 = 16;
    static constexpr int iLimitLv2 = 24;

    static bool TryAddHurtNum(float t, glm::vec3& p, int v);
    static void RmvHurtNum(int c);
    static void Reset();
};

// Damage numbers over hit creatures: world anchors projected through the main camera onto the window's
// canvas every frame.
class HurtNum : public SingleWindow<HurtNum> {
public:
    using CacheRows = std::vector<std::shared_ptr<CCacheHurtNumTable>>;

    engine::GameObjectRef NormalNumTemplate;
    engine::GameObjectRef CriticalNumTemplate;
    engine::GameObjectRef GreenNumTemplate;
    engine::GameObjectRef critAniTemplate;
    float critAniDuaration = 0.3f;
    float critAniStrength = 0.5f;
    int critAniVibrato = 15;
    float m_AddZ = 0.f;
    // The number's Panel animation (a clip document), put into the animation library at creation.
    std::string panelClip;
    std::vector<engine::Ref<engine::GameObject>> numCriticalTemplateList;
    std::vector<engine::Ref<engine::GameObject>> numCommonTemplateList;
    std::vector<engine::Ref<engine::GameObject>> numRecoverTemplateList;
    engine::Ref<engine::GameObject> HurtNumTemplate;
    engine::Ref<engine::GameObject> HurtNumTableTemplate;
    CacheRows CacheHMTableList;
    // Every live number and its anchor, in creation order.
    std::vector<std::pair<engine::Ref<engine::GameObject>, glm::vec3>> numPosDic;

    static constexpr const char* kPanelClip = "HurtNumPanel";
    static constexpr std::size_t kCacheTrimAbove = 60;
    static constexpr int kCacheTrimCount = 31;

    static void AddHurtNum(engine::Transform* t, int64_t hurtValue, bool bCritical, bool bMainPlayer,
                           bool isHurt);
    void AddHurtNumCommon(glm::vec3 headPos, int64_t hurtValue, bool bCritical, bool bMainPlayer,
                          bool isHurt);
    void Clear();
    static int CompareHurtNum(const CCacheHurtNumTable& a, const CCacheHurtNumTable& b) {
        TAMBLE_PATCH(int, "Tamble.HurtNum.CompareHurtNum", a, b);
        return a.iLruCnt - b.iLruCnt;
    }

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;

protected:
    void OnLocalize() override;

private:
    engine::GameObject* TakeOrBuildRow(int value, bool bCritical, bool bMainPlayer, bool isHurt,
                                       engine::Transform* panel, std::shared_ptr<CCacheHurtNumTable>& row);
    void OnNumberEnd(engine::GameObject* panel);
    void ReleaseRows(engine::GameObject* number);
    void FindTemplates();
    void PlaceAt(engine::GameObject* go, const glm::vec3& world);
    std::vector<std::pair<engine::Ref<engine::GameObject>, glm::vec3>> flourishes_;
};

// Installs HurtNum as the monster records' damage numbers.
// The monster records' damage numbers, drawn by this window; the game's start-up installs it.
class HurtNumLink final : public IDamageNumbers {
public:
    void ShowDamageNumber(engine::Transform* at, int32_t value, bool bCritical, bool isHero,
                          bool isDamage) override;
};

}  // namespace Tamble
