#pragma once

#include "storage/operations/ZarnDeleteJob.h"

// A delete of account or trash items on the server: the items go to one list
// file and one utility run deletes them.
class ZarnServerDeleteJob : public ZarnDeleteJob {
    Q_OBJECT
public:
    ZarnServerDeleteJob(const Setup &setup, bool fromTrash);

    virtual void start(const QStringList &items);

protected:
    // The list a delete starts from, with its traces.
    static QStringList traced(const QStringList &items);
    // One run over the list file; the delegate hears deleteDidStart first.
    void fireDeleteProcessForEngine(const QString &listPath);
    void runSucceeded() override { endSuccessfully(); }
    // Whether the computer's device file names the device deleted from.
    virtual bool usesDeviceFile() const { return false; }

private:
    bool mFromTrash;
};
