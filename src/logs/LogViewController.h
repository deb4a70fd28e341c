#pragma once

#include "ui/OVViewController.h"

// The log viewer.
class LogViewController : public OVViewController {
    Q_OBJECT
public:
    explicit LogViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("LogView"), parent) {}

    // Shows the records of a period: 0 the last 7 days.
    virtual void DisplayLogsFrom(int period) { mPeriod = period; }
    int displayedPeriod() const { return mPeriod; }

private:
    int mPeriod = -1;
};
