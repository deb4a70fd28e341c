/*
 * Exercises the helpers that centre windows, store the main window's frame, style buttons and keep
 * the application's look light. A frame travels through the preferences as text: saving writes
 * four numbers separated by blanks, and centring reads such a text back and places a window over
 * the middle of that rectangle. Some helpers are also called with a null widget, which they must
 * accept; where such a call has no expectation, returning from it is the whole check.
 */
#include "SavedMainWindowFrame.h"
#include "TestEnvironment.h"

#include "foundation/rules/ButtonTitle.h"
#include "foundation/rules/MainWindowFrame.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(HCUtilityStyling, CenterFrameForWindowUsesTheSavedMainWindowFrame)
{
    TestEnvironment env;
    QWidget window;
    window.resize(400, 300);
    // No frame has been saved yet, so there is nothing to centre on and the null rectangle comes
    // back.
    EXPECT_EQ(HCUtilityStyling::centerFrameForWindow(&window), QRectF());

    writeSavedMainWindowFrame(QStringLiteral("100 200 800 600 0 0 1440 900"));
    // The middle of the saved frame is 100 + 800 / 2 = 500 across and 200 + 600 / 2 = 500 up. Half
    // of the window's 400 by 300 is taken off, which gives 300 and 350. The last four numbers of
    // the text play no part. Without a window the size counts as zero, so the middle itself is
    // returned.
    EXPECT_EQ(HCUtilityStyling::centerFrameForWindow(&window), QRectF(300, 350, 400, 300));
    EXPECT_EQ(HCUtilityStyling::centerFrameForWindow(nullptr), QRectF(500, 500, 0, 0));

    // Split at single blanks: a doubled blank makes an empty part, read as 0.
    writeSavedMainWindowFrame(QStringLiteral("100  800 600"));
    // The parts are 100, an empty one, 800 and 600: still four, with 0 for y.
    EXPECT_EQ(HCUtilityStyling::centerFrameForWindow(&window), QRectF(100 + 400 - 200, 0 + 300 - 150, 400, 300));
    writeSavedMainWindowFrame(QStringLiteral("100 200 800"));
    // Three parts do not make a rectangle, so the text is treated as if no frame were saved.
    EXPECT_EQ(HCUtilityStyling::centerFrameForWindow(&window), QRectF());
}

TEST(HCUtilityStyling, SavedFrameRoundTripsThroughThePreferencesFile)
{
    TestEnvironment env;
    const QString path = MainWindowFrame::preferencesPath(MainWindowFrame::applicationIdentifier());
    QDir().mkpath(QFileInfo(path).path());
    // An unrelated entry goes in first, because saving a frame must add to the dictionary and not
    // replace the whole file.
    ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{QStringLiteral("Other"), 1}}));
    ASSERT_TRUE(MainWindowFrame::saveFrame(QRectF(10.5, 20, 640, 480)));
    const QVariantMap stored = platform::PropertyList::readDictionary(path);
    // Whole numbers are written without decimals, and 10.5 keeps its fraction.
    EXPECT_EQ(stored.value(MainWindowFrame::entryKey()).toString(), QStringLiteral("10.5 20 640 480"));
    EXPECT_EQ(stored.value(QStringLiteral("Other")).toInt(), 1);
    EXPECT_EQ(MainWindowFrame::savedFrame(), QRectF(10.5, 20, 640, 480));
}

TEST(HCUtilityStyling, StyledTitleIsCutButTheToolTipKeepsItWhole)
{
    QPushButton button;
    const QString title = QStringLiteral("Back up the whole home folder");
    // With the exclamation mark added below, the title has 30 characters, ten more than the limit
    // of 20.
    ASSERT_EQ(title.size(), 29);
    const QString thirty = title + QStringLiteral("!");
    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(&button, thirty, QColor(Qt::white),
                                                                    QStringLiteral("DejaVu Sans"), 12.5,
                                                                    Qt::AlignLeft, 20);
    // The limit counts characters of the title alone. The dots come on top, so 23 characters are
    // shown.
    EXPECT_EQ(button.text(), thirty.left(20) + QStringLiteral("..."));
    EXPECT_EQ(button.toolTip(), thirty);
    EXPECT_EQ(button.font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(button.font().pointSizeF(), 12.5);
    EXPECT_TRUE(button.styleSheet().contains(QStringLiteral("#ffffff")));
    EXPECT_TRUE(button.styleSheet().contains(QStringLiteral("text-align: left")));

    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(&button, QStringLiteral("Change"), QColor(Qt::black),
                                                                    QStringLiteral("DejaVu Sans"), 12,
                                                                    Qt::AlignCenter, 20);
    EXPECT_EQ(button.text(), QStringLiteral("Change"));
    // "Change" is short enough to be shown whole, yet its tool tip is a fixed explanation and not
    // the title.
    EXPECT_EQ(button.toolTip(),
              QStringLiteral("Content of the current Cloud Drive folder will be moved to the new location"));

    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(nullptr, thirty, QColor(Qt::black),
                                                                    QStringLiteral("DejaVu Sans"), 12,
                                                                    Qt::AlignCenter, 20);
}

TEST(HCUtilityStyling, TitleCutTable)
{
    struct Case {
        QString title;
        qint64 length;
        QString shown;
    };
    // A title exactly as long as the limit stays whole, and one character more is cut. A negative
    // length has to count as 0, since QString::left returns the whole string for it. An empty
    // title gets no dots.
    const Case cases[] = {
        {QStringLiteral("Restore"), 7, QStringLiteral("Restore")},
        {QStringLiteral("Restore"), 6, QStringLiteral("Restor...")},
        {QStringLiteral("Restore"), 0, QStringLiteral("...")},
        {QStringLiteral("Restore"), -3, QStringLiteral("...")},
        {QString(), 5, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ButtonTitle::truncated(c.title, c.length), c.shown) << c.title.toStdString() << c.length;
}

TEST(HCUtilityStyling, AppearanceIsAlwaysLight)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    // The query also changes state: it replaces the dark palette set above with a light one. It
    // has to run before the two palette checks, which would otherwise still see the dark colours.
    EXPECT_FALSE(HCUtilityStyling::systemAppearanceIsDarkMode());
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 200);
    EXPECT_LT(QApplication::palette().color(QPalette::WindowText).lightness(), 60);
    EXPECT_FALSE(HCUtilityStyling::systemAppearanceIsDarkMode());

    const QColor blue = HCUtilityStyling::backgroundColorForButtons();
    EXPECT_EQ(blue.red(), 0);
    EXPECT_EQ(blue.green(), 113);
    EXPECT_EQ(blue.blue(), 188);
    EXPECT_EQ(blue.alpha(), 255);
}

TEST(HCUtilityStyling, SwitchButtonsUseTheOnAndOffImages)
{
    TestEnvironment env;
    QPushButton button;
    HCUtilityStyling::setSwitchButtonStateForButton(true, &button);
    // The button carries the names of its two images as dynamic properties, so on and off can be
    // told apart without comparing pixels.
    EXPECT_EQ(button.property("image").toString(), QStringLiteral("Switch_button_on"));
    EXPECT_EQ(button.property("alternateImage").toString(), QStringLiteral("Switch_alternate_button_on"));
    EXPECT_FALSE(button.icon().isNull());
    HCUtilityStyling::setSwitchButtonStateForButton(false, &button);
    EXPECT_EQ(button.property("image").toString(), QStringLiteral("Switch_button_off"));
    EXPECT_EQ(button.property("alternateImage").toString(), QStringLiteral("Switch_alternate_button_off"));
    HCUtilityStyling::setSwitchButtonStateForButton(false, nullptr);
}
