/*
 * Checks that a reader cuts a byte stream into the bodies it carries, where a frame is an
 * eight-byte little-endian length followed by that many bytes. Helpers build frames and feed a
 * stream in pieces, draining the reader after each piece, so that a result may not depend on where
 * the pieces break. A length above the limit puts the reader into a refused state that lasts until
 * it is cleared.
 */
#include "daemonlink/DaemonFrameReader.h"

#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray header(quint64 length)
{
    // The bytes may start uninitialized because the 64-bit write fills all eight of them.
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(length, bytes.data());
    return bytes;
}

QByteArray frame(const QByteArray &body)
{
    return header(quint64(body.size())) + body;
}

struct Outcome {
    QList<QByteArray> bodies;
    bool refused = false;
};

// Feeds the stream in pieces of the given size (0: whole) and takes every
// body that becomes ready after each piece.
Outcome read(const QByteArray &stream, qsizetype piece)
{
    DaemonFrameReader reader;
    Outcome outcome;
    const qsizetype step = piece > 0 ? piece : qMax<qsizetype>(1, stream.size());
    for (qsizetype at = 0; at < stream.size(); at += step) {
        reader.append(stream.mid(at, step));
        // The loop ends on an empty optional, not on an empty body: a frame of length 0 still
        // yields a value, and the frames behind it must be taken too.
        while (std::optional<QByteArray> body = reader.next())
            outcome.bodies.append(*body);
    }
    outcome.refused = reader.isRefused();
    return outcome;
}

struct StreamCase {
    const char *name;
    QByteArray stream;
    QList<QByteArray> bodies;
    bool refused;
};

} // namespace

TEST(DaemonFrameReader, CutsAnyStreamIntoItsBodiesWhateverThePieces)
{
    const QByteArray ping = R"({"type":"PingMessage","data":{}})";
    const QByteArray other = R"({"type":"ScanningLabel"})";
    const QList<StreamCase> cases{
        {"one frame", frame(ping), {ping}, false},
        {"two frames back to back", frame(ping) + frame(other), {ping, other}, false},
        {"empty bodies between others", frame({}) + frame(ping) + frame({}), {{}, ping, {}}, false},
        {"a body that is not JSON is still a body", frame("not json"), {"not json"}, false},
        {"incomplete header", header(5).left(7), {}, false},
        {"incomplete body", header(5) + "abc", {}, false},
        {"longest allowed length is awaited", header(DaemonFrameReader::kMaxFrameLength), {}, false},
        {"one byte longer is refused", header(DaemonFrameReader::kMaxFrameLength + 1), {}, true},
        {"frames before a refused header are kept", frame(ping) + header(quint64(1) << 40) + frame(other),
         {ping}, true},
    };
    for (const StreamCase &c : cases) {
        // Pieces of 1 split every header, pieces of 3 straddle its end at byte 8, and 9 takes a
        // header with the first byte behind it.
        for (qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(9)}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", pieces of " << piece);
            const Outcome outcome = read(c.stream, piece);
            EXPECT_EQ(outcome.bodies, c.bodies);
            EXPECT_EQ(outcome.refused, c.refused);
        }
    }
}

TEST(DaemonFrameReader, RefusalHoldsUntilClearedAndClearingStartsAfresh)
{
    DaemonFrameReader reader;
    reader.append(header(DaemonFrameReader::kMaxFrameLength + 1));
    ASSERT_TRUE(reader.isRefused());
    EXPECT_FALSE(reader.refusal().isEmpty());
    // A well-formed frame is no way out of the refusal: it is appended but not handed out.
    reader.append(frame("{}"));
    EXPECT_FALSE(reader.next().has_value());

    reader.clear();
    EXPECT_FALSE(reader.isRefused());
    EXPECT_EQ(reader.bufferedBytes(), 0);
    reader.append(frame("{}"));
    // A missing body turns into "none" and fails the comparison.
    EXPECT_EQ(reader.next().value_or("none"), QByteArray("{}"));
}

TEST(DaemonFrameReader, ManySmallFramesInOneBufferAreAllCut)
{
    // Bodies are taken by an offset: a long run of frames must come out
    // whole and in order, with nothing left over, across several appends.
    constexpr int kFrames = 200000;
    QByteArray stream;
    for (int i = 0; i < kFrames; ++i)
        stream += frame(QByteArray::number(i % 10));
    DaemonFrameReader reader;
    int taken = 0;
    // Each frame is 9 bytes, so the stream has 1800000; 100003 is 9 * 11111 + 4, so the first
    // piece ends four bytes into a header, and 18 appends are needed.
    for (qsizetype at = 0; at < stream.size(); at += 100003) {
        reader.append(stream.mid(at, 100003));
        while (std::optional<QByteArray> body = reader.next()) {
            ASSERT_EQ(*body, QByteArray::number(taken % 10));
            ++taken;
        }
    }
    EXPECT_EQ(taken, kFrames);
    EXPECT_EQ(reader.bufferedBytes(), 0);
}
