// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small serial terminal for service work: opens a COM port with the settings of a DATAQ device
// or of the amplifier, sends typed commands with a chosen line end and shows what comes back.

#include <QDialog>
#include <QSerialPort>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace recorder {

class TfrmTerm : public QDialog {
    Q_OBJECT
public:
    // portNumber > 0 presets the port.
    explicit TfrmTerm(int portNumber = 0, QWidget* parent = nullptr);
    ~TfrmTerm() override;

    enum Terminator { tCR = 0, tLF = 1, tCRLF = 2, tNone = 3 };
    enum Model { mDataq = 0, mOrvan = 1 };

    QSpinBox* spedPort = nullptr;
    QButtonGroup* rgTerminator = nullptr;
    QButtonGroup* rgModel = nullptr;
    QPushButton* bnOpen = nullptr;
    QLineEdit* edCmd = nullptr;
    QPushButton* bnSend = nullptr;
    QCheckBox* cbPrefixNul = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* lbInfo = nullptr;
    QTimer* Timer1 = nullptr;

    bool PortIsOpen() const { return tag_ == 1; }
    qint32 BaudRate() const { return port_.baudRate(); }

    void bnOpenClick();
    void bnSendClick();
    void Timer1Timer();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void log(const QString& line);
    void appendRaw(const QString& text);

    QSerialPort port_;
    int tag_ = 0;
};

} // namespace recorder
