#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// The desktop's opener, as a road sees it: every page and folder the
// application opens (web pages, a drive's folder in the file manager) is
// recorded here instead of reaching a browser or file manager.
class OpenedPages : public QObject {
    Q_OBJECT
public:
    OpenedPages()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedPages() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> pages() const { return mPages; }

public slots:
    void open(const QUrl &page) { mPages << page; }

private:
    QList<QUrl> mPages;
};
