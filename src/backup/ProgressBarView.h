#pragma once

// The progress ring is one of the shared custom views now.
#include "ui/ProgressBarView.h"
