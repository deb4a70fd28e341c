#pragma once

#include "foundation/rules/MainWindowFrame.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

// Writes the main window's saved-frame entry as the platform stores it, in
// the preferences file of the test's home folder.
inline void writeSavedMainWindowFrame(const QString &entry)
{
    const QString path = MainWindowFrame::preferencesPath(MainWindowFrame::applicationIdentifier());
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{MainWindowFrame::entryKey(), entry}}));
}
