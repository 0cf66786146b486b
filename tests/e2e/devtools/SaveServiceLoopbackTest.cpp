// The settings window against a save service on 127.0.0.1: the upload posts the save file as compact
// JSON, a download replaces the file only with a whole save file (keeping the old one as a backup), and
// every refusal leaves the file, the counts and the service alone.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/Game.h"
#include "app/GameApp.h"
#include "app/save/SaveCodec.h"
#include "app/services/SDKMgr.h"
#include "engine/core/Prefs.h"
#include "menus/MenuUtil.h"
#include "menus/SaveService.h"
#include "menus/UISetting.h"
#include "tables/QNLocalize.h"
#include "tests/e2e/devtools/DevToolsFixture.h"
#include "tests/support/LogRule.h"
#include "ui/ClientUtil.h"
#include "ui/ConfirmTip.h"
#include "ui/StartWindow.h"
#include "ui/UIMask.h"

namespace {

using namespace Tamble;
using devtools::DevToolsTest;
namespace fs = std::filesystem;

// A save service on the loopback address: records what arrives and answers downloads as told.
class LoopbackService {
public:
    // The port is bound before the thread starts, so Host() already holds the real port when the
    // constructor returns and a test may connect at once.
    LoopbackService() {
        server_.Post("/TambleTool/Save/save.php",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         std::lock_guard<std::mutex> lock(m_);
                         posts.push_back(req.body);
                         res.set_content("ok", "text/plain");
                     });
        // The delay is slept before the lock is taken, so a slow answer never blocks Answer() or
        // Requests(). Code and body are read only after it. The request is recorded before its
        // answer goes out, so a grown gets list does not yet mean the client has handled the
        // answer.
        server_.Get("/TambleTool/Save/get.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(answerDelayMs.load()));
            std::lock_guard<std::mutex> lock(m_);
            // The raw target keeps its percent-encoding, while get_param_value on the next line
            // returns the decoded text, so a test can check both forms.
            gets.push_back(req.target);
            devices.push_back(req.get_param_value("device"));
            res.status = answerCode;
            res.set_content(answerBody, "text/plain");
        });
        server_.set_keep_alive_max_count(1);  // stop() need not wait out a kept-alive connection
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // stop() makes listen_after_bind return, and only then can join() finish. Destroying a thread
    // that is still joinable would terminate the program.
    ~LoopbackService() {
        server_.stop();
        thread_.join();
    }
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    // The answer stays in force for every later download until the next call. Code and body change
    // under one lock, so no download gets the code of one answer with the body of another.
    void Answer(int code, std::string body) {
        std::lock_guard<std::mutex> lock(m_);
        answerCode = code;
        answerBody = std::move(body);
    }
    size_t Requests() {
        std::lock_guard<std::mutex> lock(m_);
        return posts.size() + gets.size();
    }

    std::mutex m_;
    std::vector<std::string> posts, gets, devices;
    int answerCode = 200;
    std::string answerBody;
    // Atomic because the download handler reads it before it takes m_.
    std::atomic<int> answerDelayMs{0};

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
};

// Expected texts pass through the game's own lookup, so the comparisons hold in whatever language
// the run uses.
std::string Loc(const char* text) {
    return QNLocalizeEx::Localize(std::string(text));
}

// The gold amount tells the saves apart: files made with different amounts are compared byte for
// byte later. A failed encoding gives an empty string.
std::string SaveBytesWithGold(int gold) {
    auto game = std::make_shared<Game>();
    game->set_gold(gold);
    return save::EncodeGame(*game).value_or("");
}

