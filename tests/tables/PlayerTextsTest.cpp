// Every text a player can read exists in English: the Chinese texts of the sample content and of the
// code are keys of the word table with an English row that keeps their placeholders and icon tokens,
// and every Chinese layout text localises itself when its window first shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/CjkText.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kSource = TAMBLE_SOURCE_DIR;

// The developer tools (shown only with --dev) stay in their developers' language.
const std::set<std::string> kDeveloperLayouts = {"UIGM", "UIGMEntry", "EditorMap", "UIKitPreview"};
const std::set<std::string> kDeveloperSources = {"menus/UIGM.cpp", "menus/EditorMap.cpp", "menus/EditorMap.h",
                                                 "ui/UIKitPreview.cpp"};

using testsupport::HasCjk;

json ReadJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    json j = json::parse(in, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << path;
    return j;
}

struct Word {
    std::string tw, en;
};

std::map<std::string, Word> TableWords() {
    std::map<std::string, Word> words;
    const json table = ReadJson(kSource / "content/tables/LOCALIZE_WORD.json");
    for (const json& row : table["rows"])
        words[row.value("key", "")] = {row.value("zh_TW", ""), row.value("en", "")};
    return words;
}

// The placeholders ("{0}", "{1:F2}") and icon tokens ("[JB]") of a text: a translation keeps them all.
std::multiset<std::string> Tokens(const std::string& text) {
    static const std::regex token(R"(\{\d+(:[A-Za-z0-9]+)?\}|\[[A-Z]+\])");
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

// Why `key` has no usable English text, or empty when it has one.
std::string EnglishFault(const std::map<std::string, Word>& words, const std::string& key) {
    auto it = words.find(key);
    if (it == words.end()) return "no row";
    if (it->second.en.empty()) return "an empty English text";
    if (HasCjk(it->second.en)) return "Chinese in its English text \"" + it->second.en + "\"";
    if (Tokens(it->second.en) != Tokens(key))
        return "English text \"" + it->second.en + "\" loses a placeholder";
    return {};
}

void CollectStrings(const json& j, std::vector<std::string>& out) {
    if (j.is_string()) {
        out.push_back(j.get<std::string>());
    } else if (j.is_structured()) {
        for (const auto& v : j) CollectStrings(v, out);
    }
}

struct LayoutText {
    std::string path, text;
    bool localises;
};

void CollectLayoutTexts(const json& node, const std::string& parent, std::vector<LayoutText>& out) {
    const std::string path = parent.empty() ? node.value("name", "") : parent + "/" + node.value("name", "");
    bool localises = false;
    std::vector<std::string> texts;
    for (const json& c : node.value("components", json::array())) {
        const std::string type = c.value("type", "");
        if (type == "StaticTextLocalize") localises = true;
        if (type == "Text") texts.push_back(c.value("text", ""));
    }
    for (const std::string& t : texts) out.push_back({path, t, localises});
    for (const json& child : node.value("children", json::array())) CollectLayoutTexts(child, path, out);
}

// The string literals of a C++ line with their escapes resolved; comments are skipped.
std::vector<std::string> Literals(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "//") == 0) break;
        if (line[i] == '\'') {  // a character literal such as '"'
            i = line.find('\'', i + (line[i + 1] == '\\' ? 3 : 2));
            if (i == std::string::npos) break;
            continue;
        }
        if (line[i] != '"') continue;
        std::string s;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char e = line[++i];
                s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                s += line[i];
            }
        }
        out.push_back(s);
    }
    return out;
}

// Log lines and analytics names are for developers, not for the player.
bool IsDeveloperLine(const std::string& line) {
    static const std::regex call(
        R"(Log::|FrameworkLog\(|TblLog(Error|Warning)\(|HttpUtil::Log\(|Analytics_)");
    return std::regex_search(line, call);
}

TEST(PlayerTexts, EveryChineseTextOfTheContentHasAnEnglishRow) {
    const auto words = TableWords();
    ASSERT_GT(words.size(), 100u);
    // The word rows themselves.
    for (const auto& [key, word] : words) {
        EXPECT_FALSE(word.tw.empty()) << key << ": no traditional text";
        if (const std::string fault = EnglishFault(words, key); !fault.empty())
            ADD_FAILURE() << key << ": " << fault;
    }
    // Every other table: names, descriptions and tips are shown as they are looked up.
    int tableTexts = 0;
    for (const auto& entry : fs::directory_iterator(kSource / "content/tables")) {
        if (entry.path().extension() != ".json" || entry.path().stem() == "LOCALIZE_WORD") continue;
        std::vector<std::string> strings;
        CollectStrings(ReadJson(entry.path()), strings);
        for (const std::string& s : strings) {
            if (!HasCjk(s)) continue;
            ++tableTexts;
            if (const std::string fault = EnglishFault(words, s); !fault.empty())
                ADD_FAILURE() << entry.path().filename().string() << " \"" << s << "\": " << fault;
        }
    }
    EXPECT_GT(tableTexts, 300) << "the tables' texts were not found";
    // The words shown before the tables load.
    const json inPack = ReadJson(kSource / "content/Localize/InPackLocalizeWords.json");
    for (const json& w : inPack["words"]) {
        const std::string en = w.value("en", "");
        EXPECT_TRUE(!en.empty() && !HasCjk(en))
            << w.value("key", "") << ": in-package English \"" << en << "\"";
    }
}

TEST(PlayerTexts, EveryChineseLayoutTextLocalisesToEnglish) {
    const auto words = TableWords();
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(kSource / "content/ui")) {
        const std::string layout = entry.path().stem().string();
        if (entry.path().extension() != ".json" || kDeveloperLayouts.count(layout)) continue;
        std::vector<LayoutText> texts;
        CollectLayoutTexts(ReadJson(entry.path()), "", texts);
        for (const LayoutText& t : texts) {
            if (!HasCjk(t.text)) continue;
            ++checked;
            // Without its localising component a text keeps its layout text, row or not.
            EXPECT_TRUE(t.localises) << t.path << " \"" << t.text << "\" never localises";
            if (const std::string fault = EnglishFault(words, t.text); !fault.empty())
                ADD_FAILURE() << t.path << " \"" << t.text << "\": " << fault;
        }
    }
    EXPECT_GT(checked, 50) << "the layouts' texts were not found";
}

TEST(PlayerTexts, EveryChineseTextOfTheCodeHasAnEnglishRow) {
    const auto words = TableWords();
    int checked = 0;
    for (const char* dir : {"app", "dungeon", "engine", "framework", "game", "hero", "items", "menus",
                            "monsters", "tables", "ui"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string rel = fs::relative(entry.path(), kSource).generic_string();
            if (kDeveloperSources.count(rel)) continue;
            std::ifstream in(entry.path());
            int n = 0;
            for (std::string line; std::getline(in, line);) {
                ++n;
                const bool wide = std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; });
                if (!wide || IsDeveloperLine(line)) continue;
                for (const std::string& s : Literals(line)) {
                    if (!HasCjk(s)) continue;
                    ++checked;
                    if (const std::string fault = EnglishFault(words, s); !fault.empty())
                        ADD_FAILURE() << rel << ":" << n << " \"" << s << "\": " << fault;
                }
            }
        }
    }
    EXPECT_GT(checked, 100) << "the code's texts were not found";
}

}  // namespace
