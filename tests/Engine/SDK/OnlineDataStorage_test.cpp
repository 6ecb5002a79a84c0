#include <Engine/SDK/OnlineDataStorage.h>

#include "support/AppMapsRoot.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <string>

namespace {
namespace OnlineDataStorage_test {

class OnlineDataStorageTest : public qortest::PlatformTest {
};

// The folder of the online tile cache is the tiles folder under the writable data path.
TEST_F(OnlineDataStorageTest, TheStorageFolderIsTheTilesFolderOfTheDataPath)
{
    qortest::AppMapsRoot root;
    ASSERT_TRUE(root.Install());
    COnlineDataStorage storage;
    EXPECT_EQ(std::u16string(storage.GetStoragePath()), u"") << "before Init";
    ASSERT_TRUE(storage.Init());
    const std::string data = QDir::cleanPath(QString::fromStdString(root.MapPath("../.."))).toStdString();
    EXPECT_EQ(QString::fromUtf16(storage.GetStoragePath()).toStdString(), data + "/Data/Temporary/Tiles/");
}

} // namespace OnlineDataStorage_test
} // namespace
