// A test program with one test that fails when asked, for the check of what test processes leave in
// the temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(FolderProbe, PassesUnlessAskedToFail) {
    EXPECT_EQ(std::getenv("FOLDER_PROBE_FAIL"), nullptr) << "failing, as asked";
}
