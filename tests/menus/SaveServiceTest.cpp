// The save service's wire pieces: the upload record's JSON, query values in addresses and the checks a
// downloaded copy must pass before it may replace the save file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/save/SaveCodec.h"
#include "menus/SaveService.h"
#include "ui/ClientUtil.h"

using namespace Tamble;

namespace {

// Encodes a fresh game with 1234 gold into the bytes of a save file. A failed encode comes back as
// an empty string, so callers must check for that before they build cases on it.
std::string ValidSaveBytes() {
    auto game = std::make_shared<Game>();
    game->set_gold(1234);
    std::optional<std::string> bytes = save::EncodeGame(*game);
    return bytes.value_or("");
}

std::string Hex(const std::string& bytes) {
    return ClientUtil::SaveBytes2String(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Moves A to F down to a to f and leaves digits alone. The lower-case case needs a save with at
// least one hex letter, or its text would equal the accepted one.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

TEST(SaveServiceTest, TheUploadRecordIsCompactJsonInMsgTagDeviceOrder) {
    SaveUploadInfo info;
    info.msg = "0AFF";
    info.tag = ClientUtil::Base64Encode("Player");
    // The tag is Base64 of the plain name, and a device that was not set is written as the text
    // NULL, not left out.
    EXPECT_EQ(info.ToJson(), R"({"msg":"0AFF","tag":"UGxheWVy","device":"NULL"})");
    info.device = "a\"b";
    EXPECT_EQ(info.ToJson(), R"({"msg":"0AFF","tag":"UGxheWVy","device":"a\"b"})");
}

TEST(SaveServiceTest, QueryValuesArePercentEncoded) {
    struct Case {
        std::string value, encoded;
    };
    // In these cases letters, digits and - . _ ~ pass through, while other bytes turn into % and
    // two upper-case hex digits. Text beyond ASCII is encoded per UTF-8 byte, so two Chinese
    // characters give six escapes.
    for (const Case& c : std::vector<Case>{{"abc-_.~09", "abc-_.~09"},
                                           {"dev 1", "dev%201"},
                                           {"a&id=7", "a%26id%3D7"},
                                           {"x/../y?z#", "x%2F..%2Fy%3Fz%23"},
                                           {"设备", "%E8%AE%BE%E5%A4%87"},
                                           {"", ""}})
        EXPECT_EQ(SaveService::EscapeQuery(c.value), c.encoded) << c.value;
}

TEST(SaveServiceTest, OnlyStrictUpperHexOfAWholeSaveFileIsAccepted) {
    const std::string bytes = ValidSaveBytes();
    ASSERT_FALSE(bytes.empty());
    const std::string hex = Hex(bytes);
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Cutting one digit breaks the pairing; cutting two leaves valid hex, so that case must fail
    // on the save's content. The size case holds 2 * kMaxSaveBytes + 2 digits, one byte over the
    // cap.
    const std::vector<Case> cases = {
        {"the file as sent", hex, true},
        {"white space around it", "  \n" + hex + "\r\n", true},
        {"lower-case hex", Lower(hex), false},
        {"cut short by one byte", hex.substr(0, hex.size() - 2), false},
        {"odd length", hex.substr(0, hex.size() - 1), false},
        {"letters past F", std::string(hex.size(), 'Z'), false},
        {"an error page", "<html>404</html>", false},
        {"empty", "", false},
        {"blank", " \t ", false},
        {"hex of something else", Hex("not a save file at all"), false},
        {"over the size cap", std::string(2 * SaveService::kMaxSaveBytes + 2, '0'), false},
    };
    for (const Case& c : cases) {
        std::string why;
        std::optional<std::string> got = SaveService::CheckDownloadedSave(c.text, why);
        EXPECT_EQ(got.has_value(), c.accepted) << c.name << ": " << why;
        if (got) {
            // An accepted text must decode to the very bytes that were encoded, so white space
            // around it may not leak into the result.
            EXPECT_EQ(*got, bytes) << c.name;
        } else {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

TEST(SaveServiceTest, WithoutAnAddressNothingIsSent) {
    // No boot object: the service has no address, so every request is refused at once.
    EXPECT_EQ(SaveService::BaseUrl(), "");
    EXPECT_EQ(SaveService::UploadUrl(), "");
    // The callbacks fail the test if they run, so the return value alone must tell of the refusal.
    EXPECT_FALSE(SaveService::Upload(SaveUploadInfo{}, [](const std::string&) { FAIL(); }));
    EXPECT_FALSE(
        SaveService::DownloadByDevice("d", [](int64_t, const std::string&, const std::string&) { FAIL(); }));
    EXPECT_FALSE(
        SaveService::DownloadById("7", [](int64_t, const std::string&, const std::string&) { FAIL(); }));
}
