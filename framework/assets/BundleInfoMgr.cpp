/*
 * Keeps the version list, a table of bundle entries with a version and a package level, and turns
 * it into JSON and back. Text enters through FromJson, which checks sizes, types and names before
 * an entry joins the list; changes then go through the setters, which raise m_ChangeCount and can
 * save at once. SaveData writes the whole list to the persistent folder, so the path must be set
 * before a save can succeed.
 */
#include "framework/assets/BundleInfoMgr.h"

#include <cctype>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/assets/BundleName.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/FileUtil.h"

namespace framework {

namespace {

// A missing or null key counts as success and leaves `out` untouched, so the caller's default
// stands. False means the value was present but unusable, with the reason in `error`.
template <class T>
bool ReadKey(const nlohmann::json& obj, const char* key, T& out, std::string* error) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if constexpr (std::is_integral_v<T>) {
        // Whole numbers in range only: a fraction or a huge value is no size or level.
        bool fits =
            it->is_number_integer() &&
            (it->is_number_unsigned()
                 ? it->template get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                 : it->template get<int64_t>() >= std::numeric_limits<T>::min() &&
                       it->template get<int64_t>() <= std::numeric_limits<T>::max());
        // The range is checked before get because get narrows silently: for a 32-bit signed T,
        // 3000000000 would come out negative. Unsigned values are compared as uint64_t, since
        // those above the int64_t maximum would wrap.
        if (!fits) {
            if (error) *error = std::string("\"") + key + "\" is not a whole number in range";
            return false;
        }
    }
    try {
        out = it->get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        if (error) *error = std::string("\"") + key + "\" has the wrong type";
        return false;
    }
}

}  // namespace

// Compares only the part before the first slash, ignoring case, so the version file's name
// followed by "/x" is reserved too. Without a slash, find returns npos and substr takes the whole
// name.
bool IsReservedBundleName(std::string_view name) {
    std::string_view first = name.substr(0, name.find('/'));
    std::string_view reserved = BundleInfoMgr::m_VersionFileName;
    if (first.size() != reserved.size()) return false;
    for (size_t i = 0; i < first.size(); ++i) {
        // tolower is undefined for negative values other than EOF, hence the casts for bytes above
        // 127.
        if (std::tolower(static_cast<unsigned char>(first[i])) !=
            std::tolower(static_cast<unsigned char>(reserved[i])))
            return false;
    }
    return true;
}

// The match must end at a dot or at the end of the string: for app version "1.2", "1.2" and
// "1.2.7" match, but "1.20" does not, because the next character is '0'.
bool ResVersionMatchesApp(std::string_view resVersion, std::string_view appVersion) {
    if (resVersion.size() < appVersion.size() || resVersion.substr(0, appVersion.size()) != appVersion)
        return false;
    return resVersion.size() == appVersion.size() || resVersion[appVersion.size()] == '.';
}

void BundleInfoMgr::SetInfoList(std::vector<BundleInfo> list) {
    m_InfoList = std::move(list);
    ++m_ChangeCount;
}

// The pointer leads into m_InfoList, so SetInfoList, or a ChangeOrAddData that appends, can leave
// it dangling. With duplicate names the first entry wins.
const BundleInfo* BundleInfoMgr::Find(std::string_view name) const {
    for (const auto& i : m_InfoList) {
        if (i.name == name) return &i;
    }
    return nullptr;
}

// Returns copies in the order of `names`. Unknown names are skipped, so the result can be shorter
// than the input and must not be matched to it by index.
std::vector<BundleInfo> BundleInfoMgr::Names2Infos(const std::vector<std::string>& names) const {
    std::vector<BundleInfo> out;
    for (const auto& n : names) {
        if (const BundleInfo* i = Find(n)) out.push_back(*i);
    }
    return out;
}

// Replaces the first entry of that name in place, keeping its position, or appends a new one. The
// change count rises even when the new data equals the old.
void BundleInfoMgr::ChangeOrAddData(const BundleInfo& info, bool trySave) {
    bool replaced = false;
    for (auto& i : m_InfoList) {
        if (i.name == info.name) {
            i = info;
            replaced = true;
            break;
        }
    }
    if (!replaced) m_InfoList.push_back(info);
    ++m_ChangeCount;
    if (trySave) SaveData(false);
}

