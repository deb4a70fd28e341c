/*
 * Draws the two proxy settings panels, one with its fields filled in and one as loaded, then saves
 * both pictures and reads them back to check their size.
 */
#include "ScreenshotFolder.h"
#include "TestEnvironment.h"

#include "foundation/widgets/OVProxyController.h"
#include "foundation/widgets/ProxyControllerPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>

#include <gtest/gtest.h>

// Renders both proxy panels to PNG files (see ScreenshotFolder).
TEST(ProxyPanelScreenshot, RendersBothPanels)
{
    TestEnvironment env;
    const ScreenshotFolder folder;
    const QString settings = env.home() + QStringLiteral("/.orvane/ProxySetting.plist");

    ProxyControllerPanel panel(settings);
    panel.show();
    // The address field is disabled until this box is ticked, so the click makes the picture show
    // it active.
    panel.mProxyEnable->click();
    panel.mProxyAddress->setText(QStringLiteral("proxy.example.lan"));
    panel.mProxyPort->setText(QStringLiteral("3128"));
    panel.mProxyAuthEnable->click();

    OVProxyController choice(settings);
    choice.show();
    // Lets pending show and layout events run before the windows are grabbed.
    QCoreApplication::processEvents();

    for (const auto &[name, window] : {std::pair{"proxy-panel.png", panel.mProxySetting},
                                       std::pair{"proxy-panel-three-way.png", choice.mProxySetting}}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(window->grab().save(path, "PNG")) << path.toStdString();
        // The sizes agree at a device pixel ratio of 1, as grab() multiplies the picture's size by
        // that ratio.
        EXPECT_EQ(QImage(path).size(), window->size());
    }
    panel.Cancel();
    EXPECT_FALSE(panel.mProxySetting->isVisible());
}
