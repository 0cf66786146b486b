#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/TextFormat.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/SingletonMono.h"
#include "table.pb.h"

namespace Tamble {

class LocalizeWordTableManager;

// A text element of the UI toolkit as localisation sees it. The English size
// rule is kept on the element itself, so it applies once per element.
class ILocalizeText {
public:
    virtual ~ILocalizeText() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual int FontSize() const = 0;
    virtual void SetFontSize(int size) = 0;
    virtual bool IsSizeMarked() const = 0;
    virtual void MarkSize() = 0;
};

// An image of the UI toolkit as localisation sees it.
class ILocalizeImage {
public:
    virtual ~ILocalizeImage() = default;
    virtual bool HasSprite() const = 0;
    virtual std::string SpriteName() const = 0;
    // Loads the packaged sprite at path; false (sprite unchanged) when it does not exist.
    virtual bool TrySetPackagedSprite(const std::string& path) = 0;
};

// A node whose static-text components localise themselves (each once in its life).
class ILocalizeStaticTextRoot {
public:
    virtual ~ILocalizeStaticTextRoot() = default;
    virtual void LocalizeStaticTexts(bool includeInactive) = 0;
};

struct InPackLocalizeWord {
    std::string key;
    std::string zh_TW;
    std::string en;
};

struct InPackLocalizeWordGroup {
    std::vector<InPackLocalizeWord> words;
};

struct LocalizeWord {
    std::string key;
    std::string tip;
};

struct LocalizeWordGroup {
    std::vector<LocalizeWord> words;
    void AddWord(const std::string& key, const std::string& tip = "");
};

enum class SystemLanguage { Chinese, ChineseSimplified, ChineseTraditional, English, Other };

// Device locale text ("zh_CN.UTF-8", "zh-Hant-TW", "en_US") to a system language.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

// The localisation component: one per process, found or made on first use; its
// language is the device's, fixed when it is created.
class QNLocalize : public framework::SingletonMono<QNLocalize> {
public:
    enum Language { zh_CN = 0, zh_TW = 1, en = 2 };

    QNLocalize() = default;
    // An instance for a given device language, outside any scene.
    explicit QNLocalize(SystemLanguage systemLanguage, LocalizeWordTableManager* words = nullptr);

    void Awake() override;

    static Language SystemLanguage2QNLocalize(SystemLanguage language);
    static const char* LanguageName(Language language);

    void InitLanguage(SystemLanguage systemLanguage);
    void LoadInPackWords();
    // Fills the in-package words from the text of the word file.
    void LoadInPackWordsFromText(const std::string& text);

    std::string Localize(const std::string* key) const;
    std::string Localize(const std::string& key) const {
        TAMBLE_PATCH(std::string, "Tamble.QNLocalize.Localize", this, key);
        return Localize(&key);
    }
    void Localize(ILocalizeImage* image) const;
    std::string GetTranslateValByCurLang(const std::string& zh_TW, const std::string& enText) const;
    std::string GetTranslateValByCurLang(const Table::LOCALIZE_WORD& row) const {
        TAMBLE_PATCH(std::string, "Tamble.QNLocalize.GetTranslateValByCurLang", this, row);
        return GetTranslateValByCurLang(row.zh_tw(), row.en());
    }
    std::string GetTranslateValByCurLang(const InPackLocalizeWord& word) const {
        TAMBLE_PATCH(std::string, "Tamble.QNLocalize.GetTranslateValByCurLang", this, word);
        return GetTranslateValByCurLang(word.zh_TW, word.en);
    }
    void LocalizeStaticText(ILocalizeStaticTextRoot* node) const;

    Language m_Language = zh_CN;
    std::string m_LanguageStr;
    std::map<std::string, InPackLocalizeWord> m_DicInPackWords;

private:
    LocalizeWordTableManager& Words() const;

    LocalizeWordTableManager* m_Words = nullptr;
};

// Composite formatting of "{0}", "{1}", ... ("{{" and "}}" are literal braces); texts ignore format
// specifiers, typed arguments go through engine::Format.
std::string FormatComposite(const std::string& format, const std::vector<std::string>& args);

// The static helpers every window calls; they use the process instance.
class QNLocalizeEx {
public:
    static constexpr float EN_RATE = 0.7f;

    static std::string Localize(const std::string* origin) {
        TAMBLE_PATCH(std::string, "Tamble.QNLocalizeEx.Localize", origin);
        return Localize(Service(), origin);
    }
    static std::string Localize(const std::string& origin) {
        TAMBLE_PATCH(std::string, "Tamble.QNLocalizeEx.Localize", origin);
        return Localize(Service(), &origin);
    }
    static void Localize(ILocalizeText* element, const std::string& origin) {
        TAMBLE_PATCH(void, "Tamble.QNLocalizeEx.Localize", element, origin);
        Localize(Service(), element, origin);
    }
    static void Localize(ILocalizeImage* image) {
        TAMBLE_PATCH(void, "Tamble.QNLocalizeEx.Localize", image);
        if (image) Service().Localize(image);
    }
    template <class... Args>
    static std::string LocalizeFormat(const std::string& format, const Args&... args) {
        return LocalizeFormatTyped(Service(), format, {engine::FormatArg(args)...});
    }
    template <class... Args>
    static void LocalizeFormat(ILocalizeText* element, const std::string& format, const Args&... args) {
        LocalizeFormatTyped(Service(), element, format, {engine::FormatArg(args)...});
    }
    static void AdjustSize(ILocalizeText* element, bool skip = false, int size = 0) {
        TAMBLE_PATCH(void, "Tamble.QNLocalizeEx.AdjustSize", element, skip, size);
        AdjustSize(Service(), element, skip, size);
    }

    // The same operations on a given instance.
    static std::string Localize(const QNLocalize& loc, const std::string* origin);
    static void Localize(const QNLocalize& loc, ILocalizeText* element, const std::string& origin);
    static std::string LocalizeFormatArgs(const QNLocalize& loc, const std::string& format,
                                          const std::vector<std::string>& args);
    static void LocalizeFormatArgs(const QNLocalize& loc, ILocalizeText* element, const std::string& format,
                                   const std::vector<std::string>& args);
    static void AdjustSize(const QNLocalize& loc, ILocalizeText* element, bool skip = false, int size = 0);
    // With typed arguments, so specifiers such as "{0:F2}" and "{0:D2}" apply.
    static std::string LocalizeFormatTyped(const QNLocalize& loc, const std::string& format,
                                           const std::vector<engine::FormatArg>& args);
    static void LocalizeFormatTyped(const QNLocalize& loc, ILocalizeText* element, const std::string& format,
                                    const std::vector<engine::FormatArg>& args);

private:
    // The process component; a plain source-language instance if the scene refuses one.
    static const QNLocalize& Service();
};

}  // namespace Tamble
