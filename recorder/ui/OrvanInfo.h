#pragma once
// The amplifier information window: asks the amplifier for its gains and input resistances
// (and selects a channel), logging the conversation.

#include <QWidget>

class CommandSequencer;
class QPlainTextEdit;

class TfrmOrvan : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOrvan(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    CommandSequencer* timerCmd = nullptr;

    // Gain and resistance of the amplifier on COM<port>; selects channel + 1 when channel >= 0.
    // true unless an error was raised (ErrorText then says why).
    bool QueryInfo(int portNumber, int channel);
    // Opens the port, sends the channel selection (logged), closes; errors are ignored.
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
};
