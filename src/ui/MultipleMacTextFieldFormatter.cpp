#include "ui/MultipleMacTextFieldFormatter.h"

MultipleMacTextFieldFormatter::MultipleMacTextFieldFormatter(QObject *parent)
    : QValidator(parent)
{
}

bool MultipleMacTextFieldFormatter::isPartialStringValid(const QString &proposed)
{
    // QString counts UTF-16 units: a character outside the basic plane
    // counts two.
    return proposed.size() <= kMaximumLength;
}

QValidator::State MultipleMacTextFieldFormatter::validate(QString &input, int &) const
{
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
