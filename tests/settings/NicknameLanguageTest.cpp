#include "SettingsPaneTestSupport.h"

#include "ZarnStandIn.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/NicknameFile.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityMachine.h"
#include "ui/OVMPCNameTextField.h"

#include <QComboBox>
#include <QSettings>

namespace {

QVariantMap nicknameEntry(const QString &enabled, const QString &name)
{
    return {{QStringLiteral("EnableMultipleMacBackupKey"), enabled}, {QStringLiteral("MultipleMacFolderName"), name}};
}

// A deduplicated account with this computer's device record, its stored
// nickname "Stored", and the transfer utility played by the stand-in.
class NicknameTest : public SettingsPaneTest {
protected:
    void SetUp() override
    {
        SettingsPaneTest::SetUp();
        HCUtility::setUserTypeWithDedupState(true);
        writeDevice();
        write(NicknameFile::path(), {{QStringLiteral("bob"), nicknameEntry("1", "BobsMac")},
                                     {QStringLiteral("alice"), nicknameEntry("1", "Stored")}});
        QObject::connect(pane, &SettingsViewController::refreshRequested, pane,
                         [this](const QVariant &reason) { refreshes << reason.toString(); });
        pane->mpcNamefromFile();
    }
    // The user edits the field to the text and the update runs.
    void typeAndUpdate(const QString &text, bool fromSave)
    {
        pane->controlTextDidBeginEditing(pane->mpcNameText());
        pane->mpcNameText()->setText(text);
        int finished = 0;
        QObject context;
        QObject::connect(pane, &SettingsViewController::mpcNameUpdateFinished, &context, [&finished] { ++finished; });
        pane->updateMPCNameCLUCommand(fromSave);
        ASSERT_TRUE(waitForCondition([&finished] { return finished == 1; }));
    }
    QVariantMap storedEntry() { return read(NicknameFile::path()).value(QStringLiteral("alice")).toMap(); }

    ZarnStandIn zarn{env};
    QStringList refreshes;
};

} // namespace

// A successful run: the nickname argument list (its secrets in a private
// argument file), the name stored, the restore view refreshed and the
// daemon told, unless a Save left the name as it was.
TEST_F(NicknameTest, ASuccessfulUpdateStoresTheNameAndTellsTheService)
{
    zarn.script({ZarnStandIn::Run::printing({"Nickname updated\n"}), ZarnStandIn::Run::printing({"Nickname updated\n"})});
    typeAndUpdate(QStringLiteral("Studio"), false);

    ASSERT_EQ(zarn.received().size(), 1);
    const ZarnStandIn::Received run = zarn.received().first();
    const QStringList arguments = run.effectiveArguments();
    EXPECT_TRUE(arguments.contains(QStringLiteral("--nick-update")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--nick-name=Studio")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--device-id=abcdDEVICE01wxyz")));
    EXPECT_FALSE(arguments.filter(QStringLiteral("--os=Mac OS X ")).isEmpty());
    if (!run.argumentFile.isEmpty()) {
        EXPECT_EQ(run.argumentFileMode, 0600);
    }
    EXPECT_EQ(storedEntry(), nicknameEntry("1", "Studio"));
    EXPECT_EQ(read(NicknameFile::path()).value(QStringLiteral("bob")).toMap(), nicknameEntry("1", "BobsMac"));
    EXPECT_EQ(refreshes, QStringList{QStringLiteral("MPCUpdated")});
    EXPECT_EQ(session.updatedChannels, QStringList{QStringLiteral("Settings")});

    // A Save that leaves the name as it was sends no notice of its own.
    typeAndUpdate(QStringLiteral("Studio"), true);
    EXPECT_EQ(session.updatedChannels, QStringList{QStringLiteral("Settings")});
    EXPECT_FALSE(pane->isMPCNameUpdateInProgress());
}

// Any failure of the utility stores nothing and puts the stored name back
// in the field, so that a name the service refused is not shown as taken.
TEST_F(NicknameTest, AFailedUpdateShowsTheStoredNameAgain)
{
    for (const char *error : {"The request timed out\n", "Permission denied\n"}) {
        zarn.script({ZarnStandIn::Run::failing(error)});
        typeAndUpdate(QStringLiteral("Refused"), false);
        EXPECT_EQ(pane->mpcNameText()->text(), QStringLiteral("Stored")) << error;
        EXPECT_EQ(storedEntry(), nicknameEntry("1", "Stored")) << error;
    }
    EXPECT_TRUE(refreshes.isEmpty());
    EXPECT_TRUE(session.updatedChannels.isEmpty());
}

// Two updates asked at once run one after the other.
TEST_F(NicknameTest, ASecondUpdateWaitsForTheFirst)
{
    zarn.script({ZarnStandIn::Run::printing({"one\n"}), ZarnStandIn::Run::printing({"two\n"})});
    pane->mpcNameText()->setText(QStringLiteral("First"));
    int finished = 0;
    QObject::connect(pane, &SettingsViewController::mpcNameUpdateFinished, pane, [&finished] { ++finished; });
    pane->updateMPCName();
    pane->updateMPCName();
    ASSERT_TRUE(waitForCondition([&finished] { return finished == 2; }));
    EXPECT_EQ(zarn.received().size(), 2);
}

