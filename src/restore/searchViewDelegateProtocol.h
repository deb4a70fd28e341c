#pragma once

#include <QString>

// What the search and trash views ask of their delegate.
class searchViewDelegateProtocol {
public:
    virtual ~searchViewDelegateProtocol() = default;
    virtual void displaySearchView(const QString &path) = 0;
    virtual void displayRemoteView() = 0;
    virtual void stopAnimation() = 0;
};
