/*
 * Checks what the restore-set panel shows, as a picture and as text. The first test writes a
 * restore-set file, has the panel load it, renders the widget alone and saves the image. The
 * second needs no fixture: it feeds reply maps to the two static text functions and compares whole
 * strings, spacing included.
 */
#include "RestoreTestSupport.h"
#include "WindowFit.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

// The restore-set panel with a few rows, rendered offscreen so that a person
// can look at it. Set ORVANE_SCREENSHOT_DIR to keep the picture
// (scripts/screenshot-restore).
TEST_F(RestoreViewTest, RestoresetPanelRendersOffscreen)
{
    ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPath),
                                              QVariantMap{{QStringLiteral("Documents/Taxes 2023"), false},
                                                          {QStringLiteral("Documents/report.pdf"), true},
                                                          {QStringLiteral("Pictures/holiday.jpg"), true},
                                                          {QStringLiteral("notes.txt"), true}},
                                              platform::PlistFormat::Xml));
    panel.updateRestoreSet();
    ASSERT_EQ(panel.restoreFiles().size(), 4);
    QWidget *shown = panel.view();
    // Alone, out of the restore view's split view.
    shown->setParent(nullptr);
    shown->resize(360, 280);
    // setParent hides a widget, so show() has to come after the panel is detached.
    shown->show();
    const QImage picture = shown->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // grab() returns device pixels, so this equality holds only at a device pixel ratio of 1.
    EXPECT_EQ(picture.size(), QSize(360, 280));
    EXPECT_EQ(WindowFit::misdrawnRows(shown).join(QLatin1Char('\n')).toStdString(), "");

    // The directory is removed when scratch goes out of scope, so without the variable the picture
    // lasts only as long as the test.
    QTemporaryDir scratch;
    const QString keep = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    const QString folder = keep.isEmpty() ? scratch.path() : keep;
    // QImage::save creates no missing folders.
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("restore-set-panel.png"))));
}

TEST(RestoresetInfo, GetInfoTexts)
{
    // A fixed locale keeps the separators in the expected texts independent of the machine's
    // settings.
    const QLocale english(QStringLiteral("en"));
    struct Case {
        const char *name;
        bool drive;
        QVariantMap reply;
        QString text;
    };
    // Sizes are in decimal units, so 2500 bytes reads 2.5 KB and 4000 reads 4 KB. A date that
    // can't be parsed, such as "soon", drops its line instead of showing the raw text. The size
    // key is "FileSize" in online replies but "fileSize" in drive replies.
    const QList<Case> cases = {
        {"online folder", false,
         {{"FileSize", "2500 bytes"}, {"FileCount", "3"}, {"CreationTime", "2024/01/02 03:04:05"},
          {"ModificationTime", "2024/02/03 04:05:06"}},
         "Size of 'Docs' is 2.5 KB\nContains: 3 files\nDate Created: 01/02/2024 03:04:05\n"
         "Date Modified: 02/03/2024 04:05:06\n"},
        {"online file, unreadable date", false, {{"FileSize", "10"}, {"ModificationTime", "soon"}},
         "Size of 'Docs' is 10 bytes\n"},
        {"drive folder", true, {{"fileSize", "4000"}, {"FileCount", "1234"}},
         "Size of folder 'Docs'  is 4 KB\nContains: 1,234 files"},
        {"drive file", true, {{"fileSize", "4000"}, {"lastModifiedDate", "2024/01/02 03:04:05"}},
         "Size of file 'Docs'  is 4 KB\nDate Modified: 01/02/2024 03:04:05"},
        // Without a date the bytes are the stored ones, not a thousand times more.
        {"drive file without a date", true, {{"fileSize", "4000"}}, "Size of file 'Docs'  is 4 KB."},
        {"drive, size unknown", true, {{"fileSize", "-1"}},
         "Unable to retrieve the file size at this moment. Try again later. "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions get the full path, yet the texts name only its last part, "Docs".
        const QString text = c.drive ? RestoresetViewController::driveInfoText("/Mac/Docs", c.reply, english)
                                     : RestoresetViewController::onlineInfoText("/Mac/Docs", c.reply, english);
        EXPECT_EQ(text, c.text);
    }
}
