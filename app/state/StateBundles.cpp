/*
 * Holds the fixed tables of asset bundles that state switches work from, and the rule that turns a
 * scene bundle's name into its assets bundle's name. The tables are built on first use and live
 * until the program ends, so the references handed out stay valid.
 */
#include "app/state/StateBundles.h"

namespace Tamble::StateBundles {

const std::map<std::string, std::vector<std::string>>& PreLoadLists() {
    static const std::map<std::string, std::vector<std::string>> kLists = {
        {"Tamble::StartState", {"table", "hotfix", "config", "sound", "scene/kaichang"}},
        {"Tamble::ChangeChapterState", {"ui/chapter_change"}},
        {"Tamble::HomeState",
         {"assets_game_common", "shader", "ui/talent", "ui/home", "icon/card", "char/zb_01_chushi",
          "char/zhujue_card", "char/zhujue_jian", "char/zhujue_fazhang", "char/zhujue_dajian",
          "skill/zhujue_card", "skill/zhujue_jian"}},
        {"Tamble::DungeonState",
         {"assets_game_common", "assets/common", "shader", "char/zb_01_chushi", "char/zhujue_card",
          "char/zhujue_jian", "char/zhujue_fazhang", "char/zhujue_dajian", "skill/zhujue_card",
          "skill/zhujue_jian", "skill/zhujue_fazhang", "skill/zhujue_dajian"}},
    };
    return kLists;
}

// Every bundle in the DungeonState list is here too, whereas HomeState's ui/talent, ui/home and
// icon/card are not. A bundle added to a preload list does not become resident by that alone.
const std::vector<std::string>& MemoryResident() {
    static const std::vector<std::string> kList = {
        "table",
        "hotfix",
        "config",
        "assets_game_common",
        "assets/common",
        "shader",
        "sound",
        "char/zb_01_chushi",
        "char/zhujue_card",
        "char/zhujue_jian",
        "char/zhujue_fazhang",
        "char/zhujue_dajian",
        "skill/zhujue_card",
        "skill/zhujue_jian",
        "skill/zhujue_fazhang",
        "skill/zhujue_dajian",
    };
    return kList;
}

// The key must match in full: "HomeState" without its namespace gives an empty list and no error.
std::vector<std::string> PreLoad(const std::string& stateClassName) {
    auto it = PreLoadLists().find(stateClassName);
    return it == PreLoadLists().end() ? std::vector<std::string>{} : it->second;
}

std::string SceneAssetsBundle(const std::string& bundleName) {
    std::string out = bundleName;
    static const std::string kFrom = "scene/", kTo = "assets/";
    // The search resumes after the inserted text: in "scene/kaichang" the match at 0 is replaced
    // and the search goes on from 7, giving "assets/kaichang". Every occurrence is replaced, and a
    // name without one comes back unchanged.
    for (size_t p = out.find(kFrom); p != std::string::npos; p = out.find(kFrom, p + kTo.size()))
        out.replace(p, kFrom.size(), kTo);
    return out;
}

}  // namespace Tamble::StateBundles
