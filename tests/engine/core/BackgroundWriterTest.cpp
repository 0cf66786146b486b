// The background writer: writes land whole and in order, off the calling thread, failures come back as
// outcomes, and nothing handed in is lost when the process ends right after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/BackgroundWriter.h"
#include "engine/core/FileUtil.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class BackgroundWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tamble_writer_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        BackgroundWriter::Instance().Flush();
        FileUtil::SetFolderSyncForTests(nullptr);
        BackgroundWriter::Instance().TakeOutcomes();
        fs::remove_all(dir);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
};

// The folder sync of the writer thread waits here until the test lets it go.
std::atomic<bool> gHold{false};
std::atomic<int> gSyncs{0};
int HeldSync(int fd) {
    ++gSyncs;
    while (gHold.load()) ::usleep(1000);
    return ::fsync(fd);
}

TEST_F(BackgroundWriterTest, WritesLandWholeInOrderAndTheLatestOfAPathWins) {
    BackgroundWriter& w = BackgroundWriter::Instance();
    const std::string big(3 << 20, 'x');  // long enough to be under way while more arrive
    for (int i = 0; i < 20; ++i) {
        w.Write((dir / "a.save").string(), "a" + std::to_string(i));
        w.Write((dir / "b.save").string(), std::to_string(i) + big);
    }
    w.Write((dir / "sub" / "c.save").string(), std::string("c\0c", 3));
    w.Flush();
    EXPECT_EQ(w.Pending(), 0u);
    EXPECT_EQ(Read(dir / "a.save"), "a19");
    EXPECT_EQ(Read(dir / "b.save"), "19" + big);
    EXPECT_EQ(Read(dir / "sub" / "c.save"), std::string("c\0c", 3));
    EXPECT_TRUE(w.TakeOutcomes().empty());
    for (const auto& e : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path() << " left behind";
}

TEST_F(BackgroundWriterTest, TheCallerDoesNotWaitForTheDiskAndFlushDoes) {
    BackgroundWriter& w = BackgroundWriter::Instance();
    gSyncs = 0;
    gHold = true;
    FileUtil::SetFolderSyncForTests(&HeldSync);
    const fs::path path = dir / "held.save";
    w.Write(path.string(), "first");
    // Returns while the writer thread is held in the first write's folder sync.
    for (int i = 0; i < 5000 && gSyncs.load() == 0; ++i) ::usleep(1000);
    ASSERT_EQ(gSyncs.load(), 1) << "the write started on its own thread";
    w.Write(path.string(), "second");
    EXPECT_EQ(w.Pending(), 2u) << "one under way, one waiting";
    EXPECT_EQ(Read(path), "first") << "renamed before the folder sync";
    gHold = false;
    w.Flush();
    EXPECT_EQ(w.Pending(), 0u);
    EXPECT_EQ(Read(path), "second");
}

TEST_F(BackgroundWriterTest, FailuresAndUnsyncedFoldersComeBackAsOutcomes) {
    BackgroundWriter& w = BackgroundWriter::Instance();
    std::ofstream(dir / "plain") << "x";
    const std::string blocked = (dir / "plain" / "x.save").string();
    w.Write(blocked, "lost");
    w.Flush();
    std::vector<BackgroundWriter::Outcome> out = w.TakeOutcomes();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].path, blocked);
    EXPECT_FALSE(out[0].ok);
    EXPECT_FALSE(out[0].error.empty());
    EXPECT_TRUE(w.TakeOutcomes().empty()) << "taken once";

    FileUtil::SetFolderSyncForTests([](int) {
        errno = EIO;
        return -1;
    });
    const std::string unsynced = (dir / "u.save").string();
    w.Write(unsynced, "kept");
    w.Flush();
    out = w.TakeOutcomes();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].ok);
    EXPECT_NE(out[0].warning.find("fsync folder"), std::string::npos) << out[0].warning;
    EXPECT_EQ(Read(unsynced), "kept");
}

// A process that hands in its last writes and exits at once still leaves them on disk. The child is a
// fresh process (death-test style "threadsafe" runs it anew), so its writes go through the thread.
TEST_F(BackgroundWriterTest, WritesHandedInJustBeforeExitAreNotLost) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again with a process id of its own: both name the parent's folder.
    const int parent = ::testing::internal::InDeathTestChild() ? ::getppid() : ::getpid();
    const fs::path shared = fs::temp_directory_path() / ("tamble_writer_exit_" + std::to_string(parent));
    fs::create_directories(shared);
    const fs::path path = shared / "exit.save";
    const std::string big(8 << 20, 'z');
    EXPECT_EXIT(
        {
            BackgroundWriter::Instance().Write(path.string(), "old");
            BackgroundWriter::Instance().Write((shared / "other.save").string(), big);
            BackgroundWriter::Instance().Write(path.string(), "new" + big);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read(path), "new" + big);
    EXPECT_EQ(Read(shared / "other.save"), big);
    fs::remove_all(shared);
}

}  // namespace
