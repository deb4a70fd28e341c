#pragma once

#include "restore/RemoteViewController.h"

// The restore view counts the stop requests the main controller sends it,
// and answers for its trusted-device window and re-indexing stop, until its
// own developer replaces it by the real view.
struct StopRecordingRemoteView : RemoteViewController {
    int stops = 0;
    int reindexStops = 0;
    bool trustedDeviceWindow = false;
    void stopProcess() override { ++stops; }
    void stopReIndexing() override { ++reindexStops; }
    bool isTrustedDeviceWindowVisible() const override { return trustedDeviceWindow; }
};
