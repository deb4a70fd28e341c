#pragma once

#include <QString>

// One row of the Time Machine table: a backup folder on a mounted volume
// and whether it belongs to the set.
class TimeMachineNode {
public:
    TimeMachineNode() = default;
    TimeMachineNode(const QString &path, bool checkState)
        : mPath(path)
        , mCheckState(checkState)
    {
    }

    QString Path() const { return mPath; }
    bool checkState() const { return mCheckState; }
    void setCheckState(bool state) { mCheckState = state; }

private:
    QString mPath;
    bool mCheckState = false;
};
