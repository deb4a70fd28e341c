#pragma once

#include <QValidator>

// The computer-name (folder name) field's formatter: the text is taken as
// it is, and a proposal longer than 64 UTF-16 units is refused so that the
// field keeps its previous text.
class MultipleMacTextFieldFormatter : public QValidator {
    Q_OBJECT
public:
    static constexpr qsizetype kMaximumLength = 64;

    explicit MultipleMacTextFieldFormatter(QObject *parent = nullptr);

    static bool isPartialStringValid(const QString &proposed);
    State validate(QString &input, int &position) const override;
};
