// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the recorder makes of the amplifier's status frames: whether its settings changed, the
// channel label beside the detail chart, and the settings dump of the amplifier.

#include <QString>
#include <QStringList>
#include <functional>

namespace recorder {

class OrvanLink;

// With more than three status lines: changed unless the newest two repeat the two before them.
bool StatusChanged(const QStringList& statusLines);

// "Ch%d" for the displayed channel; for the amplifier followed by a line break, the gain and
// another line break and the resistance, from the newest "G" and "R" status lines. Only
// "Ch%d" when neither kind of line is there.
QString ChannelLabelFromStatus(int displayedChannel, const QStringList& statusLines);
// The same from known gain and resistance texts.
QString ChannelLabel(int displayedChannel, const QString& gain, const QString& resistance);

// The settings dump: About, gains, plant values, then up to 151 frames of a short stream.
// Writes its lines through write; statusLines is emptied first and gets the status frames seen. The
// link must be open.
void OrvanSettingsDump(OrvanLink& link, const std::function<void(const QString&)>& write,
                       QStringList& statusLines);

} // namespace recorder
