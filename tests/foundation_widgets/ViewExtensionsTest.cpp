/*
 * Pins swatch images by sampled pixels, one colour by its channels, and a link by its exact HTML.
 */
#include "foundation/widgets/ViewExtensions.h"

#include <gtest/gtest.h>

TEST(ViewExtensions, SwatchesLinksAndColours)
{
    const QImage square = ViewExtensions::swatchWithColorSize(Qt::red, QSize(8, 4));
    ASSERT_EQ(square.size(), QSize(8, 4));
    EXPECT_EQ(square.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(square.pixelColor(7, 3), QColor(Qt::red));

    // The corner pixel lies outside the arc of radius 6, so it must stay transparent while the
    // centre is filled.
    const QImage rounded = ViewExtensions::swatchWithColorSizeCornerRadius(Qt::blue, QSize(20, 20), 6);
    EXPECT_EQ(rounded.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(rounded.pixelColor(0, 0).alpha(), 0);

    EXPECT_TRUE(ViewExtensions::swatchWithColorSize(Qt::red, QSize(0, 4)).isNull());

    EXPECT_EQ(ViewExtensions::lightRedColor().redF(), 1.0f);
    EXPECT_NEAR(ViewExtensions::lightRedColor().greenF(), 0.5, 0.01);
    EXPECT_NEAR(ViewExtensions::lightRedColor().blueF(), 0.09, 0.01);

    // The title is HTML-escaped and the URL's space percent-encoded, so neither breaks the markup
    // around it.
    EXPECT_EQ(ViewExtensions::hyperlinkFromStringWithURL(QStringLiteral("<Help>"), QUrl(QStringLiteral("https://example.com/a b"))),
              QStringLiteral("<a href=\"https://example.com/a%20b\" style=\"color: blue;\">&lt;Help&gt;</a>"));
}
