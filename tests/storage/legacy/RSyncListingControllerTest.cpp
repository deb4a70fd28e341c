#include "EventLoopWait.h"
#include "LegacyWebServiceFixture.h"

#include "storage/legacy/RSyncListingController.h"
#include "storage/legacy/RSyncListingControllerDelegateProtocol.h"
#include "storage/legacy/RsyncFolderSizeController.h"
#include "storage/legacy/RsyncFolderSizeControllerDelegateProtocol.h"
#include "storage/legacy/VideoCGICallController.h"

#include "foundation/config/User.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The answer of isW2Account picks the script: false leads to list_files_mac_new_long.cgi, true to
// list_files_mac_new.cgi. A test can flip w2 between two listings of the same controller.
class ListingOwner : public QObject, public RSyncListingControllerDelegateProtocol {
public:
    bool isW2Account() const override { return w2; }
    void fileListingDidStart(RSyncListingController *) override { ++starts; }
    void fileListingDidFinishSuccessfully(RSyncListingController *) override { ++finished; }
    void fileListingDidFailWithError(const QString &error, RSyncListingController *) override { failures << error; }
    bool w2 = false;
    int starts = 0;
    int finished = 0;
    QStringList failures;
};

class SizeOwner : public QObject, public RsyncFolderSizeControllerDelegateProtocol {
public:
    bool isW2Account() const override { return false; }
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(RsyncFolderSizeController *,
                                                              const QVariantMap &output) override
    {
        outputs << output;
        // thread() is the thread this owner was created on, here the test's own, so a callback
        // made directly on the worker would leave the flag false.
        onMainThread = QThread::currentThread() == thread();
    }
    void FolderSizeCalculationDidFailWithError(const QString &error, RsyncFolderSizeController *) override
    {
        failures << error;
    }
    QList<QVariantMap> outputs;
    QStringList failures;
    bool onMainThread = false;
};

class LegacyScripts : public LegacyWebServiceFixture {
protected:
    void SetUp() override
    {
        LegacyWebServiceFixture::SetUp();
        // The space and the ampersand would damage a form body if they were sent unescaped; an
        // unescaped & would start a new field.
        User::sharedUser()->setLoggedPassword(QStringLiteral("p w&x"));
    }
};

TEST_F(LegacyScripts, ListingEscapesItsFormAndChoosesTheScript)
{
    ListingOwner owner;
    RSyncListingController controller;
    controller.setDelegate(&owner);
    // The path lacks its leading slash and holds three special characters. The expected field
    // gains the slash, and + becomes plus_encode_mac, * becomes star_encode_mac and & becomes
    // and_encode_mac.
    controller.setPathRoot(QStringLiteral("Docs/a+b*c&d"));
    server.setReply(QStringLiteral("/cgi-bin/list_files_mac_new_long.cgi"), WebServiceStandIn::Reply::ok(""));
    controller.startListing();
    EXPECT_EQ(owner.starts, 1);
    ASSERT_TRUE(waitForCondition([&] { return owner.finished + owner.failures.size() > 0; }));
    EXPECT_EQ(owner.finished, 1);
    const auto requests = server.requestsFor(QStringLiteral("/cgi-bin/list_files_mac_new_long.cgi"));
    ASSERT_EQ(requests.size(), 1);
    const QMap<QString, QString> fields = requests.at(0).formFields();
    EXPECT_EQ(fields.value(QStringLiteral("passwd")), QStringLiteral("p w&x"));
    EXPECT_EQ(fields.value(QStringLiteral("path")),
              QStringLiteral("/Docs/aplus_encode_macbstar_encode_maccand_encode_macd"));
    EXPECT_EQ(fields.size(), 3);

    // The same controller is used again, so the account type has to be read at the second start
    // and not kept from the first.
    owner.w2 = true;
    server.setReply(QStringLiteral("/cgi-bin/list_files_mac_new.cgi"), WebServiceStandIn::Reply::withStatus(404));
    controller.startListing();
    ASSERT_TRUE(waitForCondition([&] { return !owner.failures.isEmpty(); }));
    EXPECT_EQ(owner.finished, 1);
    // A 404 is requested three times in total before the failure reaches the owner.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/cgi-bin/list_files_mac_new.cgi")).size(), 3);
}

TEST_F(LegacyScripts, FolderSizeAnswersOnTheMainThread)
{
    SizeOwner owner;
    RsyncFolderSizeController controller;
    controller.setDelegate(&owner);
    controller.setFilePath(QStringLiteral("/Docs/x+y"));
    // An empty path is ignored, and the earlier one stays in place.
    controller.setFilePath(QString());
    EXPECT_EQ(controller.filePath(), QStringLiteral("/Docs/x+y"));
    server.setReply(QStringLiteral("/cgi-bin/compute_size_long.cgi"),
                    WebServiceStandIn::Reply::ok("123456\n /ann/Docs/x+y/\n"));
    QThread *worker = QThread::create([&controller] { controller.startFolderSizeCalculation(); });
    worker->start();
    ASSERT_TRUE(waitForCondition([&] { return owner.outputs.size() + owner.failures.size() > 0; }));
    // The thread must have ended before the delete, because destroying a running QThread aborts
    // the program.
    worker->wait();
    delete worker;
    ASSERT_EQ(owner.outputs.size(), 1);
    EXPECT_EQ(owner.outputs.at(0).value(QStringLiteral("fileSize")), QStringLiteral("123456"));
    EXPECT_TRUE(owner.onMainThread);
    const auto requests = server.requestsFor(QStringLiteral("/cgi-bin/compute_size_long.cgi"));
    ASSERT_FALSE(requests.isEmpty());
    const QMap<QString, QString> fields = requests.at(0).formFields();
    EXPECT_EQ(fields.value(QStringLiteral("pass")), QStringLiteral("p w&x"));
    // Besides the replaced plus sign, the path gains a closing slash.
    EXPECT_EQ(fields.value(QStringLiteral("path")), QStringLiteral("/Docs/xplus_encode_macy/"));

    // The size is the text before the first space, with line breaks taken out: "4\n2 /a" gives 42.
    // Without a space there is no value.
    EXPECT_FALSE(RsyncFolderSizeController::parseReply(QStringLiteral("nospace")).has_value());
    EXPECT_EQ(RsyncFolderSizeController::parseReply(QStringLiteral("4\n2 /a"))->value(QStringLiteral("fileSize")),
              QStringLiteral("42"));
}

// The extension is compared without regard to case, so CLIP.MP4 stays, and the kept paths keep the
// order in which they were added.
TEST(VideoCGICallController, CollectsSupportedVideosOnly)
{
    VideoCGICallController collector;
    collector.addFiles(QStringLiteral("/a/CLIP.MP4"));
    collector.addFiles(QStringLiteral("/a/noextension"));
    collector.addFiles(QStringLiteral("/a/song.mp3"));
    collector.addFiles(QStringLiteral("/a/b.3gpp"));
    EXPECT_EQ(collector.fileList(), (QStringList{QStringLiteral("/a/CLIP.MP4"), QStringLiteral("/a/b.3gpp")}));
}

} // namespace
