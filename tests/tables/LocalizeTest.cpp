// Text and sprite localisation: lookup order, formatting, the English size rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"

namespace {

using tabletest::AssetBytes;
using tabletest::FakePlatform;
using Tamble::QNLocalize;
using Tamble::QNLocalizeEx;
using Tamble::SystemLanguage;

// Records what the localiser does to a text element in plain fields. The mark is the element's own
// state, so a second call on the same FakeText can see that the size rule has already been
// applied.
struct FakeText : Tamble::ILocalizeText {
    void SetText(const std::string& t) override { text = t; }
    int FontSize() const override { return size; }
    void SetFontSize(int s) override { size = s; }
    bool IsSizeMarked() const override { return marked; }
    void MarkSize() override { marked = true; }
    std::string text;
    int size = 30;
    bool marked = false;
};

// HasSprite must be true before SpriteName is called, because SpriteName dereferences the optional
// unchecked.
struct FakeImage : Tamble::ILocalizeImage {
    bool HasSprite() const override { return sprite.has_value(); }
    std::string SpriteName() const override { return *sprite; }
    bool TrySetPackagedSprite(const std::string& path) override {
        // Recorded before the existence check, so a failed lookup shows up in the list too.
        requested.push_back(path);
        if (!exists) return false;
        // Keeps what follows the last slash, so "Localize/Textures/btn_start^en" becomes
        // "btn_start^en". A path without a slash is kept whole, since npos + 1 is 0.
        sprite = path.substr(path.rfind('/') + 1);
        return true;
    }
    std::optional<std::string> sprite;
    bool exists = true;
    std::vector<std::string> requested;
};

// One LOCALIZE_WORD table and one in-package word list shared by the cases.
class LocalizeFixture : public ::testing::Test {
protected:
    // Fills the table and the packaged file before a test calls Make, because the localiser takes
    // in the packaged words when it is built. The packaged 开始 differs on purpose from the table's
    // ("Go" against "Start"), so a result tells which source answered.
    void SetUp() override {
        Table::LOCALIZE_WORD_ARRAY a;
        // A null translation leaves the field unset, while "" sets it to an empty text; the lookup
        // has to treat both as missing.
        auto add = [&](const char* key, const char* tw, const char* en) {
            auto* r = a.add_rows();
            r->set_key(key);
            if (tw) r->set_zh_tw(tw);
            if (en) r->set_en(en);
        };
        add("开始", "開始", "Start");
        add("宝箱", "", nullptr);  // empty and absent translations
        add("金币{0}", "金幣{0}", "Coins {0}");
        const std::string bytes = AssetBytes(a);
        words.OnResLoaded(&bytes);
        platform.packaged["Localize/InPackLocalizeWords"] = R"({"words":[
            {"key":"宝箱","zh_TW":"寶箱","en":"Chest"},
            {"key":"更新","zh_TW":"更新中"},
            {"key":"开始","zh_TW":"開始!","en":"Go"},
            {"zh_TW":"無鍵"},
            {"key":"更新","zh_TW":"更新","en":"Update"}]})";
    }
    QNLocalize Make(SystemLanguage lang) { return QNLocalize(lang, &words); }

    // Member order matters: the manager takes the loader's address, so the loader is declared
    // before it and, destruction running in reverse, outlives it.
    FakePlatform platform;
    Tamble::TblLoader loader;
    Tamble::LocalizeWordTableManager words{&loader};
};

