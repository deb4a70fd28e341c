#pragma once

#include <QString>

// One row of the exclusion settings view: a path or a name pattern, its
// check box (1 on, 0 off) and whether it is a file.
class SourceListNode {
public:
    SourceListNode() = default;
    SourceListNode(const QString &name, qint64 state, bool isAFile = false)
        : mName(name), mState(state), mIsAFile(isAFile) {}

    QString name() const { return mName; }
    void setName(const QString &name) { mName = name; }
    qint64 state() const { return mState; }
    void setState(qint64 state) { mState = state; }
    bool isAFile() const { return mIsAFile; }
    void setIsAFile(bool isAFile) { mIsAFile = isAFile; }

    // Folders before files; rows of one kind compare equal.
    int compare(const SourceListNode &other) const
    {
        if (mIsAFile == other.mIsAFile)
            return 0;
        return mIsAFile ? 1 : -1;
    }

    bool operator==(const SourceListNode &other) const = default;

private:
    QString mName;
    qint64 mState = 0;
    bool mIsAFile = false;
};
