#pragma once

#include <string>
#include <string_view>

namespace engine {

// Key-value preferences kept as JSON ("prefs.json" in the persistent folder), written atomically.
// Loaded on first use; a missing or broken file starts empty (a broken one is kept as prefs.json.bad).
class Prefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file when something changed; false when the write failed.
    static bool Save();
    // Forgets the loaded values so the next access reads the file again (folder changes, tests).
    static void Reload();
    static std::string FilePath();
};

}  // namespace engine