// Each byte becomes two digits, so dropping two characters loses one whole byte and dropping one
// leaves an odd length.
std::string Hex(const std::string& bytes) {
    return ClientUtil::SaveBytes2String(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

class SaveServiceLoopback : public DevToolsTest {
protected:
    // Frames with real time between them, until `done` or about ten seconds.
    static bool WaitReal(const std::function<bool()>& done) {
        // The frame runs before the check, so at least one frame passes even if the condition
        // already holds. 2000 rounds of 5 ms give the ten seconds, and the sleep gives the service
        // thread real time to answer.
        for (int i = 0; i < 2000; ++i) {
            engine::Engine::Instance().RunFrame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The address and device id are set after the boot, once the app exists, and before the window
    // opens. A failed ASSERT leaves only this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void OpenSettings(const std::string& host, const std::string& device) {
        ASSERT_NO_FATAL_FAILURE(BootToTitle(false));
        ASSERT_NE(SDKMgr::App(), nullptr);
        SDKMgr::App()->settings.saveServiceHost = host;
        SDKMgr::Existing()->m_Analytics_DeviceId = device;
        ASSERT_NO_FATAL_FAILURE(Tap(Under(StartWindow::Instance(), "SettingBtn")));
        Frames(10);
        setting = UISetting::Instance();
        ASSERT_TRUE(setting->IsVisible());
    }
    void WriteSave(const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the caller goes on.
        std::ofstream(Game::saveFileFullPath(), std::ios::binary | std::ios::trunc) << bytes;
    }
    // The toast is cleared first, so one read afterwards belongs to this download. The helper
    // returns right after the tap on OK; waiting for the answer is left to the caller.
    void ConfirmDownload() {
        ClearToast();
        ASSERT_NO_FATAL_FAILURE(Tap(Under(setting, "Download")));
        Frames(10);
        ConfirmTip* confirm = ConfirmTip::Instance();
        ASSERT_TRUE(confirm->IsVisible());
        EXPECT_EQ(confirm->Desc->text(), Loc("若服务端有存档，将覆盖本地存档，是否继续？"));
        ASSERT_NO_FATAL_FAILURE(Tap(Under(confirm, "OK")));
    }
    UISetting* setting = nullptr;
};

TEST_F(SaveServiceLoopback, UploadPostsTheFileAsUpperHexAndOnlyAWholeSaveReplacesItOnDownload) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn,
                                           "Downloaded save refused: not upper-case hex");
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn,
                                           "Downloaded save refused: not a save file (malformed message");
    const testsupport::ExpectLog expected3(engine::LogLevel::Warn, "Downloaded save refused: odd length");
    LoopbackService service;
    ASSERT_GT(service.port(), 0);
    ASSERT_NO_FATAL_FAILURE(OpenSettings(service.Host(), "dev 7&x"));
    const std::string original = SaveBytesWithGold(20);
    WriteSave(original);
    // A new local date grants the day's counts, shown and stored.
    EXPECT_EQ(setting->uploadCnt, UISetting::kDailyCount);
    EXPECT_EQ(engine::Prefs::GetString(UISetting::UISETTING_DATE), MenuUtil::Today());
    EXPECT_EQ(TextOf(Under(setting, "UploadCnt")),
              QNLocalizeEx::LocalizeFormat("今日剩余次数：{0}", UISetting::kDailyCount));

    ASSERT_NO_FATAL_FAILURE(Tap(Under(setting, "Upload")));
    // The flag is up as soon as the tap returns, while the request itself finishes during later
    // frames, which is what the wait below relies on.
    EXPECT_TRUE(setting->uploading);
    ASSERT_TRUE(WaitReal([&] { return !setting->uploading; }));
    ASSERT_EQ(service.posts.size(), 1u);
    // The whole body is compared, so key order and the lack of spaces count too. The device id
    // stands in the JSON as it is, unlike in the download's address, where it is percent-encoded.
    EXPECT_EQ(service.posts[0], R"({"msg":")" + Hex(original) + R"(","tag":"UGxheWVy","device":"dev 7&x"})");
    EXPECT_EQ(Toast(), Loc("上传存档成功"));
    EXPECT_EQ(setting->uploadCnt, UISetting::kDailyCount - 1);
    // The lowered count is already stored while the window is still open.
    EXPECT_EQ(engine::Prefs::GetInt(UISetting::UISETTING_UPLOAD_CNT), UISetting::kDailyCount - 1);

    // Answers that must not touch the file nor the count, then one that replaces it.
    const std::string other = SaveBytesWithGold(999);
    // The same bytes as the good answer, only in the other letter case, so the refusal can come
    // from nothing but the case.
    std::string lower = Hex(other);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string refused = Loc("下载存档失败") + Loc("：") + Loc("存档数据无效");
    struct Case {
        const char* name;
        int code;
        std::string body;
        std::string toast;
        bool replaces;
    };
    // The replacing case stands last, so every earlier one can be compared with the original file
    // and a full count. "cut short" loses two digits and keeps an even length, so it gets past the
    // hex checks and fails as a save. The line breaks around the whole save show that outer white
    // space is tolerated.
    const std::vector<Case> cases = {
        {"lower-case hex", 200, lower, refused, false},
        {"cut short", 200, Hex(other).substr(0, Hex(other).size() - 2), refused, false},
        {"odd length", 200, Hex(other).substr(1), refused, false},
        {"garbage", 200, "<html>Service Unavailable</html>", refused, false},
        {"hex of no save", 200, Hex("just some bytes"), refused, false},
        {"blank", 200, " \r\n ", Loc("没有找到存档"), false},
        // The transport reports a code other than 200 as an error of its own.
        {"not found", 404, Hex(other), Loc("下载存档失败") + Loc("："), false},
        {"a whole save", 200, "\n" + Hex(other) + "\n", Loc("下载存档成功"), true},
    };
    int downloads = UISetting::kDailyCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.Answer(c.code, c.body);
        // The wait needs both a new request and a cleared flag: the flag alone could be down
        // before the request began, and the request alone is recorded before the answer is
        // handled.
        const size_t before = service.gets.size();
        ASSERT_NO_FATAL_FAILURE(ConfirmDownload());
        ASSERT_TRUE(WaitReal([&] { return !setting->downloading && service.gets.size() > before; }));
        // rfind from position 0 is a prefix test. For the 404 the transport's own text follows the
        // colon, so only the beginning is fixed; the 200 answers are compared whole below.
        EXPECT_EQ(Toast().rfind(c.toast, 0), 0u) << Toast();
        if (c.code == 200) {
            EXPECT_EQ(Toast(), c.toast);
        }
        if (c.replaces) --downloads;
        EXPECT_EQ(setting->downloadCnt, downloads);
        EXPECT_EQ(ReadFile(Game::saveFileFullPath()), c.replaces ? other : original);
        EXPECT_EQ(service.devices.back(), "dev 7&x");
        // The space must arrive as %20 and the ampersand as %26. A bare ampersand would end the
        // parameter and the service would read only "dev 7".
        EXPECT_NE(service.gets.back().find("device=dev%207%26x"), std::string::npos) << service.gets.back();
    }
    // The replaced file is kept beside the new one.
    EXPECT_EQ(ReadFile(SaveService::BackupPath()), original);
    EXPECT_EQ(engine::Prefs::GetInt(UISetting::UISETTING_DOWNLOAD_CNT), downloads);
}