// Saved locally: an empty name is the machine's name on storage accounts and
// switches the computer folder off on legacy ones; a long name shows whole
// in its tooltip.
TEST_F(SettingsPaneTest, TheLocalNicknameSaveAndDisplay)
{
    write(NicknameFile::path(), {{QStringLiteral("bob"), nicknameEntry("1", "BobsMac")}});
    pane->mpcNameText()->setText(QString());
    pane->saveMPCName();
    EXPECT_EQ(read(NicknameFile::path()).value(QStringLiteral("alice")).toMap(),
              nicknameEntry("1", HCUtility::machineName()));

    User::sharedUser()->setZarnUser(false);
    pane->mpcNameText()->setText(QString());
    pane->saveMPCName();
    EXPECT_EQ(read(NicknameFile::path()).value(QStringLiteral("alice")).toMap(), nicknameEntry("0", ""));
    EXPECT_EQ(read(NicknameFile::path()).value(QStringLiteral("bob")).toMap(), nicknameEntry("1", "BobsMac"));

    const QString longName(60, QLatin1Char('N'));
    write(NicknameFile::path(), {{QStringLiteral("alice"), nicknameEntry("1", longName)}});
    pane->mpcNamefromFile();
    EXPECT_EQ(pane->mpcNameText()->text(), longName);
    EXPECT_EQ(pane->mpcNameText()->toolTip(), longName);
    EXPECT_TRUE(pane->mpcNameText()->property("truncatesInMiddle").toBool());
}

// The interface language: the order of the languages stored, the other
// programs told on the bus, the language file updated, and one relaunch.
TEST_F(SettingsPaneTest, ChangingTheLanguageStoresAnnouncesAndRelaunches)
{
    const QString languageFile =
        TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("ApplicationPrefLangFilePath")));
    struct Case {
        const char *name;
        QStringList codes;
    };
    const QList<Case> cases{
        {"German", {"de", "en", "fr", "es"}},
        {"French", {"fr", "en", "de", "es"}},
        {"Klingon", {}},
    };
    const QString notice = HCLocalizedString(QStringLiteral("changeLanguage"));
    for (const Case &c : cases) {
        write(languageFile, {{QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("en")}},
                             {QStringLiteral("kept"), true}});
        NotificationListener listener;
        int relaunches = 0;
        QObject context;
        QObject::connect(pane, &SettingsViewController::relaunchRequested, &context, [&relaunches] { ++relaunches; });
        pane->ChangeLocalizedLanguageTo(QString::fromLatin1(c.name));
        const QVariant stored = QSettings().value(QStringLiteral("AppleLanguages"));
        EXPECT_EQ(stored.isValid(), !c.codes.isEmpty()) << c.name;
        EXPECT_EQ(stored.toStringList(), c.codes) << c.name;
        const QVariantMap file = read(languageFile);
        EXPECT_EQ(file.value(QStringLiteral("AppleLanguages")).toStringList(),
                  c.codes.isEmpty() ? QStringList{QStringLiteral("en")} : c.codes)
            << c.name;
        EXPECT_TRUE(file.value(QStringLiteral("kept")).toBool()) << c.name;
        ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed(notice).isEmpty() && relaunches == 1; }))
            << c.name;
        QVariantMap expected{{QStringLiteral("userName"), QStringLiteral("alice")}, {QStringLiteral("profileName"), console}};
        if (!c.codes.isEmpty())
            expected.insert(QStringLiteral("language"), c.codes.first());
        EXPECT_EQ(listener.seenNamed(notice).first().info, expected) << c.name;
    }
    QSettings().remove(QStringLiteral("AppleLanguages"));
    QSettings().remove(QStringLiteral("defaultLanguage"));
}

// Choosing another language asks first: "No" puts the menu back on the
// language in use, "Yes" changes it.
TEST_F(SettingsPaneTest, ChoosingALanguageAsksFirst)
{
    QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("es")});
    pane->setPreferenceLanguage(QStringLiteral("Spanish"));
    int relaunches = 0;
    QObject::connect(pane, &SettingsViewController::relaunchRequested, pane, [&relaunches] { ++relaunches; });
    QComboBox *menu = pane->controls().languageButton;
    menu->setCurrentIndex(2);
    session.clicks.script = {QStringLiteral("No")};
    pane->selectLanguage();
    EXPECT_EQ(menu->currentText(), QStringLiteral("Spanish"));
    EXPECT_EQ(QSettings().value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("es")});

    menu->setCurrentIndex(2);
    session.clicks.script = {QStringLiteral("Yes")};
    pane->selectLanguage();
    EXPECT_EQ(QSettings().value(QStringLiteral("AppleLanguages")).toStringList().value(0), QStringLiteral("de"));
    EXPECT_TRUE(waitForCondition([&relaunches] { return relaunches == 1; }));
    EXPECT_EQ(session.clicks.asked.size(), 2);
    QSettings().remove(QStringLiteral("AppleLanguages"));
    QSettings().remove(QStringLiteral("defaultLanguage"));
}
