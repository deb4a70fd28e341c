/*
 * Builds password-protected zip archives in memory and reads single entries back. Writing deflates
 * an entry, puts a 12-byte header in front, encrypts both and hands the result to minizip as raw
 * bytes; the archive goes through a scratch file that is then read and deleted. Reading reverses
 * this and accepts the content only if size and CRC-32 agree. The cipher state depends on each
 * byte before, so header and content must pass through one cipher object, in order.
 */
#include "foundation/core/EncryptedZip.h"

#include "platform/PrivateTempDir.h"

#include <QFile>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <memory>

namespace {

// Counts as part of an entry's compressed size, though not of its content.
constexpr int kHeaderSize = 12;
constexpr uLong kEncryptedFlag = 1;

// The traditional cipher: three keys updated with every clear byte.
class TraditionalCipher {
public:
    // The password bytes, in order, bring the fixed starting keys to the state from which the
    // header is processed.
    explicit TraditionalCipher(const QByteArray &password)
    {
        for (const char c : password)
            update(quint8(c));
    }
    quint8 encrypt(quint8 clear)
    {
        const quint8 out = clear ^ streamByte();
        update(clear);
        return out;
    }
    quint8 decrypt(quint8 cipher)
    {
        // The keys advance with the clear byte here as in encrypt(). Feeding them the encrypted
        // byte would make the two sides differ from the second byte on.
        const quint8 clear = cipher ^ streamByte();
        update(clear);
        return clear;
    }

private:
    static quint32 crcStep(quint32 crc, quint8 byte)
    {
        // One table step of CRC-32, without the inversion that crc32() applies before and after.
        static const z_crc_t *table = get_crc_table();
        return quint32(table[(crc ^ byte) & 0xff]) ^ (crc >> 8);
    }
    quint8 streamByte() const
    {
        // The product is taken in unsigned 32 bits, since two 16-bit factors can exceed a signed
        // int. With the starting third key 0x34567890, t is 0x7892 and the resulting byte is 0xab.
        const quint16 t = quint16(mKeys[2] | 2);
        return quint8((quint32(t) * (t ^ 1)) >> 8);
    }
    void update(quint8 clear)
    {
        // The order matters: the second key uses the new first key, and the third uses the top
        // byte of the new second key. Sums and products wrap modulo 2^32, as the cipher requires.
        mKeys[0] = crcStep(mKeys[0], clear);
        mKeys[1] = (mKeys[1] + (mKeys[0] & 0xff)) * 134775813u + 1;
        mKeys[2] = crcStep(mKeys[2], quint8(mKeys[1] >> 24));
    }

