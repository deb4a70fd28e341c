/*
 * Renders the quota bar and the progress pie into images and checks colours at chosen pixels,
 * since the drawing has no other visible result. Small colour predicates with wide margins keep
 * the checks independent of exact shades. The bar test runs one widget through a sequence of
 * values, so each step starts from the state the one before left.
 */
#include "ui/OVLevelIndicator.h"
#include "ui/OVProgressIndicator.h"

#include <QImage>
#include <QLineEdit>
#include <QtMath>

#include <gtest/gtest.h>

namespace {

// Blue is ignored. White fails, as its green does not exceed its red by more than 60.
bool greenish(QRgb p) { return qGreen(p) > qRed(p) + 60; }
// The second condition keeps dark tones out: (100, 0, 0) has the margin but is not bright enough.
bool reddish(QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > 150; }
bool grey(QRgb p) { return qAbs(qRed(p) - qGreen(p)) < 12 && qAbs(qGreen(p) - qBlue(p)) < 12; }

QImage render(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether some pixel of the middle band (where the text goes) matches.
template <typename Test> bool textBandHas(const QImage &image, Test test)
{
    // For the 200 by 20 bar this scans rows 5 to 14 and columns 80 to 119, the ends being
    // exclusive.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = image.width() * 2 / 5; x < image.width() * 3 / 5; ++x)
            if (test(image.pixel(x, y)))
                return true;
    return false;
}

} // namespace

TEST(QuotaBarDrawing, BarTextAndColoursFollowThePercentage)
{
    OVLevelIndicator bar;
    bar.resize(200, 20);
    // Before any value: a 1 % bar and no text.
    EXPECT_EQ(bar.percentage(), 1u);
    EXPECT_TRUE(bar.percentageText().isEmpty());

    // Zero is held as 1 while the text still says 0 %, so the number and the text must be checked
    // apart.
    bar.setPercentage(0);
    EXPECT_EQ(bar.percentage(), 1u);
    EXPECT_EQ(bar.percentageText(), QStringLiteral("0 %"));
    QImage image = render(bar);
    EXPECT_TRUE(grey(image.pixel(40, 10)));

    bar.setPercentage(40);
    image = render(bar);
    EXPECT_TRUE(greenish(image.pixel(40, 10)));
    // At 40 % of 200 pixels the fill ends near x = 80: pixel 40 lies inside it and pixel 150
    // beyond it.
    EXPECT_TRUE(grey(image.pixel(150, 10)));

    bar.setPercentage(98);
    image = render(bar);
    EXPECT_TRUE(greenish(image.pixel(40, 10)));
    EXPECT_TRUE(textBandHas(image, [](QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; }));
    EXPECT_FALSE(textBandHas(image, [](QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; }));

    // 98 and 99 are the two sides of the switch: green with dark text up to 98, red with white
    // text from 99.
    bar.setPercentage(99);
    image = render(bar);
    EXPECT_TRUE(reddish(image.pixel(40, 10)));
    EXPECT_TRUE(textBandHas(image, [](QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; }));

    bar.setPercentage(250);
    EXPECT_EQ(bar.percentageText(), QStringLiteral("100 %"));
    image = render(bar);
    EXPECT_TRUE(reddish(image.pixel(185, 10)));

    // After -5 the bar reads 100, not the 1 that zero gives.
    bar.setPercentage(-5);
    EXPECT_EQ(bar.percentage(), 100u);
    EXPECT_EQ(bar.percentageText(), QStringLiteral("100 %"));

    QLineEdit source(QStringLiteral("45"));
    bar.takeIntValueFrom(&source);
    EXPECT_EQ(bar.percentageText(), QStringLiteral("45 %"));
}

TEST(ProgressPieDrawing, SliceGrowsClockwiseFromTwelve)
{
    OVProgressIndicator pie;
    pie.resize(100, 100);
    pie.setRange(0, 100);
    // The point at the given angle clockwise from 12 o'clock, 30 points out.
    const auto at = [](const QImage &image, double degrees) {
        const double radians = qDegreesToRadians(degrees);
        // Image rows grow downwards, so the cosine is subtracted: 90 degrees gives (80, 50) and
        // 180 degrees gives (50, 80).
        return image.pixel(qRound(50 + 30 * std::sin(radians)), qRound(50 - 30 * std::cos(radians)));
    };

    // Reset (below the minimum): only the ring.
    QImage image = render(pie);
    EXPECT_TRUE(reddish(image.pixel(50, 1)));
    EXPECT_FALSE(reddish(at(image, 10)));
    EXPECT_FALSE(reddish(at(image, 180)));

    pie.setValue(90);
    image = render(pie);
    // 90 % of 360 degrees is 324, so 315 is still inside the slice and 335, checked next, is
    // outside.
    for (double degrees : {10.0, 90.0, 180.0, 270.0, 315.0})
        EXPECT_TRUE(reddish(at(image, degrees))) << degrees;
    EXPECT_FALSE(reddish(at(image, 335))) << "324 degrees end short of 12 o'clock";

    pie.setValue(100);
    image = render(pie);
    EXPECT_TRUE(reddish(at(image, 335)));
    // The centre is red too: the full value fills a disc, not just the outline.
    EXPECT_TRUE(reddish(image.pixel(50, 50)));
}
