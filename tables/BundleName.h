/*
 * Gathers the asset bundle paths as compile-time strings, so that callers share one spelling and a
 * mistyped name fails to compile instead of failing at load.
 */
#pragma once

namespace Tamble {

// Every asset bundle the code names; each constant is its value with "/" as "_".
struct BundleName {
    // These are plain character pointers: compare them as text, since == compares addresses.
    static constexpr const char* ui_talent = "ui/talent";
    static constexpr const char* ui_home = "ui/home";
    static constexpr const char* ui_play_data = "ui/play_data";
    static constexpr const char* ui_chapter_change = "ui/chapter_change";
    static constexpr const char* icon_card = "icon/card";
    static constexpr const char* icon_other = "icon/other";
    static constexpr const char* shader = "shader";
    static constexpr const char* config = "config";
    static constexpr const char* table = "table";
    static constexpr const char* hotfix = "hotfix";
    static constexpr const char* fx = "fx";
    static constexpr const char* sound = "sound";
    static constexpr const char* other = "other";
    // The underscores here belong to the value itself, unlike those in assets_common, which stands
    // for "assets/common". A path therefore can't be rebuilt from a constant's name by turning "_"
    // into "/".
    static constexpr const char* assets_game_common = "assets_game_common";
    static constexpr const char* scene_item = "scene_item";
    static constexpr const char* assets_common = "assets/common";
    // From here to assets_hong each entry has a scene_ partner with the same ending; a new one
    // usually needs both.
    static constexpr const char* assets_jiejiting = "assets/jiejiting";
    static constexpr const char* assets_shamo = "assets/shamo";
    static constexpr const char* assets_jinzita = "assets/jinzita";
    static constexpr const char* assets_gubao = "assets/gubao";
    static constexpr const char* assets_xue = "assets/xue";
    static constexpr const char* assets_dong = "assets/dong";
    static constexpr const char* assets_satan = "assets/satan";
    static constexpr const char* assets_yjs = "assets/yjs";
    static constexpr const char* assets_hong = "assets/hong";
    // The one scene entry in this run without an assets_ partner.
    static constexpr const char* scene_kaichang = "scene/kaichang";
    static constexpr const char* scene_jiejiting = "scene/jiejiting";
    static constexpr const char* scene_shamo = "scene/shamo";
    static constexpr const char* scene_jinzita = "scene/jinzita";
    static constexpr const char* scene_gubao = "scene/gubao";
    static constexpr const char* scene_xue = "scene/xue";
    static constexpr const char* scene_dong = "scene/dong";
    static constexpr const char* scene_satan = "scene/satan";
    static constexpr const char* scene_yjs = "scene/yjs";
    static constexpr const char* scene_hong = "scene/hong";
    static constexpr const char* char_zb_01_chushi = "char/zb_01_chushi";
    // The four char_zhujue_ entries match the four skill_zhujue_ entries below by ending, so a
    // rename has to touch both groups.
    static constexpr const char* char_zhujue_card = "char/zhujue_card";
    static constexpr const char* char_zhujue_jian = "char/zhujue_jian";
    static constexpr const char* char_zhujue_fazhang = "char/zhujue_fazhang";
    static constexpr const char* char_zhujue_dajian = "char/zhujue_dajian";
    // Has no skill_ partner, and neither does char_zb_01_chushi.
    static constexpr const char* char_pet_test = "char/pet_test";
    static constexpr const char* skill_zhujue_card = "skill/zhujue_card";
    static constexpr const char* skill_zhujue_jian = "skill/zhujue_jian";
    static constexpr const char* skill_zhujue_fazhang = "skill/zhujue_fazhang";
    static constexpr const char* skill_zhujue_dajian = "skill/zhujue_dajian";
};

}  // namespace Tamble
