#pragma once

// The swatch button is one of the shared custom views now.
#include "ui/SwatchButton.h"
