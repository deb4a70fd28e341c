#pragma once

#include "ui/EventCatcherView.h"

// The backup view's click catcher: the same reports, with the ordinary
// cursor.
class BackupEventCatcherView : public EventCatcherView {
    Q_OBJECT
public:
    explicit BackupEventCatcherView(QWidget *parent = nullptr);
};
