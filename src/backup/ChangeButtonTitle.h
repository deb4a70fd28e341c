#pragma once

// The Change button's title is shared with the local backup view now.
#include "ui/ChangeButtonTitle.h"
