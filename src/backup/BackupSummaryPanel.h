#pragma once

// The summary panel is shared with the local backup view now.
#include "ui/BackupSummaryPanel.h"
