// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The amplifier information window: what the owner of the amplifier's port (OrvanPort.h) last
// heard when it asked for the gains and input resistances (and selected a channel), with the
// conversation.

#include <QWidget>

class QPlainTextEdit;

namespace recorder {

struct TOrvanInfoReply;

class TfrmOrvan : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOrvan(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;

    // Shows a reply of the port's owner: the conversation, the lists, the error.
    void ShowReply(const TOrvanInfoReply& reply);
    // Asks the owner of COM<port> for gain and resistance, selecting channel + 1 when
    // channel >= 0, and waits for the reply while the window goes on working; true unless the
    // port did not open (ErrorText then says why). The main window asks without waiting.
    bool QueryInfo(int portNumber, int channel);
    // Whether the last reply had every command answered.
    bool Complete() const { return complete_; }
    // Queues the channel selection (logged) with the port's owner; a port that does not open
    // takes no command.
    void SendChannelSelect(int portNumber, int channelNumber);
    QString ChannelGainText(int channelIndex) const;
    QString ChannelResistanceText(int channelIndex) const;

    bool ErrorFlag() const { return errorFlag_; }
    QString ErrorText() const { return errorText_; }
    QString GainList() const { return gainList_; }
    QString ResistanceList() const { return resistanceList_; }

private:
    void log(const QString& line);

    QString gainList_, resistanceList_, errorText_;
    bool errorFlag_ = false;
    bool complete_ = false;
};

} // namespace recorder
