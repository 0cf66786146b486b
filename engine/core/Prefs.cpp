/*
 * Holds settings in one JSON object in memory and writes it out only on request. Every read and
 * write of a value goes through Values, which loads the file the first time. Changes mark the
 * state dirty, and Save writes only then. A getter gives the caller's default when the key is
 * absent or holds another type.
 */
#include "engine/core/Prefs.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {

using nlohmann::json;

namespace {
struct PrefsState {
    bool loaded = false;
    bool dirty = false;
    json values = json::object();
};

PrefsState& P() {
    static PrefsState s;
    return s;
}

json& Values() {
    auto& s = P();
    if (s.loaded) return s.values;
    // Set before the read, so a missing or broken file is tried once and not again until Reload.
    s.loaded = true;
    s.values = json::object();
    std::string path = Prefs::FilePath();
    auto text = FileUtil::ReadFile(path);
    if (!text) return s.values;
    json j = ParseJsonBounded(*text);
    if (j.is_discarded() || !j.is_object()) {
        // Keep the unreadable file for inspection instead of overwriting it on the next save.
        std::error_code ec;
        std::filesystem::rename(path, path + ".bad", ec);
        Log::Error("Preferences file unreadable, starting empty: " + path);
        return s.values;
    }
    s.values = std::move(j);
    return s.values;
}

const json* Get(std::string_view key) {
    json& v = Values();
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

void Put(std::string_view key, json value) {
    Values()[std::string(key)] = std::move(value);
    P().dirty = true;
}
}  // namespace

std::string Prefs::FilePath() {
    return (std::filesystem::path(Paths::PersistentDir()) / "prefs.json").string();
}

int Prefs::GetInt(std::string_view key, int def) {
    const json* j = Get(key);
    if (!j || !j->is_number_integer()) return def;
    // Read as 64 bits so the range test sees the whole number: 3000000000 gives def, not a wrapped
    // negative.
    auto v = j->get<std::int64_t>();
    return v < INT32_MIN || v > INT32_MAX ? def : static_cast<int>(v);
}

void Prefs::SetInt(std::string_view key, int value) {
    Put(key, value);
}

float Prefs::GetFloat(std::string_view key, float def) {
    const json* j = Get(key);
    return j && j->is_number_float() ? j->get<float>() : def;
}

void Prefs::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity; such a value is not stored.
    if (!std::isfinite(value)) return;
    // Stored as a double, so 2 is written as 2.0 and reads back as the float type GetFloat asks
    // for.
    Put(key, static_cast<double>(value));
}

std::string Prefs::GetString(std::string_view key, std::string_view def) {
    const json* j = Get(key);
    return j && j->is_string() ? j->get<std::string>() : std::string(def);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

bool Prefs::HasKey(std::string_view key) {
    return Get(key) != nullptr;
}

void Prefs::DeleteKey(std::string_view key) {
    json& v = Values();
    auto it = v.find(key);
    if (it == v.end()) return;
    v.erase(it);
    P().dirty = true;
}

void Prefs::DeleteAll() {
    // Values loads the file first, which sets loaded; without that, Save would return early and
    // leave the old file in place.
    Values() = json::object();
    P().dirty = true;
}

bool Prefs::Save() {
    auto& s = P();
    if (!s.loaded || !s.dirty) return true;
    // The replace handler turns invalid UTF-8 into a replacement character, where the default one
    // would throw.
    if (!FileUtil::WriteFileAtomic(FilePath(),
                                   s.values.dump(2, ' ', false, json::error_handler_t::replace))) {
        Log::Error("Preferences could not be saved to " + FilePath());
        return false;
    }
    // Cleared only after a good write, so a failed Save can be tried again.
    s.dirty = false;
    return true;
}

void Prefs::Reload() {
    auto& s = P();
    s.loaded = false;
    s.dirty = false;
    s.values = json::object();
}

}  // namespace engine
