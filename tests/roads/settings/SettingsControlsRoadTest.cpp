// Every control of the Settings tab's General, Archive Cleanup and
// Bandwidth Throttle parts and the parts' own tabs, a row each: what a user
// does to it, saved with Save Settings (or the part's own Save), and read
// back with libplist from the file the daemon and the monitor read, or from
// what the daemon, the utility or the opener had, or from the screen.

#include "SettingsRoads.h"

#include "foundation/config/HCLocalizedString.h"

namespace {

// Drives the Settings tab through its accessible names and checks where each change ends up. A
// test signs in, builds a list of rows (the control, the step a user takes, where the result is
// read, and the text expected there), compares the rows' names with the controls on screen, and
// has reachEach carry them out. The helpers below build the common rows and turn plist values,
// daemon messages and opened pages into text to compare. Rows of one list share a session and a
// screen, so their order matters: a later row may need what an earlier one switched on, selected
// or saved.
class SettingsControlsRoad : public SettingsRoads {
protected:
    void SetUp() override
    {
        // The account's kind is set after the base has prepared the account and before anyone
        // signs in. A test that needs another kind can still replace it, as long as it does so
        // before showSettings().
        SettingsRoads::SetUp();
        // Without deduplication no nickname run of the utility goes to the
        // account's devices on every save.
        account().kind = AccountKind::Storage;
    }
    // Signs in and shows the Settings tab once the daemon has had the
    // sign-in's notices of every settings channel.
    void showSettings()
    {
        // Waits for the sign-in's notices, because rows compare notice counts with a number taken
        // right after this method returns. A sign-in notice arriving later would be taken for the
        // result of a save.
        signIn();
        check(waitForCondition([this] { return remoteManage(QStringLiteral("OnlineBackupSet")) > 0; }),
              QStringLiteral("the daemon never heard the sign-in's settings channels"));
        showTab(QStringLiteral("Settings"));
        find(QStringLiteral("Save Settings"));
    }
    void save() { pressOnceEnabled(QStringLiteral("Save Settings")); }
    // Saves as leaving the tab offers to.
    void saveByLeaving()
    {
        // The answer is armed before the tab changes, because the question comes up during the
        // change. armedStepsRan() then proves it was really asked. Without that check, a change
        // the pane never noticed would only show up as a wrong value in the file. The way back to
        // Settings leaves the screen as the next row needs it.
        answer(QStringLiteral("Do you want to save the changes?"), QStringLiteral("Yes"));
        showTab(QStringLiteral("Backup"));
        find(QStringLiteral("Backup Now"));
        check(armedStepsRan(), QStringLiteral("leaving the tab did not offer to save"));
        showTab(QStringLiteral("Settings"));
        find(QStringLiteral("Save Settings"));
    }
    // A key of the account's settings, as stored.
    QString setting(const char *key) const { return said(entryOf(ApplicationFile::AppDefaultSettings).value(QLatin1String(key))); }
    // Gives the stored flag as "yes" or "no", the same words toggled() expects, so a row need not
    // know how the plist holds it.
    QString settingYesNo(const char *key) const
    {
        return yesNo(entryOf(ApplicationFile::AppDefaultSettings).value(QLatin1String(key)));
    }
    // For plists found by path instead of through entryOf(): the key is looked up at the top level
    // of the file, not inside an entry for the account.
    QString ofFile(const QString &path, const char *key) const
    {
        return said(PlistReadBack::dictionary(path).value(QLatin1String(key)));
    }
    QString keyFile(const char *fileKey) const { return SessionValues::keyPath(QLatin1String(fileKey), kAccount); }
    int daemonHad(const QString &type) const { return int(daemon.receivedOfType(type).size()); }
    // Matches on a part of the address, so language or query parts do not matter. Two openings of
    // the same page count as 2, and a row expecting "1" then fails.
    int openedPagesHolding(const QString &path) const
    {
        int count = 0;
        for (const QUrl &page : openedPages())
            count += page.toString().contains(path) ? 1 : 0;
        return count;
    }
    // Whether a shown control or text holds the words.
    static bool screenShows(const QString &words)
    {
        // Looks at both the name and the value, since a text may expose its words through either
        // one, and accepts them anywhere within a longer text.
        for (QAccessibleInterface *shown : ScreenReader::shownControls()) {
            if (shown->text(QAccessible::Name).contains(words) || shown->text(QAccessible::Value).contains(words))
                return true;
        }
        return false;
    }
    // Whether leaving the tab asks to save: the pane holds an unsaved
    // change. The question is answered No, and the tab shown again.
    QString leavingAsks()
    {
        // The armed step writes to this local variable by reference, so it must not outlive the
        // call. It has either run by the time the tab is shown again, or it is dropped below
        // before returning.
        bool asked = false;
        // Looks for the question as static text, as it is the message of the dialog and not a
        // button. Answering No closes the dialog without saving, so the tab change goes on and the
        // settings file keeps its earlier value.
        whenShown(QStringLiteral("Do you want to save the changes?"), [this, &asked] {
            asked = true;
            press(QStringLiteral("No"));
        }, QAccessible::StaticText);
        showTab(QStringLiteral("Backup"));
        find(QStringLiteral("Backup Now"));
        showTab(QStringLiteral("Settings"));
        find(QStringLiteral("Save Settings"));
        // Nothing asked: the answer is not left for a later question.
        if (!asked)
            forgetStepsNotRun();
        return asked ? QStringLiteral("asked") : QStringLiteral("not asked");
    }
    // Row parts.
    Row toggled(const QString &name, const char *key, bool before)
    {
        // The expected text is the opposite of the state before: a box ticked at the start (true)
        // must be stored as "no". The state is read while the list is built, not when the row
        // runs, so no earlier row may change the same box. The lambdas keep the key as a bare
        // pointer, which has to stay valid until the rows have run; string literals do.
        return Row{name,
                          [this, name] {
                              toggle(name);
                              save();
                          },
                          QStringLiteral("\"%1\" in the settings file").arg(QLatin1String(key)),
                          [this, key] { return settingYesNo(key); }, before ? QStringLiteral("no") : QStringLiteral("yes")};
    }
    Row numbered(const QString &name, int value, const char *key)
    {
        // The number is compared as decimal text, so 9 set in the control must read back as "9".
        // As in toggled(), the key must be a literal or otherwise outlive the row.
        return Row{name,
                          [this, name, value] {
                              setValue(name, value);
                              save();
                          },
                          QStringLiteral("\"%1\" in the settings file").arg(QLatin1String(key)),
                          [this, key] { return setting(key); }, QString::number(value)};
    }
    Row pageTab(const QString &part, const QString &landmark)
    {
        // Asks for the page tab role, because a tab's name alone could also match another control.
        // The landmark has to be a control that only this part shows; one visible on every part
        // would read "shown" even if the press did nothing.
        return Row{part, [this, part] { press(part, QAccessible::PageTab); },
                          QStringLiteral("the part's controls on screen"),
                          [this, landmark] { return isShown(landmark) ? QStringLiteral("shown") : QStringLiteral("not shown"); },
                          QStringLiteral("shown")};
    }

