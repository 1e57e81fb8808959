#include "OrvanInfo.h"

#include "ClockWait.h"
#include "CommandSequencer.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QThread>
#include <QVBoxLayout>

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
    timerCmd = new CommandSequencer(250, true, this);
    timerCmd->log = [this](const QString& l) { log(l); };
    timerCmd->onReply = [this](const QString& cmd, const QString& reply) {
        if (cmd == "GAIN")
            gainList_ = TextAfter(reply, "G");
        else if (cmd == "GR")
            resistanceList_ = TextAfter(reply, "R");
    };
}

void TfrmOrvan::log(const QString& line) {
    Memo1->appendPlainText(line);
}

bool TfrmOrvan::QueryInfo(int portNumber, int channel) {
    Memo1->clear();
    gainList_.clear();
    resistanceList_.clear();
    errorFlag_ = false;
    errorText_.clear();
    timerCmd->stop();
    timerCmd->close();
    const QString port = Format("COM%d", portNumber);
    log("Open port: " + port);
    QString error;
    if (!timerCmd->open(portNumber, &error)) {
        errorFlag_ = true;
        errorText_ = error;
        // The window shows why nothing came, not an empty page.
        log("Error: " + error);
        return false;
    }
    QStringList commands{"Gain", "GR"};
    if (channel >= 0) commands << orvan::ChannelSelectCommand(channel + 1);
    QElapsedTimer waited;
    waited.start();
    timerCmd->start(commands);
    log("Wait for data");
    // The sequencer's timer runs while we wait: window messages are processed meanwhile.
    while (timerCmd->busy() && waited.elapsed() < 1000)
        WaitProcessingEvents(50);
    log(Format("Have data, ticks elapsed: %d (CmdIndex=%d)", waited.elapsed(), timerCmd->index()));
    return true;
}

void TfrmOrvan::SendChannelSelect(int portNumber, int channelNumber) {
    timerCmd->stop();
    QString error;
    if (timerCmd->open(portNumber, &error))
        timerCmd->sendCommand(orvan::ChannelSelectCommand(channelNumber));
    timerCmd->close();
}

QString TfrmOrvan::ChannelGainText(int channelIndex) const {
    int64_t g = -1;
    const QStringList items = orvan::SplitStatusList(gainList_);
    if (channelIndex < 0 || channelIndex >= items.size() || !ParseInt(items[channelIndex], g) ||
        g < 0 || g > INT32_MAX)
        return QStringLiteral("?");
    return Format("%dx", orvan::GainFactor(int(g)));
}

QString TfrmOrvan::ChannelResistanceText(int channelIndex) const {
    const QStringList items = orvan::SplitStatusList(resistanceList_);
    if (channelIndex < 0 || channelIndex >= items.size()) return QStringLiteral("?");
    return orvan::ResistanceText(items[channelIndex]);
}
