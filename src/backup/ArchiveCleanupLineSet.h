#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// A set of list lines kept as 128-bit fingerprints, never as copies: the
// archive-cleanup lists hold millions of paths. Two distinct lines sharing
// one fingerprint are as unlikely as anything a cleanup could meet.
class ArchiveCleanupLineSet {
public:
    // Room for about this many lines; it grows past them.
    explicit ArchiveCleanupLineSet(qint64 expectedLines = 0);

    // True when the line was not there yet.
    bool insert(QByteArrayView line);
    bool contains(QByteArrayView line) const;
    qint64 size() const { return qint64(mUsed); }

    struct Fingerprint {
        quint64 a = 0;
        quint64 b = 0;
        bool isEmpty() const { return a == 0 && b == 0; }
        bool operator==(const Fingerprint &) const = default;
    };

private:
    static Fingerprint fingerprintOf(QByteArrayView line);
    // At most three slots in four taken.
    static size_t sizeFor(size_t lines) { return qMax<size_t>(64, lines + lines / 3 + 1); }
    size_t slotOf(const Fingerprint &print) const;
    bool place(const Fingerprint &print);
    void grow();

    std::vector<Fingerprint> mSlots;
    size_t mUsed = 0;
};
