#pragma once

// The outlet host is one of the shared custom views now.
#include "ui/OutletHostView.h"