    quint32 mKeys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

std::optional<QByteArray> rawDeflate(const QByteArray &content)
{
    z_stream stream{};
    // Negative window bits give a bare deflate stream without zlib header and trailer, the form a
    // zip entry holds.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound gives the worst-case size, so one call with Z_FINISH can complete the stream;
    // the buffer is cut to the real length afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(content.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData()));
    stream.avail_in = uInt(content.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    out.resize(qsizetype(stream.total_out));
    return out;
}

std::optional<QByteArray> rawInflate(const QByteArray &compressed, qint64 expectedSize)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    // The buffer has exactly the declared size. A stream that yields more cannot reach
    // Z_STREAM_END, and one that yields less fails the total_out comparison.
    QByteArray out(qsizetype(expectedSize), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (status != Z_STREAM_END || qint64(stream.total_out) != expectedSize)
        return std::nullopt;
    return out;
}

quint32 checksum(const QByteArray &data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

struct UnzipCloser {
    void operator()(void *archive) const { unzClose(archive); }
};
using UnzipHandle = std::unique_ptr<void, UnzipCloser>;

UnzipHandle openArchive(const QString &path)
{
    return UnzipHandle(unzOpen64(QFile::encodeName(path).constData()));
}

// The stored form of one entry: the 12-byte header and the deflated
// content, encrypted.
std::optional<QByteArray> encryptedEntry(const QByteArray &content, const QByteArray &password)
{
    const auto compressed = rawDeflate(content);
    if (!compressed)
        return std::nullopt;
    // Taken over the clear content: it supplies the header's check bytes here and is what a reader
    // compares after inflating.
    const quint32 crc = checksum(content);
    QByteArray header(kHeaderSize, Qt::Uninitialized);
    // Ten random bytes make equal contents encrypt differently. If the crypto library cannot be
    // opened, the forwarder returns 0 and the entry fails.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(header.data()), kHeaderSize - 2) != 1)
        return std::nullopt;
    // The last two header bytes let a reader tell a wrong password.
    header[kHeaderSize - 2] = char(crc >> 16);
    // For a CRC of 0x12345678 the header ends in 0x34, 0x12; readEntry() tests the last one.
    header[kHeaderSize - 1] = char(crc >> 24);
    TraditionalCipher cipher(password);
    QByteArray stored = header + *compressed;
    for (char &byte : stored)
        byte = char(cipher.encrypt(quint8(byte)));
    return stored;
}

bool addEntry(zipFile zip, const EncryptedZip::Entry &entry, const QByteArray &password, const zip_fileinfo &info)
{
    const auto stored = encryptedEntry(entry.content, password);
    if (!stored)
        return false;
    // Raw mode: the library stores our bytes as they are, marked encrypted.
    bool ok = zipOpenNewFileInZip4_64(zip, entry.name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, 0, kEncryptedFlag, 0)
              == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, stored->constData(), unsigned(stored->size())) == ZIP_OK;
    // In raw mode the library sees only stored bytes, so the clear size and CRC must be supplied
    // at closing. The close stands before "&& ok" so that it runs even after a failed write.
    return zipCloseFileInZipRaw64(zip, ZPOS64_T(entry.content.size()), checksum(entry.content)) == ZIP_OK && ok;
}

bool writeArchiveFile(const QString &path, const QList<EncryptedZip::Entry> &entries, const QByteArray &password,
                      const QDateTime &modified)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    zip_fileinfo info{};
    // Zip times carry no zone, so local time is written.
    const QDateTime local = modified.toLocalTime();
    info.tmz_date.tm_sec = uInt(local.time().second());
    info.tmz_date.tm_min = uInt(local.time().minute());
    info.tmz_date.tm_hour = uInt(local.time().hour());
    info.tmz_date.tm_mday = uInt(local.date().day());
    // tm_mon counts from 0 and QDate from 1: December is stored as 11.
    info.tmz_date.tm_mon = uInt(local.date().month() - 1);
    info.tmz_date.tm_year = uInt(local.date().year());
    bool ok = true;
    for (const EncryptedZip::Entry &entry : entries)
        ok = ok && addEntry(zip, entry, password, info);
    // After a failed entry the loop adds no more, but the archive is still closed to release its
    // handle.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace

QByteArray EncryptedZip::archive(const QList<Entry> &entries, const QByteArray &password, const QDateTime &modified)
{
    // minizip writes to a path here, hence the scratch file. Contents reach it only in encrypted
    // form, and it is removed whether or not writing worked.
    const QString scratch = platform::PrivateTempDir::createUniqueFile(QStringLiteral("zip-XXXXXX.zip"));
    if (scratch.isEmpty())
        return {};
    QByteArray bytes;
    if (writeArchiveFile(scratch, entries, password, modified)) {
        QFile file(scratch);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    QFile::remove(scratch);
    return bytes;
}

QByteArray EncryptedZip::singleEntryArchive(const QString &entryName, const QByteArray &content,
                                            const QByteArray &password, const QDateTime &modified)
{
    return archive({Entry{entryName, content}}, password, modified);
}

std::optional<QStringList> EncryptedZip::entryNames(const QString &archivePath)
{
    UnzipHandle archive = openArchive(archivePath);
    if (!archive)
        return std::nullopt;
    QStringList names;
    int status = unzGoToFirstFile(archive.get());
    while (status == UNZ_OK) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        names.append(QString::fromUtf8(name));
        status = unzGoToNextFile(archive.get());
    }
    // Only the end-of-list status means the whole directory was read; any other stop discards the
    // names gathered so far.
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return std::nullopt;
    return names;
}

std::optional<QByteArray> EncryptedZip::readEntry(const QString &archivePath, const QString &entryName,
                                                  const QByteArray &password, qint64 maxSize)
{
    UnzipHandle archive = openArchive(archivePath);
    if (!archive || unzLocateFile(archive.get(), entryName.toUtf8().constData(), 1) != UNZ_OK)
        return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    const bool deflated = info.compression_method == Z_DEFLATED;
    // The sizes are checked before anything is allocated from them. The extra 1024 bytes leave
    // room for data that deflate makes larger: with maxSize 1000, up to 2036 stored bytes pass.
    // maxSize must not be negative, since the cast would make it a huge limit.
    if (!(info.flag & kEncryptedFlag) || (!deflated && info.compression_method != 0)
        || info.compressed_size < ZPOS64_T(kHeaderSize) || info.uncompressed_size > quint64(maxSize)
        || info.compressed_size > quint64(maxSize) + kHeaderSize + 1024)
        return std::nullopt;

    int method = 0;
    int level = 0;
    // The last argument asks for raw bytes, so the library neither decrypts nor inflates.
    if (unzOpenCurrentFile2(archive.get(), &method, &level, 1) != UNZ_OK)
        return std::nullopt;
    QByteArray stored(qsizetype(info.compressed_size), Qt::Uninitialized);
    const int got = unzReadCurrentFile(archive.get(), stored.data(), unsigned(stored.size()));
    unzCloseCurrentFile(archive.get());
    if (got != stored.size())
        return std::nullopt;

    TraditionalCipher cipher(password);
    for (char &byte : stored)
        byte = char(cipher.decrypt(quint8(byte)));
    // With a data descriptor the check byte comes from the modification time.
    const quint8 check = (info.flag & 0x8) ? quint8(info.dosDate >> 8) : quint8(info.crc >> 24);
    // A single byte lets about one wrong password in 256 through; the size and CRC checks below
    // catch those.
    if (quint8(stored[kHeaderSize - 1]) != check)
        return std::nullopt;
    const QByteArray body = stored.mid(kHeaderSize);
    const auto content = deflated ? rawInflate(body, qint64(info.uncompressed_size)) : std::optional<QByteArray>(body);
    if (!content || quint64(content->size()) != info.uncompressed_size || checksum(*content) != quint32(info.crc))
        return std::nullopt;
    return content;
}

