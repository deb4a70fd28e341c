#pragma once

#include "shell/OVViewController.h"

// The exclusion lists.
class ExcludeViewController : public OVViewController {
    Q_OBJECT
public:
    explicit ExcludeViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("ExcludeView"), parent) {}

    virtual void loadTableViews() {}
    virtual void fetchPreferenceValuesFromFile() {}
    virtual void loadPartialExcludePreference() {}
    virtual void loadExcludePreference() {}
    virtual void lockExcludeDetails() {}
};