    // The daemon's requests to scan the backup set at once. The scans a
    // first sign-in asks for are of another type, and may reach the daemon
    // while the rows run.
    int scansNow() const
    {
        // Tells the requests apart by the "type" inside the message's data, since all of them
        // arrive under the same message type. Data without that key gives an empty string and is
        // not counted.
        const QList<QVariantMap> requests = daemonData(QStringLiteral("Enumeration"));
        return int(std::count_if(requests.cbegin(), requests.cend(), [](const QVariantMap &data) {
            return data.value(QStringLiteral("type")).toString() == QLatin1String("EnumerationNow");
        }));
    }
};

} // namespace

TEST_F(SettingsControlsRoad, EveryControlOfGeneralIsSavedAndReadBack)
{
    showSettings();
    // Taken after the sign-in has been heard and before the first save. With 1 notice so far, for
    // example, the first row expects "2".
    const int cleanupNotices = remoteManage(QStringLiteral("archivecleanup"));
    // Reads a box while the row list is being built, which gives toggled() the state from before
    // any row has run.
    const auto checkedNow = [this](const char *name) { return ticked(QString::fromLatin1(name)); };
    // The box's label is put together at run time from a translated pattern and the translated
    // application name, so the name to search for is built the same way instead of being written
    // out.
    const QString monitorBox = HCLocalizedString(QStringLiteral("Start %1 Monitor on system startup"))
                                   .arg(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    const QString cdpFile = keyFile("CDPFilePath");
    const QString dedupFile = keyFile("DeduplicationSettingFilePath");

    QList<Row> rows;
    // This row has to stay first. A save sends an archive-cleanup notice even when that part was
    // not touched, so after any other saving row the count would be past the start value plus one.
    rows << Row{QStringLiteral("Save Settings"), [this] { save(); },
                       QStringLiteral("the daemon's archive-cleanup notices"),
                       [this] { return QString::number(remoteManage(QStringLiteral("archivecleanup"))); },
                       QString::number(cleanupNotices + 1)}
         << Row{QStringLiteral("Computer Name"),
                       [this] {
                           setText(QStringLiteral("Computer Name"), QStringLiteral("StudioMac"));
                           save();
                       },
                       QStringLiteral("the nickname file"),
                       [this] {
                           // The computer's name is not kept with the other settings. It has an
                           // entry of its own, so looking in the settings file would find nothing
                           // even after a good save.
                           return said(entryOf(ApplicationFile::MultiplePCStateFilePath)
                                           .value(QStringLiteral("MultipleMacFolderName")));
                       },
                       QStringLiteral("StudioMac")}
         << Row{QStringLiteral("Continuous Data Protection"),
                       [this] {
                           toggle(QStringLiteral("Continuous Data Protection"));
                           save();
                       },
                       QStringLiteral("the protection file, then the daemon's timer notices"),
                       [this, cdpFile] {
                           // Joins two results into one text: the stored flag and the number of
                           // timer messages. "1|1" means protection was stored as on and the
                           // daemon was told exactly once. Stored but never announced would read
                           // "1|0", and announced twice "1|2".
                           return ofFile(cdpFile, "Enabled") + QLatin1Char('|') + QString::number(daemonHad(QStringLiteral("CDPTimer")));
                       },
                       QStringLiteral("1|1")}
         << Row{QStringLiteral("Frequency"),
                       [this] {
                           // Comes after the row that turns protection on. The choice is picked by
                           // its translated label, while the file holds the bare number of
                           // minutes, hence "30" as the expected text.
                           choose(QStringLiteral("Frequency"), HCLocalizedString(QStringLiteral("30 Minutes")));
                           save();
                       },
                       QStringLiteral("the protection file's frequency"), [this, cdpFile] { return ofFile(cdpFile, "Frequency"); },
                       QStringLiteral("30")}
         << Row{QStringLiteral("About Continuous Data Protection"),
                       [this] { press(QStringLiteral("About Continuous Data Protection")); },
                       QStringLiteral("the settings help pages opened"),
                       [this] { return QString::number(openedPagesHolding(QStringLiteral("/help/Mac/settings"))); },
                       QStringLiteral("1")}
         << toggled(QStringLiteral("Alert me when no backup ran for"), "ScheduleBackupFailAlert",
                    checkedNow("Alert me when no backup ran for"))
         << numbered(QStringLiteral("Days without a backup"), 9, "BackupFailTextFieldValue")
         << toggled(QStringLiteral("Wake up the computer for a scheduled backup"), "SleepWakeupModeKey",
                    checkedNow("Wake up the computer for a scheduled backup"))
         << toggled(QStringLiteral("Turn off the computer after a scheduled backup"), "PowerAfterScheduledJob ",
                    checkedNow("Turn off the computer after a scheduled backup"))
         << toggled(QStringLiteral("Notify me of software updates"), "AutoUpdate",
                    checkedNow("Notify me of software updates"))
         << numbered(QStringLiteral("Notify as failure when failed files exceed"), 8, "NotifyFaiulreValue")
         << toggled(QStringLiteral("Notify as failure when missing files exceed"), "NotifySpecialFailureState",
                    checkedNow("Notify as failure when missing files exceed"))
         << numbered(QStringLiteral("Missing files percentage"), 9, "NotifySpecialFailureValue")
         << toggled(QStringLiteral("Upload multiple file chunks at a time"), "UploadMultipleFileChunksKey",
                    checkedNow("Upload multiple file chunks at a time"))
         << toggled(monitorBox, "launchOnStartup", ticked(monitorBox))
         << toggled(QStringLiteral("Use monochrome menu bar icon"), "MonochromeMenuIcon",
                    checkedNow("Use monochrome menu bar icon"))
         << toggled(QStringLiteral("Show hidden files"), "ShowHiddenFilesKey ", checkedNow("Show hidden files"))
         << Row{QStringLiteral("Deduplication"), [this] { toggle(QStringLiteral("Deduplication")); },
                       QStringLiteral("the question on leaving the tab"), [this] { return leavingAsks(); },
                       QStringLiteral("asked")};
    // The box is not on every screen this test may meet, so its row is added only when it is
    // shown. A fixed row would fail wherever the control is absent, and leaving it out would fail
    // the comparison of rows and controls wherever it is present.
    if (isShown(QStringLiteral("Optimize CPU usage"))) {
        // Remembered before anything is toggled, as the expected text is its opposite: ticked now
        // means "no|1" after the save.
        const bool optimized = ticked(QStringLiteral("Optimize CPU usage"));
        rows << Row{QStringLiteral("Optimize CPU usage"),
                           [this] {
                               // Armed before the toggle and the save, so that a message with an
                               // OK button coming up during either of them is closed and does not
                               // block the steps that follow.
                               whenShown(QStringLiteral("OK"), [this] { press(QStringLiteral("OK")); });
                               toggle(QStringLiteral("Optimize CPU usage"));
                               save();
                           },
                           QStringLiteral("the deduplication file, then the daemon's notices"),
                           [this, dedupFile] {
                               // The comparison turns any number of notices above zero into 1, so
                               // the text tells only whether the daemon heard of the change, not
                               // how often. The flag itself must still match.
                               return yesNo(PlistReadBack::dictionary(dedupFile).value(QStringLiteral("OptimizeCpu")))
                                    + QLatin1Char('|') + QString::number(daemonHad(QStringLiteral("DeduplicationState")) > 0);
                           },
                           optimized ? QStringLiteral("no|1") : QStringLiteral("yes|1")};
    }
    // Pressing the section's heading folds it and hides its controls, so this row follows all
    // those that work on them. The two tab rows after it leave the part and come back; General is
    // then recognised by its heading, which stays on screen while the section is folded.
    rows << Row{QStringLiteral("General settings"), [this] { press(QStringLiteral("General settings")); },
                       QStringLiteral("the section's controls on screen"),
                       [this] { return isShown(QStringLiteral("Show hidden files")) ? QStringLiteral("shown") : QStringLiteral("folded"); },
                       QStringLiteral("folded")}
         << pageTab(QStringLiteral("Exclusions"), QStringLiteral("Excluded files and folders"))
         << pageTab(QStringLiteral("General"), QStringLiteral("General settings"));

    // The parts' tabs have their rows with their parts.
    expectARowForEveryControl(QStringLiteral("Save Settings"), rows,
                              {QStringLiteral("Archive Cleanup"), QStringLiteral("Bandwidth Throttle")});
    // Runs after the comparison above, not before: the rows end with the section folded, and its
    // controls would then no longer be on screen to be compared.
    reachEach(rows);
}

// A deduplicated account's backup set is verified on a schedule, and its
// protection can wait before the backup starts: the controls of both.
TEST_F(SettingsControlsRoad, EveryControlOfADeduplicatedAccountsVerificationIsSavedAndReadBack)
{
    // Replaces the storage kind chosen in SetUp(). It must happen before showSettings(), because
    // the sign-in takes place there.
    account().kind = AccountKind::Deduplicated;
    // The nickname goes to the service on every save of a deduplicated
    // account; refused here, so that no listing of the account's devices
    // follows, which the stand-in answers with none.
    zarn->answer({QStringLiteral("--nick-update")}, ZarnStandIn::Run::failing("ERROR: Permission denied\n"));
    // Signs in only now that both the account's kind and the refusal of the nickname update are in
    // place; either would come too late for the sign-in otherwise.
    showSettings();
    QList<Row> rows;
    rows
         << Row{QStringLiteral("Start the backup after"),
                       [this] { setText(QStringLiteral("Start the backup after"), QStringLiteral("20")); },
                       QStringLiteral("the question on leaving the tab"), [this] { return leavingAsks(); },
                       QStringLiteral("asked")}
         << Row{QStringLiteral("Verify backup set every"),
                       [this] {
                           // The verification rows save through the question asked on leaving the
                           // tab. Each of them thus also shows that its control marks the pane as
                           // changed; if it did not, the check in saveByLeaving() would fail.
                           setValue(QStringLiteral("Verify backup set every"), 7);
                           saveByLeaving();
                       },
                       QStringLiteral("the verification file"),
                       [this] {
                           // This row and the next two read different keys of the same entry: the
                           // number, its unit and the time of day.
                           return said(entryOf(ApplicationFile::EnumerationVerifySelectionSettings)
                                           .value(QStringLiteral("VerifySelection")));
                       },
                       QStringLiteral("7")}
         << Row{QStringLiteral("Verification interval"),
                       [this] {
                           // Chosen by the translated label but stored as the plain word "Days",
                           // so the expected text is not passed through the translation.
                           choose(QStringLiteral("Verification interval"), HCLocalizedString(QStringLiteral("Days")));
                           saveByLeaving();
                       },
                       QStringLiteral("the verification file's unit"),
                       [this] {
                           return said(entryOf(ApplicationFile::EnumerationVerifySelectionSettings)
                                           .value(QStringLiteral("EnumerationFrequency")));
                       },
                       QStringLiteral("Days"), false}
         << Row{QStringLiteral("Verification time"),
                       [this] {
                           // Typed with seconds, as the field takes it, but stored without them:
                           // "04:30:00" goes in and "04:30" must come back.
                           setText(QStringLiteral("Verification time"), QStringLiteral("04:30:00"));
                           saveByLeaving();
                       },
                       QStringLiteral("the verification file's time"),
                       [this] {
                           return said(entryOf(ApplicationFile::EnumerationVerifySelectionSettings)
                                           .value(QStringLiteral("EnumerationTime")));
                       },
                       QStringLiteral("04:30")}
         << Row{QStringLiteral("Verify Now"),
                       [this] {
                           // Armed before the button is pressed, since the confirmation appears in
                           // response to the press and the scan is requested once it is accepted.
                           // The words must match the message in full, including the space where
                           // the two literals join.
                           answer(QStringLiteral("Your online backup set will be scanned and the files in the backup set "
                                                 "will be updated for backup."),
                                  QStringLiteral("OK"));
                           press(QStringLiteral("Verify Now"));
                       },
                       QStringLiteral("the daemon's requests to scan the backup set now"),
                       [this] { return QString::number(scansNow()); }, QStringLiteral("1")}
        ;
    // Controls of the General part that already have rows in the storage account's test. Their
    // names are handed to the comparison, so this test needs rows only for what verification adds.
    const QStringList general{QStringLiteral("Save Settings"), QStringLiteral("Computer Name"),
                              QStringLiteral("Continuous Data Protection"), QStringLiteral("Frequency"),
                              QStringLiteral("About Continuous Data Protection"), QStringLiteral("General settings"),
                              QStringLiteral("Deduplication"), QStringLiteral("Optimize CPU usage")};
    QStringList elsewhere = general;
    // Adds the remaining shared controls by looking at the screen instead of listing them. Check
    // boxes and page tabs are taken by their role, the number fields by their names. A control of
    // another role and with another name stays out of the list, so the comparison still demands a
    // row for it here.
    for (const QString &name : shownControlNames(QStringLiteral("Save Settings"))) {
        if (find(name)->role() == QAccessible::CheckBox || find(name)->role() == QAccessible::PageTab
            || name.startsWith(QLatin1String("Notify as failure")) || name.endsWith(QLatin1String("percentage"))
            || name == QStringLiteral("Days without a backup"))
            elsewhere << name; // rows of the storage account's road
    }
    expectARowForEveryControl(QStringLiteral("Save Settings"), rows, elsewhere);
    reachEach(rows);
}

TEST_F(SettingsControlsRoad, EveryControlOfArchiveCleanupAndBandwidthIsSavedAndReadBack)
{
    showSettings();
    // The tab is opened before the rows are built, because toggled() needs the present state of a
    // box that is on screen only while this part is shown.
    press(QStringLiteral("Archive Cleanup"), QAccessible::PageTab);
    find(QStringLiteral("Periodic Archive Cleanup"));
    const QString preferences = applicationFile(ApplicationFile::DeamonPreferencePath);
    // Counted before the first save, so the last bandwidth row can tell new throttle notices from
    // those of the sign-in.
    const int throttleNotices = daemonHad(QStringLiteral("bandwidthThrottleChanged"));

    // Declared outside the row because two of its lambdas share it by reference: the step sets it
    // and the reading looks at it afterwards. It has to live until reachEach() is done with the
    // list.
    bool toldEmpty = false;
    QList<Row> cleanup;
    cleanup << toggled(QStringLiteral("Periodic Archive Cleanup"), "AutomaticSync", ticked(QStringLiteral("Periodic Archive Cleanup")))
            << numbered(QStringLiteral("Archive Cleanup every number of days"), 12, "mNumberOfDays")
            << numbered(QStringLiteral("Archive Cleanup files percentage"), 7, "mPercentageOfFiles")
            << Row{QStringLiteral("About Archive Cleanup"), [this] { press(QStringLiteral("About Archive Cleanup")); },
                          QStringLiteral("the help bubble on screen"),
                          [] { return screenShows(QStringLiteral("Cleanup Percentage")) ? QStringLiteral("shown") : QStringLiteral("not shown"); },
                          QStringLiteral("shown")}
            << Row{QStringLiteral("Know more"), [this] { press(QStringLiteral("Know more")); },
                          QStringLiteral("the FAQ pages opened"),
                          [this] { return QString::number(openedPagesHolding(QStringLiteral("/online-backup-mac-faq"))); },
                          QStringLiteral("1")}
            << Row{QStringLiteral("Cleanup Now"),
                          [this, &toldEmpty] {
                              // Armed before Cleanup Now is pressed, since the message comes as
                              // the answer to it. The step notes that the message appeared and
                              // closes it; the note is needed because nothing is left on screen to
                              // read by then.
                              whenShown(QStringLiteral("Unable to proceed as your backup set is empty"), [this, &toldEmpty] {
                                  toldEmpty = true;
                                  press(QStringLiteral("OK"));
                              }, QAccessible::StaticText);
                              press(QStringLiteral("Cleanup Now"));
                          },
                          QStringLiteral("what the cleanup of an empty backup set says"),
                          [&toldEmpty] { return toldEmpty ? QStringLiteral("told") : QStringLiteral("not told"); },
                          QStringLiteral("told")}
            << pageTab(QStringLiteral("Bandwidth Throttle"), QStringLiteral("Throttle value"));
    expectARowForEveryControl(QStringLiteral("Save Settings"), cleanup,
                              {QStringLiteral("Save Settings"), QStringLiteral("General"), QStringLiteral("Exclusions"),
                               QStringLiteral("Archive Cleanup")});
    // The last of these rows opens Bandwidth Throttle, which is why the next list starts on that
    // part without opening it. It is also why the two parts have separate lists: each is compared
    // with the screen while its own controls are shown.
    reachEach(cleanup);

    QList<Row> bandwidth;
    bandwidth << Row{QStringLiteral("Throttle value"),
                            [this] {
                                setValue(QStringLiteral("Throttle value"), 40);
                                save();
                            },
                            QStringLiteral("the daemon's preference file"),
                            [this, preferences] {
                                // The daemon's preference file holds a dictionary for each
                                // account, so the value is looked up in two steps, first the
                                // account and then the key. A missing account gives an empty map,
                                // and the row then fails on the missing value instead of crashing.
                                return said(PlistReadBack::dictionary(preferences).value(kAccount).toMap().value(
                                    QStringLiteral("BandwidthThrottleKey")));
                            },
                            QStringLiteral("40")}
              << Row{QStringLiteral("Auto-pause"),
                            [this] {
                                // The expected "yes" is fixed and not worked out from the state
                                // before, so the row relies on Auto-pause being off when it
                                // starts.
                                toggle(QStringLiteral("Auto-pause"));
                                save();
                            },
                            QStringLiteral("the daemon's preference file"),
                            [this, preferences] {
                                return yesNo(PlistReadBack::dictionary(preferences).value(kAccount).toMap().value(
                                    QStringLiteral("EnableBandwidthThrottleKey")));
                            },
                            QStringLiteral("yes")}
              << Row{QStringLiteral("Computer not in use"),
                            [this] {
                                setValue(QStringLiteral("Computer not in use"), 70);
                                save();
                            },
                            QStringLiteral("the daemon's preference file, then the daemon's throttle notices"),
                            [this, preferences, throttleNotices] {
                                // Expects "70|1": the percentage stored for the account, and 1 if
                                // the daemon has had more throttle notices than at the start of
                                // the test. The exact number is left open, because the rows before
                                // this one save as well.
                                return said(PlistReadBack::dictionary(preferences).value(kAccount).toMap().value(
                                           QStringLiteral("BandwidthThrottleForIdleKey")))
                                     + QLatin1Char('|')
                                     + QString::number(daemonHad(QStringLiteral("bandwidthThrottleChanged")) > throttleNotices);
                            },
                            QStringLiteral("70|1")};
    reachEach(bandwidth);
    // Here the comparison follows the rows, so it sees the part as it stands with Auto-pause
    // switched on. The cleanup rows are added because the row for the Bandwidth Throttle tab
    // itself is among them; without them that tab would count as a control with no row.
    expectARowForEveryControl(QStringLiteral("Save Settings"), bandwidth + cleanup,
                              {QStringLiteral("Save Settings"), QStringLiteral("General"),
                               QStringLiteral("Exclusions"), QStringLiteral("Archive Cleanup"), QStringLiteral("Computer in use")});
}

// The Exclusions part holds the exclusion view the Backup tab's window
// shows too; Save Settings saves it. A name to exclude, added and removed.
TEST_F(SettingsControlsRoad, TheExclusionsPartsNamesAreSavedAndReadBack)
{
    showSettings();
    press(QStringLiteral("Exclusions"), QAccessible::PageTab);
    find(QStringLiteral("Excluded files and folders"));
    const auto excludedName = [this] {
        return said(entryOf(ApplicationFile::AppDefaultSettings)
                        .value(QStringLiteral("Partial File Exclusion"))
                        .toMap()
                        .value(QStringLiteral("*.tmp")));
    };
    const auto shown = [this](const QString &name) {
        return isShown(name) ? QStringLiteral("shown") : QStringLiteral("not shown");
    };
    QList<Row> rows;
    // The rows form one chain: show the names' list, add a name, clear the selection, select the
    // name, remove it. Moving one of them breaks those after it, as the list and its buttons
    // depend on what was done before.
    rows << Row{QStringLiteral("Names containing"), [this] { toggle(QStringLiteral("Names containing")); },
                       QStringLiteral("the names' list on screen"), [shown] { return shown(QStringLiteral("Excluded names")); },
                       QStringLiteral("shown")}
         << Row{QStringLiteral("Add a name"),
                       [this] {
                           // enterText() is given no control to write to, so it depends on the
                           // press just before it having opened a place for the new name. The save
                           // is part of the step because the row reads the file, not the list.
                           press(QStringLiteral("Add a name"));
                           enterText(QStringLiteral("*.tmp"));
                           save();
                       },
                       QStringLiteral("the names excluded in the settings file"), excludedName, QStringLiteral("1")}
         // Going to the other list and back leaves no name selected.
         << Row{QStringLiteral("Files and folders"), [this] { toggle(QStringLiteral("Files and folders")); },
                       QStringLiteral("the files' list on screen"),
                       [shown] { return shown(QStringLiteral("Excluded files and folders")); }, QStringLiteral("shown")}
         << Row{QStringLiteral("Names containing"), [this] { toggle(QStringLiteral("Names containing")); },
                       QStringLiteral("the names' list on screen"), [shown] { return shown(QStringLiteral("Excluded names")); },
                       QStringLiteral("shown")}
         << Row{QStringLiteral("Excluded names"),
                       [this] { selectRow(QStringLiteral("Excluded names"), QStringLiteral("*.tmp")); },
                       QStringLiteral("the name's remove button"),
                       [this] { return enabledState(QStringLiteral("Remove the selected name")); },
                       QStringLiteral("enabled")}
         << Row{QStringLiteral("Remove the selected name"),
                       [this] {
                           // Works on the name the row before has selected. It saves too, since
                           // removing a name from the list alone would leave it in the settings
                           // file.
                           press(QStringLiteral("Remove the selected name"));
                           save();
                       },
                       QStringLiteral("the names excluded in the settings file"), excludedName, QStringLiteral("<none>")};
    // The files' list, its buttons and the hidden files' box have their
    // rows in the exclusion window's road, which shows the same view.
    expectARowForEveryControl(QStringLiteral("Save Settings"), rows,
                              {QStringLiteral("Save Settings"), QStringLiteral("General"), QStringLiteral("Exclusions"),
                               QStringLiteral("Archive Cleanup"), QStringLiteral("Bandwidth Throttle"),
                               QStringLiteral("Excluded files and folders"), QStringLiteral("Add files and folders"),
                               QStringLiteral("Remove the selected files and folders"), QStringLiteral("Exclude hidden files")});
    // Starts only after the comparison above, which needs the screen as the Exclusions part first
    // shows it, with the files' list and its buttons.
    reachEach(rows);
}
