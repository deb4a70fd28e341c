/*
 * Shows the help popover, clicks on phrases in its text and checks which page the popover asks to
 * open, then checks how the text is styled. The clicks go as mouse events to the text's viewport,
 * at points worked out from the laid-out document, so the view has to be shown before a point is
 * taken. A replaced opener records the pages, so no browser starts.
 */
#include "TestEnvironment.h"

#include "ui/APopoverViewController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// A link in a text browser is followed on release, so both halves of the click are sent. The
// release reports no button as still held.
void clickAt(QWidget *viewport, const QPoint &at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

// The middle of the given characters of the text, in the viewport.
QPoint pointOf(QTextBrowser *text, const QString &phrase)
{
    const int at = text->toPlainText().indexOf(phrase);
    QTextCursor cursor(text->document());
    // Two characters in, the position lies inside the phrase and not on its edge. The phrase must
    // occur in the text: for a missing one indexOf gives -1 and the point would fall near the
    // start.
    cursor.setPosition(at + 2);
    return text->cursorRect(cursor).center();
}

} // namespace

TEST(HelpPopover, OnlyAClickOnKnowMoreOpensTheFaqPageOnce)
{
    TestEnvironment env;
    env.setKey(QStringLiteral("WebApplicationHostURL"), QStringLiteral("http://help.example.test"));
    APopoverViewController popover;
    QList<QUrl> opened;
    popover.setOpener([&](const QUrl &page) {
        opened.append(page);
        return true;
    });
    QWidget *view = popover.view();
    view->resize(APopoverViewController::kWidth, APopoverViewController::kHeight);
    view->show();
    QApplication::processEvents();
    QTextBrowser *text = popover.mTextView();
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Know More")));
    EXPECT_TRUE(popover.mKnowMoreBtn()->isHidden());

    clickAt(text->viewport(), pointOf(text, QStringLiteral("Cleanup Percentage")));
    clickAt(text->viewport(), pointOf(text, QStringLiteral("removed")));
    EXPECT_TRUE(opened.isEmpty());

    clickAt(text->viewport(), pointOf(text, QStringLiteral("Know More")));
    ASSERT_EQ(opened.size(), 1);
    // The key holds an http address, while the page is expected with https on the same host.
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://help.example.test/online-backup-mac-faq#syncnew")));
}

TEST(HelpPopover, StylesTheLinkAndTheSettingName)
{
    TestEnvironment env;
    APopoverViewController popover;
    // The phrase occurs twice and the text carries its own bold tags, so one input covers both the
    // single link and the escaping.
    popover.setupToolTipText(QStringLiteral("Cleanup Percentage <b>is</b> a share. Know More. Know More"));
    const QString html = popover.mTextView()->toHtml();
    // Only the first link phrase becomes a link; markup in the text stays text.
    EXPECT_EQ(html.count(QStringLiteral("href=")), 1);
    EXPECT_TRUE(popover.mTextView()->toPlainText().contains(QStringLiteral("<b>is</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("#276cba")));
    // A text without the phrases is shown as it is.
    popover.setupToolTipText(QStringLiteral("Plain help."));
    EXPECT_EQ(popover.mTextView()->toPlainText(), QStringLiteral("Plain help."));
}
