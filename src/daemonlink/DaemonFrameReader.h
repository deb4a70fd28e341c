#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Cuts the daemon's byte stream into frame bodies: an 8-byte little-endian
// body length, then the body. Knows nothing of sockets: bytes go in with
// append(), whole bodies come out of next() in arrival order. A header that
// announces more than kMaxFrameLength bytes is refused at once instead of
// being waited for; the reader then stays refused until clear().
class DaemonFrameReader {
public:
    static constexpr quint64 kMaxFrameLength = 64ull * 1024 * 1024;
    static constexpr int kHeaderSize = 8;

    void append(const QByteArray &bytes);
    // The next whole body (possibly empty); nothing while it is incomplete or
    // once the stream is refused.
    std::optional<QByteArray> next();
    // Whether next() would give a body now.
    bool hasFrame() const;

    bool isRefused() const { return !mRefusal.isEmpty(); }
    QString refusal() const { return mRefusal; }
    // Bytes held that no body has taken yet.
    qsizetype bufferedBytes() const { return mBuffer.size() - mOffset; }
    void clear();

private:
    // The announced length of the frame at the read position, when its
    // header is complete.
    std::optional<quint64> announcedLength() const;
    void refuseIfTooLong();

    QByteArray mBuffer;
    // Bodies are taken by moving this offset; the consumed front is dropped
    // in one go now and then, so cutting many small frames stays linear.
    qsizetype mOffset = 0;
    QString mRefusal;
};
