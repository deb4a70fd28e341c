#include "../foundation_widgets/ScreenshotFolder.h"
#include "BackupTestSupport.h"

#include "backup/DedupBackupContainerViewController.h"

#include <QImage>
#include <QSettings>

namespace {

// The backup tab in its container, driven through the backup logic by the
// daemon stand-in, saved as pictures a person can look at.
class BackupTabScreenshot : public BackupTabTest {
protected:
    void SetUp() override
    {
        BackupTabTest::SetUp();
        HCUtility::setUserTypeWithDedupState(true);
        QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("en")});
        embedInContainer({900, 640});
        tab->backupInitialise();
        tab->totalBackupSize()->setText("Total backup size: 12.40 GB (18,204 files)");
    }
    void TearDown() override
    {
        QSettings().remove(QStringLiteral("AppleLanguages"));
        BackupTabTest::TearDown();
    }
    QImage shoot(const QString &name)
    {
        QWidget *view = container->view();
        view->show();
        container->viewWillAppear();
        settle();
        const QString path = folder.filePath(name);
        const QImage image = view->grab().toImage();
        EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
        return image;
    }

    ScreenshotFolder folder;
};

} // namespace

TEST_F(BackupTabScreenshot, IdleTab)
{
    container->setMainUI();
    settle();
    const QImage image = shoot("backup-tab-idle.png");
    EXPECT_EQ(image.size(), container->view()->size());
    EXPECT_FALSE(tab->startBackupImmdtly()->isHidden());
    EXPECT_TRUE(container->view()->isAncestorOf(tab->startBackupImmdtly()));
}

TEST_F(BackupTabScreenshot, NetworkDrivePartCollapsedAndExpanded)
{
    const QString flags = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
    QDir().mkpath(QFileInfo(flags).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(flags, QVariantMap{{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "YES"}}));
    container->setMainUI();
    settle();
    shoot("backup-tab-drives-collapsed.png");
    EXPECT_FALSE(container->mappedCollapseBackupContainerBox()->isHidden());
    container->expendCollapseBtn()->click();
    shoot("backup-tab-drives-expanded.png");
    EXPECT_FALSE(container->mappedBackupContainerBox()->isHidden());
}
