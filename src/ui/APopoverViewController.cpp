/*
 * Builds a popup bubble of styled help text whose link leads to a web page. loadView makes the
 * view, and showRelativeTo puts it in a frame that is created once and then only resized, moved,
 * shown and hidden. A click on the link goes from the browser's anchorClicked to
 * handleKnowMoreAction and on to knowMoreBtnAction, which hands the page from faqPage to mOpener.
 * The public functions that touch the text ask for the view first, because mText is null until
 * loadView has run.
 */
#include "ui/APopoverViewController.h"

#include "foundation/config/HCLocalizedString.h"

#include <QDesktopServices>
#include <QFrame>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString kKnowMore = QStringLiteral("Know More");
const QString kCleanupPercentage = QStringLiteral("Cleanup Percentage");
// The link's own address; only a click on it opens the FAQ page.
const QUrl kKnowMoreLink(QStringLiteral("orvane-help:know-more"));

// styleText looks for both phrases by their exact spelling, so a translation without them is shown
// with no link or no bold words.
QString helpText()
{
    return QObject::tr("Cleanup Percentage: when the files that archive cleanup finds deleted on this computer "
                       "pass this share of your backed-up data, they are removed from your account. Know More");
}

// The text as HTML with the first occurrence of the phrase wrapped.
QString wrapFirst(const QString &html, const QString &phrase, const QString &open, const QString &close)
{
    // The phrase is escaped because the text it is searched in already is; an unescaped phrase
    // with an ampersand would not be found.
    const QString escaped = phrase.toHtmlEscaped();
    const qsizetype at = html.indexOf(escaped);
    // A missing phrase is no error: the text goes back unchanged.
    if (at < 0)
        return html;
    return html.left(at) + open + escaped + close + html.mid(at + escaped.size());
}

} // namespace

APopoverViewController::APopoverViewController(QObject *parent)
    : OVViewController(QStringLiteral("APopoverViewController"), parent)
    , mOpener([](const QUrl &page) { return QDesktopServices::openUrl(page); })
{
}

APopoverViewController::~APopoverViewController()
{
    // The bubble holds the view; it goes with the controller.
    delete mPopup.data();
}

QWidget *APopoverViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("APopoverViewController"));
    root->setAutoFillBackground(true);
    QPalette colours = root->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    root->setPalette(colours);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(12, 10, 12, 10);

    mText = new QTextBrowser;
    mText->setObjectName(QStringLiteral("mTextView"));
    mText->setFrameShape(QFrame::NoFrame);
    // With links opened by the browser itself, a click would make it load the link's address in
    // place of the help text. anchorClicked is emitted either way.
    mText->setOpenLinks(false);
    mText->setOpenExternalLinks(false);
    mText->viewport()->setAutoFillBackground(false);
    connect(mText, &QTextBrowser::anchorClicked, this, &APopoverViewController::handleKnowMoreAction);
    column->addWidget(mText);

    // Styled and hidden: the link lives in the text.
    mKnowMore = new QPushButton(kKnowMore);
    mKnowMore->setObjectName(QStringLiteral("mKnowMoreBtn"));
    QFont buttonFont = mKnowMore->font();
    buttonFont.setPointSize(12);
    mKnowMore->setFont(buttonFont);
    QPalette buttonColours = mKnowMore->palette();
    buttonColours.setColor(QPalette::ButtonText, QColor(0, 113, 188));
    mKnowMore->setPalette(buttonColours);
    mKnowMore->hide();
    column->addWidget(mKnowMore);

    mText->setPlainText(helpText());
    // Calls styleText and not setupToolTipText, which would ask for the view while it is still
    // being built.
    styleText(mText->toPlainText());
    return root;
}

QTextBrowser *APopoverViewController::mTextView() { ensureView(); return mText; }
QAbstractScrollArea *APopoverViewController::mScrollView() { ensureView(); return mText; }
QPushButton *APopoverViewController::mKnowMoreBtn() { ensureView(); return mKnowMore; }

void APopoverViewController::setupToolTipText(const QString &text)
{
    ensureView();
    styleText(text);
}

void APopoverViewController::styleText(const QString &text)
{
    const QColor link = QColor::fromRgbF(0.152941f, 0.423529f, 0.729412f);
    // Escaping comes before the tags are put in. The other way round, the link and bold tags would
    // show as text, and markup in the given text would take effect.
    QString html = text.toHtmlEscaped();
    // The search is case-sensitive, so the "know-more" inside the inserted address is not mistaken
    // for the phrase.
    html = wrapFirst(html, kKnowMore,
                     QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">")
                         .arg(kKnowMoreLink.toString(), link.name()),
                     QStringLiteral("</a>"));
    html = wrapFirst(html, kCleanupPercentage, QStringLiteral("<b>"), QStringLiteral("</b>"));
    mText->setHtml(QStringLiteral("<div align=\"justify\" style=\"color:#000000; font-size:13pt; "
                                  "font-weight:300\">%1</div>")
                       .arg(html));
}

QUrl APopoverViewController::faqPage()
{
    // Scheme, path, query and fragment are all replaced below, so only the host part of the
    // configured address, with any port, survives.
    QUrl page(HCLocalizedString(QStringLiteral("WebApplicationHostURL")));
    page.setScheme(QStringLiteral("https"));
    page.setPath(QStringLiteral("/online-backup-mac-faq"));
    page.setQuery(QString());
    page.setFragment(QStringLiteral("syncnew"));
    return page;
}

void APopoverViewController::knowMoreBtnAction()
{
    // An empty opener makes the click do nothing; the opener's result is not looked at.
    if (mOpener)
        mOpener(faqPage());
}

void APopoverViewController::handleKnowMoreAction(const QUrl &link)
{
    if (link == kKnowMoreLink)
        knowMoreBtnAction();
}

void APopoverViewController::showRelativeTo(QWidget *anchor)
{
    // The first anchor's window becomes the popup's parent. Later calls with another anchor only
    // move the popup; once that window has deleted it, the QPointer is null and a new one is made.
    if (!mPopup) {
        mPopup = new QFrame(anchor ? anchor->window() : nullptr, Qt::Popup);
        // Closing the popup only hides it, so the same frame and view serve the next call.
        mPopup->setAttribute(Qt::WA_DeleteOnClose, false);
        mPopup->setFrameShape(QFrame::Box);
        auto *layout = new QVBoxLayout(mPopup);
        layout->setContentsMargins(1, 1, 1, 1);
        // The layout gives the view to the popup as a child, so deleting the popup deletes the
        // view as well.
        layout->addWidget(view());
    }
    mPopup->resize(kWidth, kHeight);
    // The left edge meets the anchor's right edge and the middles line up: for an anchor 40 wide
    // and 30 high the offset is (40, 15 - 84), that is (40, -69). Without an anchor the popup is
    // not moved.
    if (anchor)
        mPopup->move(anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() / 2 - kHeight / 2)));
    mPopup->show();
}

void APopoverViewController::closePopover()
{
    if (mPopup)
        mPopup->hide();
}

bool APopoverViewController::isShown() const
{
    return mPopup && mPopup->isVisible();
}
