/*
 * Keeps fingerprints in one open-addressed table with linear probing, where an all-zero slot means
 * empty. Inserting, looking up, marking and growing share one probe, which ends only at a match or
 * an empty slot, so the table must never fill up. Insertion keeps to that by growing the table
 * before it probes.
 */
#include "backup/ArchiveCleanupLineSet.h"

#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

// Each step is reversible, so distinct inputs stay distinct. The high bits must be well mixed,
// since they choose the slot.
constexpr quint64 finalMix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Large tables go on huge pages where the system allows: a lookup is a
// random access, and on small pages nearly each one misses the address
// cache and each page is a fault of its own.
constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

ArchiveCleanupLineSet::Slots ArchiveCleanupLineSet::emptySlots(size_t count)
{
    const size_t bytes = count * sizeof(Fingerprint);
    void *table = nullptr;
    if (bytes >= kHugePage) {
        // aligned_alloc wants a multiple of the alignment: 3 MiB is rounded up to 4 MiB.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        table = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
        if (table)
            ::madvise(table, rounded, MADV_HUGEPAGE);
#endif
        // Unlike calloc, aligned_alloc leaves the memory unset, and stray bytes would pass for
        // lines.
        if (table)
            std::memset(table, 0, bytes);
    } else {
        table = std::calloc(count, sizeof(Fingerprint));
    }
    if (!table)
        throw std::bad_alloc();
    return Slots(static_cast<Fingerprint *>(table));
}

ArchiveCleanupLineSet::ArchiveCleanupLineSet(qint64 expectedLines)
    : mSize(sizeFor(size_t(qMax<qint64>(0, expectedLines))))
{
    // Set here and not in the initialiser list, because mSlots is declared before mSize and would
    // be initialised before the size is known.
    mSlots = emptySlots(mSize);
}

// Two lanes with different constants over 8-byte words.
ArchiveCleanupLineSet::Fingerprint ArchiveCleanupLineSet::fingerprintOf(QByteArrayView line)
{
    quint64 a = 0x9e3779b97f4a7c15ULL ^ quint64(line.size());
    quint64 b = 0x27d4eb2f165667c5ULL + quint64(line.size());
    const char *p = line.data();
    qsizetype left = line.size();
    auto lane = [&a, &b](quint64 word) {
        a = (a ^ word) * 0x100000001b3ULL;
        a ^= a >> 29;
        b = (b + word) * 0xc2b2ae3d27d4eb4fULL;
        b = (b << 31) | (b >> 33);
    };
    for (; left >= 8; p += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        lane(word);
    }
    // The last 1 to 7 bytes leave the word's top byte free for their count.
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, p, size_t(left));
        lane(word ^ (quint64(left) << 56));
    }
    Fingerprint print{finalMix(a), finalMix(b ^ a) & ~kMark};
    // An all-zero fingerprint would read as an empty slot. The value 2 avoids that and leaves the
    // mark bit clear.
    if (print.isEmpty())
        print.b = 2;
    return print;
}

size_t ArchiveCleanupLineSet::slotOf(const Fingerprint &print) const
{
    // Scales the fingerprint to 0..mSize-1 for any table size: half the 64-bit range in 134 slots
    // gives slot 67.
    return size_t((unsigned __int128)print.a * mSize >> 64);
}

const ArchiveCleanupLineSet::Fingerprint &ArchiveCleanupLineSet::slotFor(const Fingerprint &print) const
{
    const size_t size = mSize;
    for (size_t at = slotOf(print);; at = at + 1 == size ? 0 : at + 1) {
        const Fingerprint &slot = mSlots[at];
        if (slot.isEmpty() || (slot.a == print.a && (slot.b & ~kMark) == print.b))
            return slot;
    }
}

ArchiveCleanupLineSet::Fingerprint &ArchiveCleanupLineSet::slotFor(const Fingerprint &print)
{
    return const_cast<Fingerprint &>(std::as_const(*this).slotFor(print));
}

bool ArchiveCleanupLineSet::insert(const Fingerprint &print)
{
    // With 64 slots the 48th line needs 48 + 16 + 1 = 65, so the table doubles first. Growing
    // later would leave the slot reference pointing into the freed table.
    if (sizeFor(mUsed + 1) > mSize)
        grow();
    Fingerprint &slot = slotFor(print);
    if (!slot.isEmpty())
        return false;
    slot = print;
    ++mUsed;
    return true;
}

ArchiveCleanupLineSet::State ArchiveCleanupLineSet::stateOf(const Fingerprint &print) const
{
    const Fingerprint &slot = slotFor(print);
    if (slot.isEmpty())
        return State::Absent;
    return slot.b & kMark ? State::Marked : State::Unmarked;
}

void ArchiveCleanupLineSet::mark(const Fingerprint &print)
{
    Fingerprint &slot = slotFor(print);
    // Marking an empty slot would make it look taken by a line that was never inserted.
    if (!slot.isEmpty())
        slot.b |= kMark;
}

void ArchiveCleanupLineSet::grow()
{
    // The new table is allocated before anything is swapped, so a failed allocation leaves the set
    // as it was.
    const Slots old = std::exchange(mSlots, emptySlots(mSize * 2));
    const size_t oldSize = std::exchange(mSize, mSize * 2);
    for (size_t at = 0; at < oldSize; ++at) {
        // Slots depend on the table size, so each line is placed anew. Copying the whole slot
        // carries its mark along.
        if (!old[at].isEmpty())
            slotFor(old[at]) = old[at];
    }
}
