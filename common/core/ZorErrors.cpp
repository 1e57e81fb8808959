// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZorErrors.h"

QString ExceptionText(const std::exception& e) {
    // Returns the stored QString, skipping the local 8-bit decoding of what().
    if (auto z = dynamic_cast<const EZorError*>(&e)) return z->text();
    return QString::fromLocal8Bit(e.what());
}
