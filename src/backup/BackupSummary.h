#pragma once

// The summary texts are shared with the local backup view now.
#include "ui/BackupSummary.h"
