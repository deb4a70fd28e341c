#include "RestoreTestSupport.h"

#include <QSplitter>
#include <QWidget>

// The split view of the tree and its side panel: no pane collapses, and the
// divider never takes the tree below its minimum width.
TEST_F(RestoreViewTest, SplitViewPanesNeverCollapse)
{
    QWidget *shown = view.view();
    auto *split = shown->findChild<QSplitter *>();
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->count(), 1);
    EXPECT_FALSE(split->childrenCollapsible());
    EXPECT_EQ(split->widget(0)->minimumWidth(), RemoteViewController::splitViewMinimumCoordinate(0));

    // The restore-set panel goes in beside the tree.
    ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPath),
                                              QVariantMap{{QStringLiteral("notes.txt"), true}},
                                              platform::PlistFormat::Xml));
    view.showRestoresetView();
    ASSERT_EQ(split->count(), 2);
    shown->resize(800, 500);
    shown->show();

    // The divider pulled all the way to either side collapses neither pane.
    split->setSizes({0, split->width()});
    EXPECT_GE(split->sizes().value(0), 10);
    EXPECT_FALSE(split->widget(0)->visibleRegion().isEmpty());
    split->setSizes({split->width(), 0});
    EXPECT_GT(split->sizes().value(1), 0);
}
