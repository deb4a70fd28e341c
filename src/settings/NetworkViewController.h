#pragma once

#include "shell/OVViewController.h"

// The bandwidth settings, shown in the backup view's bandwidth window.
class NetworkViewController : public OVViewController {
    Q_OBJECT
public:
    explicit NetworkViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("NetworkView"), parent) {}

    virtual void loadPrefrences() {}
};
