/*
 * Builds a window with a labelled row for each control, fills the table and the tab list with
 * sample data, and grabs the result as a PNG. The picture is read back and checked for its size,
 * for badly drawn rows and for the colour of one pixel, so the test can fail without anyone
 * looking at it. The help bubble is a view of its own and gets a second picture.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "TestEnvironment.h"
#include "WindowFit.h"

#include "ui/APopoverViewController.h"
#include "ui/CustomSlider.h"
#include "ui/CustomView.h"
#include "ui/ImageAndTextAndCheckBox.h"
#include "ui/ImageAndTextCell.h"
#include "ui/KButtonCell.h"
#include "ui/NSButtonHover.h"
#include "ui/NSRedBoxButtonHover.h"
#include "ui/OVAnimatedTextField.h"
#include "ui/OVCenterButtonCellText.h"
#include "ui/OVLevelIndicator.h"
#include "ui/OVLogoGradientView.h"
#include "ui/OVMPCNameTextField.h"
#include "ui/OVMainTableView.h"
#include "ui/OVProgressIndicator.h"
#include "ui/OVSettingsHeaderGradientBox.h"
#include "ui/OVVerticalSecureTextField.h"
#include "ui/whiteView.h"
#include "ui/winBGView.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Returns the widget so that it can be sized inside the call that places it. The size is only a
// minimum: the layout may still stretch the widget.
QWidget *sized(QWidget *widget, int width, int height)
{
    widget->setMinimumSize(width, height);
    return widget;
}

} // namespace

// Renders the custom controls, cells and views, and the help bubble, to PNG
// files so that a person can look at them. Set ORVANE_SCREENSHOT_DIR to keep
// them; otherwise they go to a temporary folder.
TEST(ViewsGalleryScreenshot, RendersControlsCellsAndHelpBubble)
{
    TestEnvironment env;
    const ScreenshotFolder folder;
    QWidget gallery;
    gallery.setAutoFillBackground(true);
    QPalette colours = gallery.palette();
    colours.setColor(QPalette::Window, Qt::white);
    gallery.setPalette(colours);
    auto *grid = new QGridLayout(&gallery);
    int row = 0;
    // The row number moves on only with the second call, so label and control share a row. The
    // layout makes both children of the gallery, which deletes them at the end of the test.
    const auto add = [&](const char *name, QWidget *widget) {
        grid->addWidget(new QLabel(QString::fromLatin1(name)), row, 0);
        grid->addWidget(widget, row++, 1);
    };

    auto *quota = new OVLevelIndicator;
    quota->setPercentage(45);
    auto *full = new OVLevelIndicator;
    full->setPercentage(99);
    auto *pie = new OVProgressIndicator;
    pie->setValue(60);
    auto *message = new OVAnimatedTextField;
    message->setAnimatedText(QStringLiteral("Restore completed"));
    auto *name = new OVMPCNameTextField;
    name->setText(QStringLiteral("Office iMac"));
    auto *secure = new OVVerticalSecureTextField;
    secure->setText(QStringLiteral("secret"));
    auto *slider = new CustomSlider;
    slider->setValue(40);
    auto *hover = new NSButtonHover;
    hover->setText(QStringLiteral("Archive Cleanup"));
    auto *redBox = new NSRedBoxButtonHover;
    redBox->setText(QStringLiteral("Resend"));
    auto *plain = new KButtonCell;
    plain->setText(QStringLiteral("Change"));
    auto *disabled = new OVCenterButtonCellText;
    disabled->setText(QStringLiteral("Disabled title"));
    disabled->setEnabled(false);
    auto *header = new OVSettingsHeaderGradientBox;
    header->setIsExpanded(true);

    add("OVLevelIndicator 45 %", sized(quota, 200, 18));
    add("OVLevelIndicator 99 %", sized(full, 200, 18));
    // Fixed rather than minimum, or the grid would stretch the pie to the width of the column.
    pie->setFixedSize(24, 24);
    add("OVProgressIndicator 60 %", pie);
    add("OVAnimatedTextField", message);
    add("OVMPCNameTextField", name);
    add("OVVerticalSecureTextField", secure);
    add("CustomSlider", slider);
    add("NSButtonHover", hover);
    add("NSRedBoxButtonHover", sized(redBox, 100, 26));
    add("KButtonCell", plain);
    add("OVCenterButtonCellText", sized(disabled, 140, 30));
    add("OVSettingsHeaderGradientBox", sized(header, 200, 30));

    // The model lives on the stack and goes before the gallery and its table do; the view drops a
    // model that is destroyed. The items belong to the model.
    QStandardItemModel model(3, 2);
    const QIcon folderIcon = gallery.style()->standardIcon(QStyle::SP_DirIcon);
    for (int r = 0; r < 3; ++r) {
        model.setItem(r, 0, new QStandardItem(folderIcon, QStringLiteral("Documents %1").arg(r)));
        auto *check = new QStandardItem(QStringLiteral("report-%1.pdf").arg(r));
        check->setCheckable(true);
        // Only the middle row is checked, so the picture has both states of the box.
        check->setCheckState(r == 1 ? Qt::Checked : Qt::Unchecked);
        model.setItem(r, 1, check);
    }
    auto *table = new QTableView;
    table->setModel(&model);
    // A view does not take ownership of a column's delegate, so the table is made the parent of
    // both to have them deleted with it.
    auto *iconCell = new ImageAndTextCell(table);
    auto *checkCell = new ImageAndTextAndCheckBox(table);
    // The items of this column carry no icon, so the delegate itself is given the picture to draw.
    checkCell->setImage(gallery.style()->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16));
    table->setItemDelegateForColumn(0, iconCell);
    table->setItemDelegateForColumn(1, checkCell);
    table->setColumnWidth(0, 160);
    table->setColumnWidth(1, 180);
    add("ImageAndTextCell / ImageAndTextAndCheckBox", sized(table, 380, 120));

    auto *tabs = new OVMainTableView;
    // An item created with the list as its parent adds itself to the list, which then owns it.
    for (const char *title : {"Backup", "Restore", "Scheduler", "Settings"})
        (new QListWidgetItem(QString::fromLatin1(title), tabs))->setSizeHint(QSize(190, 44));
    // Row 1 is also the row whose colour is sampled from the saved picture.
    tabs->setCurrentRow(1);
    tabs->setIsLoggedIn(true);
    add("OVMainTableView (signed in)", sized(tabs, 190, 180));

    auto *backgrounds = new QWidget;
    auto *strip = new QHBoxLayout(backgrounds);
    strip->addWidget(sized(new winBGView, 260, 100));
    strip->addWidget(sized(new CustomView, 120, 100));
    strip->addWidget(sized(new whiteView, 120, 100));
    strip->addWidget(sized(new OVLogoGradientView, 120, 100));
    add("winBGView / CustomView / whiteView / OVLogoGradientView", backgrounds);

    gallery.show();
    // Lets the layout and the first paint happen before the grab, since the positions used below
    // are read from the laid-out widgets.
    QApplication::processEvents();
    const QString galleryPath = folder.filePath(QStringLiteral("views-gallery.png"));
    ASSERT_TRUE(gallery.grab().save(galleryPath, "PNG")) << galleryPath.toStdString();
    const QImage saved(galleryPath);
    // The saved size is in device pixels and the widget's in logical ones, so they agree only at a
    // scale of 1. The pixel lookup below relies on the same thing.
    EXPECT_EQ(saved.size(), gallery.size());
    EXPECT_EQ(WindowFit::misdrawnRows(&gallery).join(QLatin1Char('\n')).toStdString(), "");
    // The tab list's selection block shows in the side-bar blue.
    const QRect selected = tabs->visualItemRect(tabs->item(1));
    // The item's rectangle is in the list viewport's coordinates and has to be mapped to the
    // gallery's. At 140 across and 6 down the point lies inside the block and left of the notch,
    // whose tip is at 175.5 in a row 190 wide.
    const QPoint inBlock = tabs->viewport()->mapTo(&gallery, QPoint(selected.left() + 140, selected.top() + 6));
    // The match is exact, so a pixel blended with an edge or with text would fail.
    EXPECT_EQ(QColor(saved.pixel(inBlock)), QColor(0, 113, 188));

    APopoverViewController popover;
    QWidget *bubble = popover.view();
    // The bubble stands outside the gallery's layout, so nothing else would give it its size.
    bubble->resize(APopoverViewController::kWidth, APopoverViewController::kHeight);
    bubble->show();
    QApplication::processEvents();
    const QString bubblePath = folder.filePath(QStringLiteral("help-popover.png"));
    ASSERT_TRUE(bubble->grab().save(bubblePath, "PNG")) << bubblePath.toStdString();
    EXPECT_EQ(QImage(bubblePath).size(), QSize(APopoverViewController::kWidth, APopoverViewController::kHeight));
}
