#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The home screen: the gold, the row of menu buttons and, once a day, the daily award.
class Home : public SingleWindow<Home> {
public:
    enum class EnumBtn {
        Fight = 0,
        Talent = 1,
        Cards = 2,
        Awards = 3,
        Achievement = 4,
        Shop = 5,
        GameCenter = 6
    };
    struct BtnInfo {
        EnumBtn name = EnumBtn::Fight;
        std::string showName;
        std::string resName;
    };
    static constexpr int32_t kDailyAwardGold = 200;
    static constexpr int32_t kDailyAwardMaxCnt = 7;
    static constexpr const char* kIconBundle = "ui/home";
    static constexpr const char* kAwardSaveTag = "GetDailyAward";

    engine::Ref<engine::GameObject> m_BtnTemplate;
    engine::Ref<engine::Transform> m_BtnLayoutH, m_BtnLayoutV;
    engine::Ref<engine::Text> tambleGold;

    static const char* EnumName(EnumBtn b);

    void Awake() override;
    void OnShow() override;
    void OnHide() override;
    void RefreshGold();
    void FillBtns();
    engine::GameObject* FillOneBtn(const BtnInfo& info, engine::Transform* layout);
    void OnClickBtn(engine::GameObject* go);
    void ShowFight();
    bool NeedShowDailyAwardBtn() const;
    void GetDailyAward();
    void RemoveBtn(engine::Transform* layout, EnumBtn btn);
    void CheckGuider();
};

// The keyboard hints beside the home screen: shown on a desktop, where the player has keys.
class HotKeyTip : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> window;
    void Start() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::GameObjectRef windowRef_;
};

}  // namespace Tamble
