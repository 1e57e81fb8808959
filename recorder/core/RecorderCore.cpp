// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecorderCore.h"

namespace recorder {} // namespace recorder