void BundleInfoMgr::ChangePackageLev(int lev, bool trySave) {
    m_CurPackageLev = lev;
    ++m_ChangeCount;
    if (trySave) SaveData(false);
}

bool BundleInfoMgr::SaveData(bool /*force*/) {
    if (m_PersistentPath.empty()) return false;
    return engine::FileUtil::WriteFileAtomic(
        (std::filesystem::path(m_PersistentPath) / m_VersionFileName).string(), ToJson());
}

// The ordered JSON type keeps keys in insertion order, where the default one would sort them by
// name. The key strings must stay the same as those FromJson reads.
std::string BundleInfoMgr::ToJson() const {
    nlohmann::ordered_json j;
    j["m_Version"] = m_Version;
    j["m_CurPackageLev"] = m_CurPackageLev;
    j["m_InfoList"] = nlohmann::ordered_json::array();
    for (const auto& i : m_InfoList) {
        nlohmann::ordered_json e;
        e["name"] = i.name;
        e["size"] = i.size;
        e["hash"] = i.hash;
        e["packageLev"] = i.packageLev;
        e["netState"] = i.netState;
        e["dependencies"] = i.dependencies;
        j["m_InfoList"].push_back(std::move(e));
    }
    return j.dump(1);
}

// Faults come in two grades. Bad JSON, a wrong type or too many entries reject the whole text
// through `error`; a bad name or size drops only that entry and is reported in `refused`, so a
// successful result may hold fewer entries than the text.
std::optional<BundleInfoMgr> BundleInfoMgr::FromJson(std::string_view text, std::string* error,
                                                     std::vector<std::string>* refused) {
    auto fail = [&](std::string why) -> std::optional<BundleInfoMgr> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (text.size() > kMaxFileBytes) return fail("version file larger than 16 MiB");
    nlohmann::json j = engine::ParseJsonBounded(text);
    if (j.is_discarded()) return fail("not valid JSON");
    if (!j.is_object()) return fail("not a JSON object");
    BundleInfoMgr mgr;
    if (!ReadKey(j, "m_Version", mgr.m_Version, error) ||
        !ReadKey(j, "m_CurPackageLev", mgr.m_CurPackageLev, error)) {
        return std::nullopt;
    }
    auto list = j.find("m_InfoList");
    // A missing or null list is accepted and gives a manager without entries.
    if (list != j.end() && !list->is_null()) {
        if (!list->is_array()) return fail("\"m_InfoList\" is not an array");
        if (list->size() > kMaxEntries) return fail("\"m_InfoList\" has too many entries");
        for (const auto& e : *list) {
            if (!e.is_object()) return fail("an entry of \"m_InfoList\" is not an object");
            BundleInfo info;
            if (!ReadKey(e, "name", info.name, error) || !ReadKey(e, "size", info.size, error) ||
                !ReadKey(e, "hash", info.hash, error) || !ReadKey(e, "packageLev", info.packageLev, error) ||
                !ReadKey(e, "netState", info.netState, error) ||
                !ReadKey(e, "dependencies", info.dependencies, error)) {
                return std::nullopt;
            }
            // The checks run in order and stop at the first problem, so `refused` gets one reason
            // per dropped entry. Sizes 0 and kMaxBundleBytes themselves are accepted.
            std::string problem = engine::BundleNameProblem(info.name);
            if (problem.empty() && IsReservedBundleName(info.name)) problem = "the version list's own name";
            if (problem.empty() && (info.size < 0 || info.size > kMaxBundleBytes)) {
                problem =
                    "size " + std::to_string(info.size) + " outside 0.." + std::to_string(kMaxBundleBytes);
            }
            if (!problem.empty()) {
                if (refused) refused->push_back("refused bundle \"" + info.name + "\": " + problem);
                continue;
            }
            // A bad dependency name costs only that dependency: the entry itself may be one the
            // game cannot start without ("table").
            std::erase_if(info.dependencies, [&](const std::string& d) {
                std::string why = engine::BundleNameProblem(d);
                if (why.empty()) return false;
                if (refused) {
                    refused->push_back("bundle \"" + info.name + "\": refused dependency \"" + d +
                                       "\": " + why);
                }
                return true;
            });
            mgr.m_InfoList.push_back(std::move(info));
        }
    }
    return mgr;
}

}  // namespace framework
