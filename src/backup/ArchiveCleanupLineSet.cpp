#include "backup/ArchiveCleanupLineSet.h"

#include <cstring>
#include <utility>

namespace {

constexpr quint64 finalMix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

} // namespace

ArchiveCleanupLineSet::ArchiveCleanupLineSet(qint64 expectedLines)
{
    mSlots.resize(sizeFor(size_t(qMax<qint64>(0, expectedLines))));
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
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, p, size_t(left));
        lane(word ^ (quint64(left) << 56));
    }
    Fingerprint print{finalMix(a), finalMix(b ^ a) & ~kMark};
    if (print.isEmpty())
        print.b = 2;
    return print;
}

size_t ArchiveCleanupLineSet::slotOf(const Fingerprint &print) const
{
    return size_t((unsigned __int128)print.a * mSlots.size() >> 64);
}

const ArchiveCleanupLineSet::Fingerprint &ArchiveCleanupLineSet::slotFor(const Fingerprint &print) const
{
    const size_t size = mSlots.size();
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
    if (sizeFor(mUsed + 1) > mSlots.size())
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
    if (!slot.isEmpty())
        slot.b |= kMark;
}

void ArchiveCleanupLineSet::grow()
{
    std::vector<Fingerprint> old(mSlots.size() * 2);
    old.swap(mSlots);
    for (const Fingerprint &print : old) {
        if (!print.isEmpty())
            slotFor(print) = print;
    }
}
