#pragma once

#include <memory>

class OVMainController;
class QApplication;

// The application's start, from the application object to the shown main
// window: what the executable runs before its event loop, and what a road
// through the started application runs too, so both start the same way.
class ApplicationStartUp {
public:
    // Sets the organisation and application names the user defaults are
    // kept under; before the application object exists.
    static void nameApplication();

    explicit ApplicationStartUp(QApplication &app);
    ~ApplicationStartUp();

    ApplicationStartUp(const ApplicationStartUp &) = delete;
    ApplicationStartUp &operator=(const ApplicationStartUp &) = delete;

    // Builds the main controller and runs its start-up. False when the
    // controller refused to start (as root); the application then ends.
    bool start();
    // Shows the main window; after start().
    void showMainWindow();
    OVMainController *controller() const { return mController.get(); }

private:
    QApplication &mApp;
    std::unique_ptr<OVMainController> mController;
};
