// A watch of a view's showing or hiding ends with its handle or with the
// view, whichever goes first, so that it never calls a controller that has
// begun to go.

#include "ui/OVViewController.h"
#include "ui/ViewLook.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A controller whose view's hiding it watches, as the restore views do; it
// records whether it was whole when called.
class HidingController : public OVViewController {
public:
    explicit HidingController(QStringList *calls)
        : OVViewController(QStringLiteral("HidingView"))
        , mCalls(calls)
    {
    }
    ~HidingController() override { mWhole = false; }

protected:
    QWidget *loadView() override
    {
        QWidget *view = OVViewController::loadView();
        mHideWatch = ViewLook::watchHiding(view, [this] { viewWillDisappear(); });
        return view;
    }

private:
    void viewWillDisappear() { mCalls->append(mWhole ? QStringLiteral("whole") : QStringLiteral("going")); }

    QStringList *mCalls;
    bool mWhole = true;
    ViewLook::Watch mHideWatch;
};

} // namespace

TEST(ViewWatch, CallsUntilItsHandleGoes)
{
    QWidget view;
    int shows = 0;
    int hides = 0;
    {
        const ViewLook::Watch showing = ViewLook::watchShowing(&view, [&shows] { ++shows; });
        const ViewLook::Watch hiding = ViewLook::watchHiding(&view, [&hides] { ++hides; });
        view.show();
        view.hide();
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(hides, 1);
    }
    view.show();
    view.hide();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 1);
}

TEST(ViewWatch, AViewGoneFirstTakesTheWatchWithIt)
{
    int hides = 0;
    auto view = std::make_unique<QWidget>();
    ViewLook::Watch hiding = ViewLook::watchHiding(view.get(), [&hides] { ++hides; });
    view->show();
    view.reset();
    EXPECT_EQ(hides, 1);
    // The handle outlives the view: nothing is left for it to end.
    hiding = ViewLook::Watch();
    EXPECT_EQ(hides, 1);
}

TEST(ViewWatch, AControllerGoneWhileItsViewShowsIsNotCalled)
{
    QStringList calls;
    auto *controller = new HidingController(&calls);
    QWidget *view = controller->view();
    view->show();
    view->hide();
    view->show();
    // Its view, a window of its own, goes with it and hides as it goes.
    delete controller;
    EXPECT_EQ(calls, QStringList{QStringLiteral("whole")});
}