TEST_F(LocalizeFixture, LookupOrderPerLanguage) {
    struct Case {
        SystemLanguage lang;
        const char* key;
        const char* expected;
    };
    // For example, 宝箱 has a table row, but its traditional text is empty and its English one
    // unset, so the answers 寶箱 and Chest can come only from the packaged list.
    const Case cases[] = {
        {SystemLanguage::ChineseSimplified, "开始", "开始"},  // source language: never translated
        {SystemLanguage::Chinese, "宝箱", "宝箱"},
        {SystemLanguage::ChineseTraditional, "开始", "開始"},  // table first
        {SystemLanguage::English, "开始", "Start"},
        {SystemLanguage::ChineseTraditional, "宝箱", "寶箱"},  // empty table text: in-package word
        {SystemLanguage::English, "宝箱", "Chest"},            // absent table text: in-package word
        {SystemLanguage::ChineseTraditional, "更新",
         "更新"},  // the later in-package word replaced the earlier
        {SystemLanguage::English, "更新", "Update"},
        {SystemLanguage::English, "无此词", "无此词"},  // found nowhere: the key
        {SystemLanguage::Other, "开始", "Start"},       // any other device language is English
        {SystemLanguage::English, "", ""},
    };
    for (const auto& c : cases) {
        QNLocalize loc = Make(c.lang);
        const std::string key = c.key;
        EXPECT_EQ(QNLocalizeEx::Localize(loc, &key), c.expected) << c.key << " / " << loc.m_LanguageStr;
    }
    EXPECT_TRUE(platform.errors.empty());
    EXPECT_FALSE(platform.warnings.empty());  // the word without a key
}

TEST_F(LocalizeFixture, NullAndEmptyOriginsGiveEmptyText) {
    for (auto lang : {SystemLanguage::ChineseSimplified, SystemLanguage::English}) {
        QNLocalize loc = Make(lang);
        EXPECT_EQ(QNLocalizeEx::Localize(loc, nullptr), "");
        // The cast picks the string overload; a bare nullptr would fit the image overload just as
        // well and not compile.
        EXPECT_EQ(loc.Localize(static_cast<const std::string*>(nullptr)), "");
        EXPECT_EQ(QNLocalizeEx::LocalizeFormatArgs(loc, "", {"1"}), "");
    }
}

TEST_F(LocalizeFixture, FormatUsesTheTranslatedFormatOrTheSource) {
    QNLocalize en = Make(SystemLanguage::English);
    EXPECT_EQ(QNLocalizeEx::LocalizeFormatArgs(en, "金币{0}", {"5"}), "Coins 5");
    // This format has no row, so the source text itself is filled in. Arguments go by index and
    // may repeat: {0} gives 2 in both places and {1} gives x.
    EXPECT_EQ(QNLocalizeEx::LocalizeFormatArgs(en, "第{0}章 {1}/{0}", {"2", "x"}), "第2章 x/2");
    // Doubled braces become single ones around the filled {0}, giving "{a}". {1} has no argument
    // and {x} is no index, so both stay as written. The N2 in the last placeholder has no effect
    // on a text argument.
    EXPECT_EQ(Tamble::FormatComposite("{{{0}}} {1} {x} {0:N2}", {"a"}), "{a} {1} {x} a");

    FakeText text;
    QNLocalizeEx::LocalizeFormatArgs(en, &text, "金币{0}", {"7"});
    EXPECT_EQ(text.text, "Coins 7");
    // Filling a text element also applies the English size rule: the default 30 becomes 21.
    EXPECT_EQ(text.size, 21);
    QNLocalizeEx::LocalizeFormatArgs(en, nullptr, "金币{0}", {"7"});  // missing element: nothing
}

