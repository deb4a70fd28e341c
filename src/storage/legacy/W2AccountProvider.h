#pragma once

// Answers which variant of the legacy scripts the signed-in account uses:
// YES for accounts whose mapped user begins with "www.". The main controller
// answers it, and the views that own the legacy controllers forward to it.
class W2AccountProvider {
public:
    virtual ~W2AccountProvider() = default;
    virtual bool isW2Account() const = 0;
};
