// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"
#include "OrvanSimulator.h"
#include "Terminal.h"
#include "TestSupport.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace recorder;

namespace {
// Lets the terminal's timer and the simulator run until the log holds text, or time is up.
bool WaitForLog(TfrmTerm& t, const QString& text, int ms = 2000) {
    // Runs the event loop in 20 ms waits so the terminal's timer and the simulator can act. It
    // checks the log once more after the deadline, so text that arrives during the last wait still
    // counts.
    QElapsedTimer e;
    e.start();
    while (!t.Memo1->toPlainText().contains(text) && e.elapsed() < ms)
        QTest::qWait(20);
    return t.Memo1->toPlainText().contains(text);
}
} // namespace

TEST(Terminal, OpenSendReceiveClose) {
    ScopedProgramFolder folder;
    OrvanSimulator sim;
    ASSERT_TRUE(sim.open());
    // Maps port 7 to the simulator's device, so the dialog opened on port 7 talks to the
    // simulator.
    SetComPortPath(7, sim.devicePath());
    TfrmTerm t(7);
    EXPECT_EQ(t.windowTitle(), "Terminal");
    EXPECT_EQ(t.spedPort->value(), 7);
    EXPECT_EQ(t.edCmd->text(), "?");
    EXPECT_EQ(t.lbInfo->text(), "-");
    EXPECT_FALSE(t.bnSend->isEnabled());

    // Opening the port turns the button into Close and enables Send. With the model left at its
    // default, the port opens at 115200 baud; the other test gets 38400 by picking DATAQ.
    t.bnOpen->click();
    EXPECT_TRUE(t.PortIsOpen());
    EXPECT_EQ(t.BaudRate(), 115200);
    EXPECT_EQ(t.bnOpen->text(), "Close");
    EXPECT_TRUE(t.bnSend->isEnabled());
    EXPECT_EQ(t.lbInfo->text(), "---");
    EXPECT_EQ(t.Memo1->toPlainText(), "Port 7 open OK\nOpen COM7");

    t.edCmd->setText("About");
    QTest::keyClick(t.edCmd, Qt::Key_Return);
    EXPECT_TRUE(WaitForLog(t, "ORVAN8D amplifier simulator"));
    EXPECT_TRUE(t.Memo1->toPlainText().contains("Send: About\n"));
    EXPECT_EQ(t.result(), 0); // Enter did not end the dialog

    // No line end: the amplifier sees nothing until the rest of the line arrives.
    t.rgTerminator->button(TfrmTerm::tNone)->click();
    t.edCmd->setText("Ab");
    t.bnSend->click();
    t.rgTerminator->button(TfrmTerm::tCRLF)->click();
    t.edCmd->setText("out");
    t.bnSend->click();
    // The simulator records a command only when its line ends. Its second command is therefore
    // "Ab" and "out" joined, which makes "About" again.
    EXPECT_TRUE(WaitUntil([&] { return sim.commands().size() >= 2; }));
    EXPECT_EQ(sim.commands().last(), "About");

    // With the NUL prefix checked, a zero character goes in front of the command. The simulator
    // keeps it as part of the command text.
    t.cbPrefixNul->setChecked(true);
    t.edCmd->setText("GPC");
    t.bnSend->click();
    EXPECT_TRUE(WaitUntil([&] { return sim.commands().last() != "About"; }));
    EXPECT_EQ(sim.commands().last(), QString(QChar(0)) + "GPC");

    t.bnOpen->click();
    EXPECT_FALSE(t.PortIsOpen());
    EXPECT_EQ(t.bnOpen->text(), "Open");
    EXPECT_FALSE(t.bnSend->isEnabled());
    EXPECT_TRUE(t.Memo1->toPlainText().endsWith("Close port"));
}

// The dialog starts on port 1 when no port is given. The second click on Open closes the DATAQ
// session again.
TEST(Terminal, DataqRateAndOpenError) {
    ScopedProgramFolder folder;
    OrvanSimulator sim;
    ASSERT_TRUE(sim.open());
    SetComPortPath(3, sim.devicePath());
    TfrmTerm t;
    EXPECT_EQ(t.spedPort->value(), 1);
    t.spedPort->setValue(3);
    t.rgModel->button(TfrmTerm::mDataq)->click();
    t.bnOpen->click();
    EXPECT_EQ(t.BaudRate(), 38400);
    t.bnOpen->click();

    // No device path is mapped to port 250, so opening it fails and the error is logged. The info
    // label keeps the "---" left by the earlier open.
    t.spedPort->setValue(250);
    t.bnOpen->click();
    EXPECT_FALSE(t.PortIsOpen());
    EXPECT_TRUE(t.Memo1->toPlainText().endsWith("Error opening port 250: COM250 does not exist"));
    EXPECT_EQ(t.lbInfo->text(), "---");
}
