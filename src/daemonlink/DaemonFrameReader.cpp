/*
 * Collects raw bytes in one buffer and slices length-prefixed bodies out of it by advancing a read
 * offset. append() and next() each check the header that then stands at the offset, so an overlong
 * one is noticed whichever call exposes it.
 */
#include "daemonlink/DaemonFrameReader.h"

#include <QtEndian>

namespace {

// The consumed front is dropped once it is this large and at least half of
// the buffer.
constexpr qsizetype kCompactAfter = 64 * 1024;

} // namespace

void DaemonFrameReader::append(const QByteArray &bytes)
{
    if (isRefused() || bytes.isEmpty())
        return;
    // Waiting for half the buffer keeps the bytes moved no more than those dropped: 100,000
    // consumed of 150,000 are dropped, of 300,000 they stay.
    if (mOffset >= kCompactAfter && mOffset * 2 >= mBuffer.size()) {
        mBuffer.remove(0, mOffset);
        mOffset = 0;
    }
    mBuffer.append(bytes);
    refuseIfTooLong();
}

std::optional<quint64> DaemonFrameReader::announcedLength() const
{
    if (bufferedBytes() < kHeaderSize)
        return std::nullopt;
    return qFromLittleEndian<quint64>(mBuffer.constData() + mOffset);
}

void DaemonFrameReader::refuseIfTooLong()
{
    const std::optional<quint64> length = announcedLength();
    // A length of exactly kMaxFrameLength still passes.
    if (length && *length > kMaxFrameLength)
        mRefusal = QStringLiteral("Frame of %1 bytes is longer than allowed").arg(*length);
}

bool DaemonFrameReader::hasFrame() const
{
    if (isRefused())
        return false;
    const std::optional<quint64> length = announcedLength();
    // A length exists only once eight bytes are held, so the subtraction cannot go negative before
    // the unsigned cast.
    return length && quint64(bufferedBytes() - kHeaderSize) >= *length;
}

std::optional<QByteArray> DaemonFrameReader::next()
{
    if (!hasFrame())
        return std::nullopt;
    const qsizetype length = qsizetype(*announcedLength());
    QByteArray body = mBuffer.mid(mOffset + kHeaderSize, length);
    mOffset += kHeaderSize + length;
    if (mOffset == mBuffer.size()) {
        mBuffer.clear();
        mOffset = 0;
    }
    // The header after this body may already be here and be too long.
    refuseIfTooLong();
    return body;
}

void DaemonFrameReader::clear()
{
    mBuffer.clear();
    mOffset = 0;
    mRefusal.clear();
}
