// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanStatus.h"

#include "Clock.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "Paths.h"
#include "UFloatList.h"

namespace recorder {

bool StatusChanged(const QStringList& l) {
    const qsizetype n = l.size();
    if (n <= 3) return false;
    // Four or more lines are needed; G1,R1,G2,R2 counts as changed because G2,R2 differs from
    // G1,R1, while G,R,G,R does not.
    return !(l[n - 1] == l[n - 3] && l[n - 2] == l[n - 4]);
}

QString ChannelLabel(int ch, const QString& gain, const QString& resistance) {
    return Format("Ch%d", ch + 1) + "\n" + gain + "\n" + resistance;
}

QString ChannelLabelFromStatus(int ch, const QStringList& lines) {
    QString gains, resists;
    bool haveG = false, haveR = false;
    int found = 0;
    // Walks back from the newest line and stops after two G or R lines; two G lines in a row leave
    // haveR false and the resistance as "?".
    for (qsizetype i = lines.size() - 1; i >= 0 && found < 2; --i) {
        const QString& l = lines[i];
        if (l.startsWith('G')) {
            if (!haveG) gains = TextAfter(l, "G");
            haveG = true;
            ++found;
        } else if (l.startsWith('R')) {
            if (!haveR) resists = TextAfter(l, "R");
            haveR = true;
            ++found;
        }
    }
    if (!haveG && !haveR) return Format("Ch%d", ch + 1);
    QString gain = "?", res = "?";
    if (haveG) {
        int64_t g = -1;
        const QStringList items = gains.split(',');
        // A gain that does not parse, is negative or too large, or a channel beyond the list
        // leaves "?".
        if (ch >= 0 && ch < items.size() && ParseInt(items[ch], g) && g >= 0 && g <= INT32_MAX)
            gain = Format("%dx", orvan::GainFactor(int(g)));
    }
    if (haveR) {
        const QStringList items = resists.split(',');
        if (ch >= 0 && ch < items.size()) res = orvan::ResistanceText(items[ch]);
    }
    return ChannelLabel(ch, gain, res);
}

namespace {
QString Joined(const QString& list, const std::function<double(int)>& f) {
    QString out;
    for (const QString& item : list.split(',')) {
        int64_t v = 0;
        // Items that do not parse or do not fit an int become 0 before f is applied; each value is
        // followed by a space.
        if (!ParseInt(item, v) || v < INT32_MIN || v > INT32_MAX) v = 0;
        out += Format("%.3f ", f(int(v)));
    }
    return out;
}
} // namespace

void OrvanSettingsDump(OrvanLink& link, const std::function<void(const QString&)>& write,
                       QStringList& statusLines) {
    statusLines.clear();
    write("About: [" + link.QueryAbout() + "]");
    write(" ");
    const QString g = link.QueryGain();
    write("Gain: [" + g + "]");
    if (!g.isEmpty()) write(Joined(g, [](int v) { return double(orvan::GainFactor(v)); }));
    write(" ");
    const QString p = link.QueryPlant();
    write("Plant: [" + p + "]");
    if (!p.isEmpty()) write(Joined(p, orvan::PlantVolts));
    write(" ");
    write("Start");
    link.StartStream();
    const int64_t start = Clock().tickCount();
    int64_t lastFrame = 0;
    int i = 0;
    TFloatList volts;
    for (;;) {
        const QString f = link.ReadFrame();
        lastFrame = Clock().tickCount() - start;
        write(Format("%.5d: [%s] (%d)", lastFrame, f, i));
        if (!f.isEmpty()) {
            // A frame whose first character is not a digit is taken as a status frame.
            if (!f[0].isDigit()) {
                write("Non-data reply: [" + f + "]");
                statusLines << f;
            } else {
                orvan::DataFrameToVolts(f, 8, volts);
                write(volts.AsText());
            }
        }
        ++i;
        // Reads at least 51 frames, then stops once more than three status lines are seen or at
        // 151 frames; loss of the device ends it sooner.
        if (i > 50 && (statusLines.size() > 3 || i > 150)) break;
        if (link.DeviceLost()) break;
    }
    write("Stop: [" + link.StopStream() + "]");
    write(Format("Time: %d msec, f=%.1f Hz (n=%d)", lastFrame,
                 lastFrame > 0 ? i * 1000.0 / lastFrame : 0.0, i));
    write(" ");
    if (statusLines.isEmpty()) write("No non-data messages");
    for (const QString& l : statusLines)
        write("Message: [" + l + "]");
}

} // namespace recorder
