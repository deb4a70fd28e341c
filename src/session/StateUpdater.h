#pragma once

#include <QtGlobal>

// Told how an upload ended: 1 done (its temporary folder may go), 0 failed.
class StateUpdater {
public:
    virtual ~StateUpdater() = default;
    virtual void OperationState(qint64 state) = 0;
};
