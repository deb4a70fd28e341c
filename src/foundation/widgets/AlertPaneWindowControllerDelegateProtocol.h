#pragma once

#include <memory>

// Told which button of a non-modal alert panel was pressed. The panel does
// not own its delegate and stops calling it once the delegate is destroyed.
class AlertPaneWindowControllerDelegateProtocol {
public:
    AlertPaneWindowControllerDelegateProtocol() = default;
    AlertPaneWindowControllerDelegateProtocol(const AlertPaneWindowControllerDelegateProtocol &) {}
    AlertPaneWindowControllerDelegateProtocol &operator=(const AlertPaneWindowControllerDelegateProtocol &)
    {
        return *this;
    }
    virtual ~AlertPaneWindowControllerDelegateProtocol() = default;

    // 1 default, 0 alternate, -1 other (reverse panel: 0 first, 1 second).
    virtual void didClickButton(int code) { (void)code; }

    // Expires when the delegate is destroyed.
    std::weak_ptr<void> delegateLifetime() const { return mLifetime; }

private:
    std::shared_ptr<char> mLifetime = std::make_shared<char>(0);
};
