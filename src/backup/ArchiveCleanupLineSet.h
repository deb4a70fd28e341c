#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdlib>
#include <memory>

// A set of list lines kept as 128-bit fingerprints, never as copies: the
// archive-cleanup lists hold millions of paths. Two distinct lines sharing
// one fingerprint are as unlikely as anything a cleanup could meet.
class ArchiveCleanupLineSet {
public:
    // Room for about this many lines; it grows past them.
    explicit ArchiveCleanupLineSet(qint64 expectedLines = 0);

    struct Fingerprint {
        quint64 a = 0;
        // Its lowest bit is the line's mark in the set, never part of the
        // fingerprint itself.
        quint64 b = 0;
        bool isEmpty() const { return a == 0 && b == 0; }
    };
    // A line's fingerprint, made once for every set the line is looked up in.
    static Fingerprint fingerprintOf(QByteArrayView line);

    // True when the line was not there yet.
    bool insert(QByteArrayView line) { return insert(fingerprintOf(line)); }
    bool insert(const Fingerprint &print);
    bool contains(QByteArrayView line) const { return contains(fingerprintOf(line)); }
    bool contains(const Fingerprint &print) const { return stateOf(print) != State::Absent; }
    qint64 size() const { return qint64(mUsed); }
    // Asks for the line's slot to be brought into the cache, a few lines
    // before it is looked up.
    void prefetch(const Fingerprint &print) const { __builtin_prefetch(&mSlots[slotOf(print)]); }

    // A line of the set may be marked once, so that one set serves where a
    // second set of some of its lines would be needed.
    enum class State { Absent, Unmarked, Marked };
    State stateOf(const Fingerprint &print) const;
    // Marks a line of the set; nothing for a line not in it.
    void mark(const Fingerprint &print);

private:
    static constexpr quint64 kMark = 1;
    // At most three slots in four taken.
    static size_t sizeFor(size_t lines) { return qMax<size_t>(64, lines + lines / 3 + 1); }
    size_t slotOf(const Fingerprint &print) const;
    // The slot holding the line, or the empty slot where it would go.
    Fingerprint &slotFor(const Fingerprint &print);
    const Fingerprint &slotFor(const Fingerprint &print) const;
    void grow();

    struct Free {
        void operator()(Fingerprint *table) const { std::free(table); }
    };
    using Slots = std::unique_ptr<Fingerprint[], Free>;
    static Slots emptySlots(size_t count);

    Slots mSlots;
    size_t mSize = 0;
    size_t mUsed = 0;
};
