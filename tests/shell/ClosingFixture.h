#pragma once

// The real main controller with the real views, as the close of its window
// meets them.

#include "QuestionClicks.h"
#include "StopRecordingViews.h"
#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/SettingsFile.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainController.h"
#include "session/SessionValues.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The real main controller and backup views, the steps it takes toward them
// recorded; its questions answered by the title clicked, its quit recorded.
struct Closing {
    OVMainController main;
    BackupViewController *backup = new BackupViewController;
    RemoteViewController *remote = new RemoteViewController;
    RemoteStops remoteStops{remote};
    LocalBackupViewController *local = new LocalBackupViewController;
    SettingsViewController *settings = new SettingsViewController;
    SchedulerController *scheduler = new SchedulerController;
    // The real scheduler's saves, told by the saved-changes box each asks for.
    int schedulerSaves = 0;
    LoginViewController *signIn = new LoginViewController;
    // Unscripted questions take the first button.
    QuestionClicks clicks;
    QStringList questions;
    QStringList steps;
    int terminations = 0;
    int backupStops() const { return int(steps.count(QStringLiteral("backup.stopProcess"))); }
    int localStops() const { return int(steps.count(QStringLiteral("local.stopLocalBackup"))); }

    Closing()
    {
        QObject::connect(&main, &OVMainController::stepTaken, &main,
                         [this](const QString &step) { steps.append(step); });
        main.setMBackupViewController(backup);
        main.setMRemoteViewController(remote);
        main.setMLocalBackupViewController(local);
        main.setSettingsViewController(settings);
        main.setSchedulerController(scheduler);
        main.setMLoginViewController(signIn);
        main.setDelayScale(0);
        main.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            questions << message;
            return clicks.answer(message, buttons);
        };
        main.neighbours.quit = [this] { ++terminations; };
        QObject::connect(scheduler, &SchedulerController::saveChangesBoxHiddenRequested, &main, [this](bool hidden) {
            if (!hidden)
                ++schedulerSaves;
        });
        QFile::remove(notificationDetails());
        // An edit of the pane that only its save takes to the file: the
        // wake-up box cleared where the default is on.
        QFile::remove(settingsFile());
        settings->controls().wakeupFromSleepCheckboxBtn->setChecked(false);
    }
    static QString settingsFile() { return SessionValues::applicationFile(ApplicationFile::AppDefaultSettings); }
    static bool settingsSaved()
    {
        const QVariantMap alice = platform::PropertyList::readDictionary(settingsFile()).value("alice").toMap();
        return alice.contains(SettingsKeys::kSleepWakeupMode) && !alice.value(SettingsKeys::kSleepWakeupMode).toBool();
    }
    // The scheduler's notification details of the account, which every way
    // out leaves for the monitor.
    static QString notificationDetails() { return SessionValues::keyPath("NotificationDetailsFilePath", "alice"); }
    static bool notificationDetailsWritten() { return QFileInfo::exists(notificationDetails()); }
};
