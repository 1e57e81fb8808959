// SPDX-License-Identifier: GPL-3.0-or-later
#include "DevicePane.h"

#include "Numbers.h"

namespace recorder {

namespace {
// Yellow ground for both warnings; an empty style sheet puts back the normal look.
const char* kWarningStyle = "QLabel { background-color: #ffd24d; color: black; }";
} // namespace

TDevicePane::TDevicePane(QWidget* parent) : TElidedLabel("?", parent, Qt::ElideRight) {}

void TDevicePane::ShowDevice(const QString& name) {
    // A non-empty caption_ means a warning is showing; its saved hint comes back, while the saved
    // name is dropped for the new one.
    if (!caption_.isEmpty()) {
        setToolTip(tip_);
        setStyleSheet(QString());
        caption_.clear();
    }
    setText(name);
}

void TDevicePane::ShowSilence(int seconds) {
    if (seconds > 0) {
        // Only the first warning saves the name, so silence followed by an unavailable port still
        // restores the device's name, not the silence text.
        if (caption_.isEmpty()) {
            caption_ = text();
            tip_ = toolTip();
        }
        setText(Format("No data for %d s", seconds));
        setStyleSheet(kWarningStyle);
    } else if (!caption_.isEmpty()) {
        setText(caption_);
        setToolTip(tip_);
        setStyleSheet(QString());
        caption_.clear();
    }
}

void TDevicePane::ShowPortUnavailable(const QString& systemText) {
    if (caption_.isEmpty()) {
        caption_ = text();
        tip_ = toolTip();
    }
    setText("Port not available");
    setToolTip(systemText);
    setStyleSheet(kWarningStyle);
}

} // namespace recorder
