#pragma once

#include "ui/OVViewController.h"

// The advanced settings pane.
class AdvanceViewController : public OVViewController {
    Q_OBJECT
public:
    explicit AdvanceViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("AdvanceView"), parent) {}

    virtual void loadPrefrences() {}

    virtual void initialize() {}
};
