#pragma once

#include "storage/operations/FileSystemNode.h"

#include <QList>
#include <QString>

class ZarnVersionHistoryController;

// The version table's side of ZarnVersionHistoryController. Each start ends
// in exactly one of these calls, on the thread that started it.
class ZarnVersionHistoryControllerDelegateProtocol {
public:
    virtual ~ZarnVersionHistoryControllerDelegateProtocol() = default;

    // One row per version; possibly none when the utility's lines held none.
    virtual void ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *controller,
                                                                   const QList<FileSystemNode> &versions) = 0;
    // The utility's error text, unchanged.
    virtual void ZarnVersionHistoryDidFailWithError(const QString &error,
                                                    ZarnVersionHistoryController *controller) = 0;
    virtual void ZarnVersionHistoryDidCancel(ZarnVersionHistoryController *controller) { Q_UNUSED(controller); }
};
