#include "TestEnvironment.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The keys of the top dictionary of a property list that appear more than
// once. A reader keeps one of the values and drops the other without a word,
// so a key given twice is a value nobody sees.
QStringList repeatedTopKeys(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QStringList seen;
    QStringList repeated;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // plist > dict > key
            if (depth == 3 && reader.name() == QLatin1String("key")) {
                const QString key = reader.readElementText();
                --depth;
                if (seen.contains(key) && !repeated.contains(key))
                    repeated << key;
                seen << key;
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return repeated;
}

} // namespace

TEST(ShippedKeyDictionary, HoldsEachKeyOnce)
{
    // The check itself, on a small dictionary with a nested one.
    EXPECT_EQ(repeatedTopKeys("<plist><dict><key>A</key><string>1</string><key>B</key><dict><key>A</key>"
                              "<string>x</string></dict><key>A</key><string>2</string></dict></plist>"),
              QStringList{"A"});

    QFile shipped(TestEnvironment::shippedResourcesDir() + "/Localizable.plist");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(repeatedTopKeys(shipped.readAll()), QStringList());
}
