// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanInfo.h"

#include "ClockWait.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "OrvanPort.h"
#include "Paths.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>

namespace recorder {

// The window stays a top-level window even when given a parent (Qt::Window). The memo fills it
// with no margins and shows replies in the system's fixed-width font.
TfrmOrvan::TfrmOrvan(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Get info from Orvan 8d/dd");
    resize(520, 400);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName("Amplifier information");
    Memo1->setPlaceholderText("No amplifier selected");
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Memo1);
}

void TfrmOrvan::log(const QString& line) {
    Memo1->appendPlainText(line);
}

// Each reply replaces the last one. The memo is cleared before the reply's log lines go in, and
// the lists, error and completeness are overwritten, so ErrorFlag is true exactly when this reply
// says the port did not open.
void TfrmOrvan::ShowReply(const TOrvanInfoReply& reply) {
    Memo1->clear();
    for (const QString& line : reply.log)
        log(line);
    gainList_ = reply.gainList;
    resistanceList_ = reply.resistanceList;
    errorFlag_ = !reply.opened;
    errorText_ = reply.error;
    complete_ = reply.complete;
}

bool TfrmOrvan::QueryInfo(int portNumber, int channel) {
    // The flag is shared by the callback and the loop below. The loop polls it every 10 ms while
    // processing events, which is what lets the callback run, so QueryInfo returns only after
    // ShowReply has taken the reply.
    auto answered = std::make_shared<bool>(false);
    TOrvanPort::For(portNumber).Query(channel, [this, answered](const TOrvanInfoReply& r) {
        *answered = true;
        ShowReply(r);
    });
    // The owner gives up on its own after a second; the window works meanwhile.
    while (!*answered)
        WaitProcessingEvents(10);
    return !errorFlag_;
}

void TfrmOrvan::SendChannelSelect(int portNumber, int channelNumber) {
    const QString command = orvan::ChannelSelectCommand(channelNumber);
    log("Send [" + command + "]");
    TOrvanPort::For(portNumber).Send(command);
}

QString TfrmOrvan::ChannelGainText(int channelIndex) const {
    int64_t g = -1;
    // The gain list is split into one item per channel. An index outside it, an item that is not
    // an integer, or a value outside 0..INT32_MAX gives "?"; otherwise the text is the factor
    // GainFactor gives for the code, followed by "x".
    const QStringList items = orvan::SplitStatusList(gainList_);
    if (channelIndex < 0 || channelIndex >= items.size() || !ParseInt(items[channelIndex], g) ||
        g < 0 || g > INT32_MAX)
        return QStringLiteral("?");
    return Format("%dx", orvan::GainFactor(int(g)));
}

QString TfrmOrvan::ChannelResistanceText(int channelIndex) const {
    // Same bounds rule as the gain text; the item goes to ResistanceText as it stands.
    const QStringList items = orvan::SplitStatusList(resistanceList_);
    if (channelIndex < 0 || channelIndex >= items.size()) return QStringLiteral("?");
    return orvan::ResistanceText(items[channelIndex]);
}

} // namespace recorder