TEST_F(LocalizeFixture, EnglishSizeShrinksOncePerElement) {
    struct Case {
        SystemLanguage lang;
        int start;
        bool firstSkip;
        int size;
        int afterFirst;
        int afterSecond;
    };
    // A size of 0 means none is given, and English then takes seven tenths of the current size,
    // rounded down: 30 gives 21, and 25 gives 17.5, so 17. A given size such as 40 is used as it
    // stands.
    const Case cases[] = {
        {SystemLanguage::English, 30, false, 0, 21, 21},
        {SystemLanguage::English, 25, false, 0, 17, 17},
        {SystemLanguage::English, 30, false, 40, 40, 40},
        {SystemLanguage::English, 30, true, 0, 30, 30},  // skipped first: marked, never shrinks
        {SystemLanguage::ChineseTraditional, 30, false, 0, 30, 30},
        {SystemLanguage::ChineseSimplified, 30, false, 0, 30, 30},
    };
    for (const auto& c : cases) {
        QNLocalize loc = Make(c.lang);
        FakeText text;
        text.size = c.start;
        QNLocalizeEx::AdjustSize(loc, &text, c.firstSkip, c.size);
        EXPECT_EQ(text.size, c.afterFirst) << c.start << " skip " << c.firstSkip;
        // Runs with the default arguments on the element the first call handled. In English a
        // missing mark would show here, as 21 would shrink again to 14.
        QNLocalizeEx::AdjustSize(loc, &text);
        EXPECT_EQ(text.size, c.afterSecond) << c.start << " skip " << c.firstSkip;
    }
    // Localising a text element again never shrinks it twice.
    QNLocalize en = Make(SystemLanguage::English);
    FakeText title;
    for (int i = 0; i < 3; ++i) QNLocalizeEx::Localize(en, &title, "开始");
    EXPECT_EQ(title.text, "Start");
    EXPECT_EQ(title.size, 21);
}

TEST_F(LocalizeFixture, SpritesSwapByNamingRule) {
    struct Case {
        SystemLanguage lang;
        std::optional<std::string> sprite;
        bool exists;
        std::vector<std::string> requested;
        std::optional<std::string> after;
    };
    // A name is swapped when it is one base, one ^ and the source language's code; the code is
    // then replaced by the current one. No suffix, a second ^ or a name already in the target
    // language leads to no request, and neither does running in the source language. When the
    // packaged sprite doesn't exist, the old one stays.
    const Case cases[] = {
        {SystemLanguage::English,
         "btn_start^zh_CN",
         true,
         {"Localize/Textures/btn_start^en"},
         "btn_start^en"},
        {SystemLanguage::ChineseTraditional,
         "btn_start^zh_CN",
         false,
         {"Localize/Textures/btn_start^zh_TW"},
         "btn_start^zh_CN"},
        {SystemLanguage::English, "btn_start^en", true, {}, "btn_start^en"},
        {SystemLanguage::English, "btn_start", true, {}, "btn_start"},
        {SystemLanguage::English, "a^b^zh_CN", true, {}, "a^b^zh_CN"},
        {SystemLanguage::ChineseSimplified, "btn_start^en", true, {}, "btn_start^en"},
        {SystemLanguage::English, std::nullopt, true, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        QNLocalize loc = Make(c.lang);
        FakeImage image;
        image.sprite = c.sprite;
        image.exists = c.exists;
        loc.Localize(&image);
        // Comparing the whole list also fixes the number of attempts: a failed lookup is not
        // followed by another path.
        EXPECT_EQ(image.requested, c.requested) << c.sprite.value_or("(none)");
        EXPECT_EQ(image.sprite, c.after) << c.sprite.value_or("(none)");
    }
}

TEST_F(LocalizeFixture, DamagedOrMissingWordFilesGiveNoWords) {
    struct Case {
        std::optional<std::string> file;
        size_t words;
    };
    // Input that can't be read as a word array counts as an empty list. In the last row the number
    // in "en" doesn't drop its entry, so both words are counted. Keep that row last: the checks
    // after the loop read the file it leaves behind.
    const Case cases[] = {
        {std::nullopt, 0},
        {"not json", 0},
        {R"({"other":[]})", 0},
        {R"({"words":{"key":"x"}})", 0},
        {R"({"words":[{"key":"a","en":5},{"key":"b","en":"B"}]})", 2},
    };
    for (const auto& c : cases) {
        if (c.file)
            platform.packaged["Localize/InPackLocalizeWords"] = *c.file;
        else
            platform.packaged.erase("Localize/InPackLocalizeWords");
        // Built anew for each case, because the packaged file is read during construction.
        QNLocalize loc = Make(SystemLanguage::English);
        EXPECT_EQ(loc.m_DicInPackWords.size(), c.words) << c.file.value_or("(missing)");
    }
    QNLocalize loc = Make(SystemLanguage::English);
    EXPECT_EQ(loc.Localize(std::string("a")), "a");  // a non-text member reads as no text
    EXPECT_EQ(loc.Localize(std::string("b")), "B");
}

// Goes through both steps, locale text to system language to game language. Script tags and
// regions both decide: Hant, TW and HK give traditional, while plain zh gives simplified. Locales
// that aren't Chinese, "C" and the empty one included, end as English.
TEST(LocalizeLanguage, DeviceLocalesMapToThreeLanguages) {
    struct Case {
        const char* locale;
        QNLocalize::Language lang;
    };
    for (const Case& c : {Case{"zh", QNLocalize::zh_CN}, Case{"zh_CN.UTF-8", QNLocalize::zh_CN},
                          Case{"zh-Hans-SG", QNLocalize::zh_CN}, Case{"zh_TW.UTF-8", QNLocalize::zh_TW},
                          Case{"zh-Hant", QNLocalize::zh_TW}, Case{"zh_HK", QNLocalize::zh_TW},
                          Case{"en_US.UTF-8", QNLocalize::en}, Case{"fr_FR", QNLocalize::en},
                          Case{"C", QNLocalize::en}, Case{"", QNLocalize::en}})
        EXPECT_EQ(QNLocalize::SystemLanguage2QNLocalize(Tamble::SystemLanguageFromLocale(c.locale)), c.lang)
            << c.locale;
}

TEST(LocalizeWordList, AddWordKeepsOneEntryPerExactKey) {
    Tamble::LocalizeWordGroup group;
    group.AddWord("开始");
    group.AddWord("开始", "again");
    group.AddWord("Start");
    group.AddWord("start", "tip");
    // Four calls leave three entries in the order added. The repeated 开始 keeps its first, empty
    // tip and ignores "again", while Start and start differ in case and both stay.
    ASSERT_EQ(group.words.size(), 3u);
    EXPECT_EQ(group.words[0].tip, "");
    EXPECT_EQ(group.words[2].tip, "tip");
}

}  // namespace

