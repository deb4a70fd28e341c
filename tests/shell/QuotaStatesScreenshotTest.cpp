#include "../foundation_widgets/ScreenshotFolder.h"
#include "QuotaTestSupport.h"

#include "storage/operations/ZarnQuotaController.h"

#include <QImage>
#include <QLayout>

// Renders the tab area's quota in each of its states to PNG files so that a
// person can look at them (scripts/screenshot-views keeps them), each at the
// width the header row gives the area, which shows its text whole.
TEST_F(QuotaTest, QuotaStatesScreenshot)
{
    const ScreenshotFolder folder;
    QWidget *area = tabs->mTriggerCalcQuotaView();
    const auto result = [](double used, double total) {
        return QVariantMap{{QStringLiteral("usedquota"), QString::number(qint64(used))},
                           {QStringLiteral("totalquota"), QString::number(qint64(total))}};
    };
    // Over quota asks once; answered here "Continue".
    const QList<std::pair<QString, std::function<void()>>> states = {
        {QStringLiteral("quota-used-of-total"),
         [&] { tabs->ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(new ZarnQuotaController(tabs), result(kGB, 5 * kGB)); }},
        {QStringLiteral("quota-over"),
         [&] { tabs->ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(new ZarnQuotaController(tabs), result(5.5 * kGB, 5 * kGB)); }},
        {QStringLiteral("quota-recalculating"),
         [&] {
             tabs->setQuotaText(QStringLiteral("Recalculating Quota..."), QString());
             tabs->showQuotaSpinner(true);
         }},
        {QStringLiteral("quota-click-to-calculate"),
         [&] { tabs->ZarnQuotaCalculationDidFailWithError(QString(), new ZarnQuotaController(tabs)); }},
    };
    for (const auto &[name, show] : states) {
        SCOPED_TRACE(name.toStdString());
        show();
        area->layout()->invalidate();
        area->resize(area->sizeHint().width(), 90);
        area->layout()->activate();
        const QImage image = area->grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString path = folder.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(image.save(path));
        EXPECT_TRUE(QFileInfo(path).size() > 0);
    }
    EXPECT_EQ(levels, (QList<long>{20, 110}));
}
