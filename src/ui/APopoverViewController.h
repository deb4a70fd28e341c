#pragma once

#include "ui/OVViewController.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class QAbstractScrollArea;
class QFrame;
class QPushButton;
class QTextBrowser;

// The help bubble next to the archive-cleanup setting: a short read-only
// text whose words "Know More" link to the service's FAQ page.
class APopoverViewController : public OVViewController {
    Q_OBJECT
public:
    // Opens a web page; tests hand in their own.
    using Opener = std::function<bool(const QUrl &page)>;

    static constexpr int kWidth = 380;
    static constexpr int kHeight = 168;

    explicit APopoverViewController(QObject *parent = nullptr);
    ~APopoverViewController() override;

    void setOpener(Opener opener) { mOpener = std::move(opener); }

    QTextBrowser *mTextView();
    QAbstractScrollArea *mScrollView();
    QPushButton *mKnowMoreBtn();

    // Puts the styled text into the text view, with the first "Know More"
    // as the link and the first "Cleanup Percentage" in bold.
    void setupToolTipText(const QString &text);
    // The FAQ page: https on the configured web-site host.
    static QUrl faqPage();
    void knowMoreBtnAction();

    // Shows the bubble as a popup beside the widget; it closes when the user
    // clicks elsewhere.
    void showRelativeTo(QWidget *anchor);
    bool isShown() const;
    void closePopover();

protected:
    QWidget *loadView() override;

private:
    void ensureView() { view(); }
    void styleText(const QString &text);
    void handleKnowMoreAction(const QUrl &link);

    Opener mOpener;
    QTextBrowser *mText = nullptr;
    QPushButton *mKnowMore = nullptr;
    QPointer<QFrame> mPopup;
};
