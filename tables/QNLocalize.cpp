/*
 * Picks the display language and turns source texts, which serve as keys, into translated texts,
 * sprites and font sizes. InitLanguage must run before any lookup: it sets the language, its name
 * and the in-package words. A text goes through the word table, then the in-package words, and
 * finally falls back to the key itself. QNLocalizeEx puts this on text elements, adding format
 * arguments and the smaller English font.
 */
#include "tables/QNLocalize.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/script/PatchSlot.h"
#include "tables/OtherTableManagers.h"
#include "tables/TblPlatform.h"

namespace Tamble {

void LocalizeWordGroup::AddWord(const std::string& key, const std::string& tip) {
    TAMBLE_PATCH(void, "Tamble.LocalizeWordGroup.AddWord", this, key, tip);
    // The first tip for a key wins; adding the same key again changes nothing.
    for (const auto& w : words)
        if (w.key == key) return;
    words.push_back({key, tip});
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
    std::string s(locale);
    // Drops encoding and modifier, so zh_TW.UTF-8 is read as zh_TW. Without either mark
    // find_first_of gives npos and the whole text stays.
    s = s.substr(0, s.find_first_of(".@"));
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    std::replace(s.begin(), s.end(), '-', '_');
    if (s == "zh") return SystemLanguage::Chinese;
    if (s.rfind("zh_", 0) == 0) {
        // Script or region can mark Traditional: zh-Hant-SG matches by hant, zh-HK by region.
        // Other zh_ locales count as Simplified.
        if (s.find("hant") != std::string::npos || s == "zh_tw" || s == "zh_hk" || s == "zh_mo")
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::ChineseSimplified;
    }
    // The underscore keeps out longer language codes that merely start with en.
    if (s == "en" || s.rfind("en_", 0) == 0) return SystemLanguage::English;
    return SystemLanguage::Other;
}

namespace {

SystemLanguage DeviceLanguage() {
    // Follows the POSIX order of precedence. The first non-empty variable decides, even if its
    // language is not recognised.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return SystemLanguageFromLocale(v);
    }
    return SystemLanguage::Other;
}

std::string MemberText(const nlohmann::json& obj, const char* name) {
    auto it = obj.find(name);
    // A missing or non-string member gives an empty text; get would throw on another type.
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void QNLocalize::Awake() {
    TAMBLE_PATCH(void, "Tamble.QNLocalize.Awake", this);
    SingletonMono::Awake();
    InitLanguage(DeviceLanguage());
}

const QNLocalize& QNLocalizeEx::Service() {
    TAMBLE_PATCH(const QNLocalize&, "Tamble.QNLocalizeEx.Service");
    if (const QNLocalize* loc = QNLocalize::Instance()) return *loc;
    // Stands in while there is no instance. In Simplified Chinese texts come back as they are, and
    // a later call switches to the real instance once it exists.
    static const QNLocalize fallback(SystemLanguage::ChineseSimplified);
    return fallback;
}

QNLocalize::QNLocalize(SystemLanguage systemLanguage, LocalizeWordTableManager* words) : m_Words(words) {
    TAMBLE_PATCH_CTOR("Tamble.QNLocalize.QNLocalize", this, systemLanguage, words);
    InitLanguage(systemLanguage);
}

QNLocalize::Language QNLocalize::SystemLanguage2QNLocalize(SystemLanguage language) {
    TAMBLE_PATCH(QNLocalize::Language, "Tamble.QNLocalize.SystemLanguage2QNLocalize", language);
    switch (language) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
            return zh_CN;
        case SystemLanguage::ChineseTraditional:
            return zh_TW;
        // Languages that are not Chinese, Other included, are shown in English.
        default:
            return en;
    }
}

// These names are also the sprite suffixes used by Localize, so they have to match the texture
// names.
const char* QNLocalize::LanguageName(Language language) {
    TAMBLE_PATCH(const char*, "Tamble.QNLocalize.LanguageName", language);
    switch (language) {
        case zh_TW:
            return "zh_TW";
        case en:
            return "en";
        default:
            return "zh_CN";
    }
}

void QNLocalize::InitLanguage(SystemLanguage systemLanguage) {
    TAMBLE_PATCH(void, "Tamble.QNLocalize.InitLanguage", this, systemLanguage);
    m_Language = SystemLanguage2QNLocalize(systemLanguage);
    // Derived from m_Language, so a change of language has to come through here to keep the two in
    // step.
    m_LanguageStr = LanguageName(m_Language);
    LoadInPackWords();
}

void QNLocalize::LoadInPackWords() {
    TAMBLE_PATCH(void, "Tamble.QNLocalize.LoadInPackWords", this);
    // Cleared before anything can fail, so that a missing loader or text leaves no words from an
    // earlier load.
    m_DicInPackWords.clear();
    auto& load = TblPlatform::Get().loadPackagedText;
    if (!load) return;
    auto text = load("Localize/InPackLocalizeWords");
    if (!text) return;
    LoadInPackWordsFromText(*text);
}

void QNLocalize::LoadInPackWordsFromText(const std::string& text) {
    TAMBLE_PATCH(void, "Tamble.QNLocalize.LoadInPackWordsFromText", this, text);
    m_DicInPackWords.clear();
    const auto doc = engine::ParseJsonBounded(text);
    if (doc.is_discarded() || !doc.is_object()) {
        TblLogError("Localize/InPackLocalizeWords is not a JSON object; no in-package words");
        return;
    }
    auto words = doc.find("words");
    if (words == doc.end() || !words->is_array()) return;
    for (const auto& w : *words) {
        // The contains test must precede the access, as operator[] on a const object requires the
        // key to exist.
        if (!w.is_object() || !w.contains("key") || !w["key"].is_string()) {
            TblLogWarning("Localize/InPackLocalizeWords: a word without a key is skipped");
            continue;
        }
        InPackLocalizeWord word{MemberText(w, "key"), MemberText(w, "zh_TW"), MemberText(w, "en")};
        // The map takes its copy of word.key before the assignment moves word away. A repeated key
        // overwrites the earlier word, unlike in AddWord.
        m_DicInPackWords[word.key] = std::move(word);
    }
}

LocalizeWordTableManager& QNLocalize::Words() const {
    TAMBLE_PATCH(LocalizeWordTableManager&, "Tamble.QNLocalize.Words", this);
    return m_Words ? *m_Words : LocalizeWordTableManager::Instance();
}

std::string QNLocalize::GetTranslateValByCurLang(const std::string& zhTW, const std::string& enText) const {
    TAMBLE_PATCH(std::string, "Tamble.QNLocalize.GetTranslateValByCurLang", this, zhTW, enText);
    switch (m_Language) {
        case zh_TW:
            return zhTW;
        case en:
            return enText;
        // For zh_CN the key is already the text, so there is no translation to return.
        default:
            return {};
    }
}

// Returns the key itself when neither source has a translation, so missing words show up as source
// text. Null gives an empty string.
std::string QNLocalize::Localize(const std::string* key) const {
    TAMBLE_PATCH(std::string, "Tamble.QNLocalize.Localize", this, key);
    if (m_Language == zh_CN) return key ? *key : std::string();
    if (!key || key->empty()) return {};
    if (const Table::LOCALIZE_WORD* row = Words().TryGetValue(*key, false)) {
        std::string text = GetTranslateValByCurLang(*row);
        // An empty cell in the table counts as untranslated and lets the in-package words have a
        // try.
        if (!text.empty()) return text;
    }
    auto it = m_DicInPackWords.find(*key);
    if (it != m_DicInPackWords.end()) {
        std::string text = GetTranslateValByCurLang(it->second);
        return text.empty() ? *key : text;
    }
    return *key;
}

void QNLocalize::Localize(ILocalizeImage* image) const {
    TAMBLE_PATCH(void, "Tamble.QNLocalize.Localize", this, image);
    if (m_Language == zh_CN || !image || !image->HasSprite()) return;
    const std::string name = image->SpriteName();
    // A name that already ends in the current language needs no swap.
    if (name.size() >= m_LanguageStr.size() &&
        name.compare(name.size() - m_LanguageStr.size(), m_LanguageStr.size(), m_LanguageStr) == 0)
        return;
    const size_t caret = name.find('^');
    // Exactly one caret is required. In English, title^zh_CN leads to Localize/Textures/title^en.
    if (caret == std::string::npos || name.find('^', caret + 1) != std::string::npos) return;
    image->TrySetPackagedSprite("Localize/Textures/" + name.substr(0, caret) + "^" + m_LanguageStr);
}

void QNLocalize::LocalizeStaticText(ILocalizeStaticTextRoot* node) const {
    TAMBLE_PATCH(void, "Tamble.QNLocalize.LocalizeStaticText", this, node);
    if (m_Language != zh_CN && node) node->LocalizeStaticTexts(true);
}

std::string FormatComposite(const std::string& format, const std::vector<std::string>& args) {
    return engine::Format(format, std::vector<engine::FormatArg>(args.begin(), args.end()));
}

std::string QNLocalizeEx::Localize(const QNLocalize& loc, const std::string* origin) {
    TAMBLE_PATCH(std::string, "Tamble.QNLocalizeEx.Localize", loc, origin);
    if (!origin || origin->empty()) return {};
    return loc.Localize(origin);
}

void QNLocalizeEx::Localize(const QNLocalize& loc, ILocalizeText* element, const std::string& origin) {
    TAMBLE_PATCH(void, "Tamble.QNLocalizeEx.Localize", loc, element, origin);
    if (!element) return;
    // An empty origin clears the text, whereas the format versions below leave the element
    // untouched.
    element->SetText(Localize(loc, &origin));
    AdjustSize(loc, element);
}

std::string QNLocalizeEx::LocalizeFormatArgs(const QNLocalize& loc, const std::string& format,
                                             const std::vector<std::string>& args) {
    TAMBLE_PATCH(std::string, "Tamble.QNLocalizeEx.LocalizeFormatArgs", loc, format, args);
    if (format.empty()) return {};
    // The format is translated before the arguments go in, because the table knows it with its
    // placeholders. The arguments are inserted as they are.
    return FormatComposite(loc.Localize(&format), args);
}

void QNLocalizeEx::LocalizeFormatArgs(const QNLocalize& loc, ILocalizeText* element,
                                      const std::string& format, const std::vector<std::string>& args) {
    TAMBLE_PATCH(void, "Tamble.QNLocalizeEx.LocalizeFormatArgs", loc, element, format, args);
    if (!element || format.empty()) return;
    element->SetText(LocalizeFormatArgs(loc, format, args));
    AdjustSize(loc, element);
}

std::string QNLocalizeEx::LocalizeFormatTyped(const QNLocalize& loc, const std::string& format,
                                              const std::vector<engine::FormatArg>& args) {
    TAMBLE_PATCH(std::string, "Tamble.QNLocalizeEx.LocalizeFormatTyped", loc, format, args);
    if (format.empty()) return {};
    // Same order as LocalizeFormatArgs, but the arguments reach the formatter with their types.
    return engine::Format(loc.Localize(&format), args);
}

void QNLocalizeEx::LocalizeFormatTyped(const QNLocalize& loc, ILocalizeText* element, const std::string& format,
                                       const std::vector<engine::FormatArg>& args) {
    TAMBLE_PATCH(void, "Tamble.QNLocalizeEx.LocalizeFormatTyped", loc, element, format, args);
    if (!element || format.empty()) return;
    element->SetText(LocalizeFormatTyped(loc, format, args));
    AdjustSize(loc, element);
}

void QNLocalizeEx::AdjustSize(const QNLocalize& loc, ILocalizeText* element, bool skip, int size) {
    TAMBLE_PATCH(void, "Tamble.QNLocalizeEx.AdjustSize", loc, element, skip, size);
    if (loc.m_Language != QNLocalize::en || !element) return;
    if (element->IsSizeMarked()) return;
    // Marked before the skip test, so a skipped element keeps its size in later calls too. The
    // mark also stops repeated text changes from shrinking the font again and again.
    element->MarkSize();
    if (skip) return;
    // Float product truncated toward zero: 30 becomes 21, 25 becomes 17.
    element->SetFontSize(size != 0 ? size
                                   : static_cast<int>(static_cast<float>(element->FontSize()) * EN_RATE));
}

}  // namespace Tamble
