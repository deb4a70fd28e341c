#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Decodes one output stream of a child process, line by line. Bytes are held
// back only until their line is complete, so a line (or a multi-byte
// character) split across reads comes out whole. Each line is read as UTF-8
// and, when it is not valid UTF-8, as Mac OS Roman, which is how the
// utility's older servers send names. Use one decoder per stream.
class UtilityLineDecoder {
public:
    // The complete lines of what has arrived so far, each with its "\n";
    // empty while no line has ended.
    QString decode(QByteArrayView bytes);
    // The unfinished last line, decoded; the decoder is empty afterwards.
    QString flush();
    bool hasPending() const { return !mPending.isEmpty(); }

    static QString decodeLine(QByteArrayView line);
    static QString fromMacOSRoman(QByteArrayView bytes);

private:
    QByteArray mPending;
};
