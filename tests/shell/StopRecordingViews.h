#pragma once

#include "backup/BackupViewController.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"

// Views that count the stop requests the main controller sends them, and
// the restore view's trusted-device window and re-indexing stop.
struct StopRecordingBackupView : BackupViewController {
    int stops = 0;
    void stopProcess(ProgressViewController *) override { ++stops; }
};
struct StopRecordingRemoteView : RemoteViewController {
    int stops = 0;
    int reindexStops = 0;
    bool trustedDeviceWindow = false;
    void stopProcess() override { ++stops; }
    void stopReIndexing() override { ++reindexStops; }
    bool isTrustedDeviceWindowVisible() const override { return trustedDeviceWindow; }
};
struct StopRecordingLocalView : LocalBackupViewController {
    int stops = 0;
    void stopLocalBackup() override { ++stops; }
};