namespace {

// The process component takes the device language when the engine creates it.
TEST(LocalizeComponent, CreatedOnFirstUseWithTheDeviceLanguage) {
    // Drops a component that an earlier test may have created; Instance would otherwise return it
    // with the language and words it was built with.
    engine::Engine::Instance().Reset();
    tabletest::FakePlatform platform;
    platform.packaged["Localize/InPackLocalizeWords"] =
        R"({"words":[{"key":"仅包内词","zh_TW":"僅包內詞","en":"Packaged only"}]})";
    ::setenv("LC_ALL", "en_GB.UTF-8", 1);
    // The locale variable and the packaged file must be set before this call, which creates the
    // component. The variable can go right afterwards, as the language is already stored.
    QNLocalize* loc = QNLocalize::Instance();
    ::unsetenv("LC_ALL");
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc, QNLocalize::Instance());
    EXPECT_EQ(loc->m_Language, QNLocalize::en);
    EXPECT_EQ(loc->m_LanguageStr, "en");
    EXPECT_EQ(loc->gameObject()->name, "QNLocalize");
    // Before (or without) a LOCALIZE_WORD row the in-package word answers.
    EXPECT_EQ(QNLocalizeEx::Localize(std::string("仅包内词")), "Packaged only");
    // The calls without a localiser argument use the process component. No word matches this
    // format, so the source text is filled and the integer 3 is turned into text.
    EXPECT_EQ(QNLocalizeEx::LocalizeFormat("第{0}章", 3), "第3章");
    // Removes the component while the fake platform still exists, so later tests don't inherit its
    // English setting.
    engine::Engine::Instance().Reset();
}

}  // namespace