TEST_F(SaveServiceLoopback, EveryDownloadKeepsItsOwnBackupAndTheFirstSaveSurvives) {
    LoopbackService service;
    ASSERT_NO_FATAL_FAILURE(OpenSettings(service.Host(), "device-1"));
    const std::string a = SaveBytesWithGold(1), b = SaveBytesWithGold(2), c = SaveBytesWithGold(3);
    WriteSave(a);
    const std::string path = Game::saveFileFullPath();
    // The file goes from a to b to c. The first download puts a under the plain backup name; the
    // second finds that name taken and puts b under ".1".
    for (const std::string& next : {b, c}) {
        service.Answer(200, Hex(next));
        const size_t before = service.gets.size();
        ASSERT_NO_FATAL_FAILURE(ConfirmDownload());
        ASSERT_TRUE(WaitReal([&] { return !setting->downloading && service.gets.size() > before; }));
        ASSERT_EQ(Toast(), Loc("下载存档成功"));
    }
    EXPECT_EQ(ReadFile(path), c);
    EXPECT_EQ(ReadFile(path + ".before-download"), a) << "the save from before the first download";
    EXPECT_EQ(ReadFile(path + ".before-download.1"), b);
    // BackupPath() names the latest backup, not the first one.
    EXPECT_EQ(SaveService::BackupPath(), path + ".before-download.1");
}

TEST_F(SaveServiceLoopback, WhenEveryBackupNameIsTakenTheFirstSaveIsStillKept) {
    LoopbackService service;
    ASSERT_NO_FATAL_FAILURE(OpenSettings(service.Host(), "device-1"));
    const std::string path = Game::saveFileFullPath();
    WriteSave(SaveBytesWithGold(1));
    std::ofstream(path + ".before-download", std::ios::binary) << "first";
    // With the plain name and .1 to .99, all hundred backup names are taken.
    for (int i = 1; i < 100; ++i)
        std::ofstream(path + ".before-download." + std::to_string(i), std::ios::binary) << "copy " << i;
    const std::string current = ReadFile(path);
    std::string why;
    // Called directly, without window or service, since only the choice of backup names matters
    // here. The numbered copies move down by one: "copy 1" is dropped, "copy 2" lands in .1, and
    // the freed .99 takes the current save.
    ASSERT_TRUE(SaveService::ReplaceSaveFile(SaveBytesWithGold(2), why)) << why;
    EXPECT_EQ(ReadFile(path + ".before-download"), "first");
    EXPECT_EQ(ReadFile(path + ".before-download.1"), "copy 2") << "the second oldest went";
    EXPECT_EQ(ReadFile(path + ".before-download.99"), current) << "and the newest is kept";
}

TEST_F(SaveServiceLoopback, AnAnswerAfterTheWaitEndedReplacesNothing) {
    // The line this test provokes on purpose.
    const testsupport::ExpectLog expected(
        engine::LogLevel::Warn, "Downloaded save ignored: the answer came after the wait had ended");
    LoopbackService service;
    ASSERT_NO_FATAL_FAILURE(OpenSettings(service.Host(), "device-1"));
    const std::string original = SaveBytesWithGold(20);
    WriteSave(original);
    service.Answer(200, Hex(SaveBytesWithGold(999)));
    // The wait hides after three seconds of game time; this answer comes much later.
    service.answerDelayMs = 2500;
    ASSERT_NO_FATAL_FAILURE(ConfirmDownload());
    // Each round takes about 5 ms of real time, so the 2500 ms delay leaves some 500 frames for
    // the three seconds of game time to run out first. The next check fails the test if the answer
    // won that race.
    ASSERT_TRUE(WaitReal([&] { return !UIMask::Instance()->IsVisible(); }));
    ASSERT_TRUE(setting->downloading) << "the answer came before the wait ended";
    // Capturing starts only after the wait has ended, so the warning found below must come from
    // the late answer.
    engine::Log::Capture cap;
    ASSERT_TRUE(WaitReal([&] { return !setting->downloading; }));
    EXPECT_EQ(ReadFile(Game::saveFileFullPath()), original);
    // An ignored answer costs none of the day's downloads, and with nothing replaced no backup is
    // made either.
    EXPECT_EQ(setting->downloadCnt, UISetting::kDailyCount);
    EXPECT_FALSE(fs::exists(Game::saveFileFullPath() + ".before-download"));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Warn, "Downloaded save ignored"));
}

TEST_F(SaveServiceLoopback, RefusalsSayWhyAndSendNothing) {
    LoopbackService service;
    ASSERT_NO_FATAL_FAILURE(OpenSettings("", "device-1"));
    // No save file yet.
    ASSERT_NO_FATAL_FAILURE(Tap(Under(setting, "Upload")));
    EXPECT_EQ(Toast(), Loc("本地还没有创建过存档"));
    WriteSave(SaveBytesWithGold(20));
    struct Case {
        const char* name;
        std::string host, device;
        int counts;
        std::string toast;
    };
    const std::vector<Case> cases = {
        {"no service address", "", "device-1", 3, Loc("存档服务暂不可用")},
        {"no device id", service.Host(), "", 3, Loc("获取设备信息失败，无法操作存档")},
        {"the day's count used up", service.Host(), "device-1", 0, Loc("今日次数已用完，明日再试")},
    };
    const std::string before = ReadFile(Game::saveFileFullPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDKMgr::App()->settings.saveServiceHost = c.host;
        SDKMgr::Existing()->m_Analytics_DeviceId = c.device;
        // Both counts are set anew for each case, so no case depends on the one before it.
        setting->uploadCnt = setting->downloadCnt = c.counts;
        ClearToast();
        ASSERT_NO_FATAL_FAILURE(Tap(Under(setting, "Upload")));
        EXPECT_EQ(Toast(), c.toast);
        EXPECT_FALSE(setting->uploading);
        // The question still appears when the download will be refused; the refusal comes only
        // after OK.
        ASSERT_NO_FATAL_FAILURE(ConfirmDownload());
        EXPECT_EQ(Toast(), c.toast);
        EXPECT_FALSE(setting->downloading);
        EXPECT_EQ(setting->uploadCnt, c.counts);
    }
    // Extra frames give a request sent by mistake time to show up before the count is checked.
    Frames(20);
    EXPECT_EQ(service.Requests(), 0u);
    EXPECT_EQ(ReadFile(Game::saveFileFullPath()), before);
    // Closing stores the counts as they stand.
    ASSERT_NO_FATAL_FAILURE(ClickCorner(Under(setting, "Mask")));
    EXPECT_FALSE(setting->IsVisible());
    // The last case left the counts at 0. The default of -1 tells a stored zero from a value that
    // was never written.
    EXPECT_EQ(engine::Prefs::GetInt(UISetting::UISETTING_UPLOAD_CNT, -1), 0);
}

TEST_F(SaveServiceLoopback, TheContactLineFollowsTheLanguage) {
    ASSERT_NO_FATAL_FAILURE(OpenSettings("", "d"));
    QNLocalize* loc = QNLocalize::Instance();
    // The language is shared by the whole game, so it is put back at the end. The checks between
    // are EXPECTs, which do not leave the test early and skip that.
    const auto language = loc->m_Language;
    loc->m_Language = QNLocalize::zh_CN;
    EXPECT_EQ(setting->GetContactInfo(), "官方QQ群\n" + SDKMgr::App()->settings.contactGroup);
    loc->m_Language = QNLocalize::en;
    EXPECT_EQ(setting->GetContactInfo(), Loc("客服邮箱\n") + SDKMgr::App()->settings.contactEmail);
    // With an empty address the comparison above would pass on the heading alone.
    EXPECT_FALSE(SDKMgr::App()->settings.contactEmail.empty());
    loc->m_Language = language;
}

}  // namespace
