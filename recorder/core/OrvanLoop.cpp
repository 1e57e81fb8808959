#include "OrvanLoop.h"

#include "Clock.h"
#include "OrvanLink.h"
#include "OrvanStatus.h"
#include "UFloatList.h"
#include "acqclasses.h"

void TOrvanLoop::Run(TSampler& sampler) {
    int noPending = -1;
    QStringList ownLines;
    int& pending = Pending ? *Pending : noPending;
    QStringList& lines = StatusLines ? *StatusLines : ownLines;
    sampler.Running = true;
    sampler.ClearData();
    sampler.ClearBlockTimes();
    double t = 0;
    int counter = 0;
    lines.clear();
    OrvanLink link;
    struct Closer {
        OrvanLink& l;
        ~Closer() {
            l.StopStream();
            l.Close();
        }
    } closer{link};
    link.Open(sampler.PortNumber());
    link.StartStream();
    sampler.SetStartTick(uint32_t(Clock().tickCount()));
    TFloatList values;
    int64_t lastHandler = Clock().tickCount();
    bool lostReported = false;
    while (sampler.Running) {
        const QString f = link.ReadFrame();
        if (f.isEmpty()) {
            if (link.DeviceLost() && !lostReported) {
                lostReported = true;
                if (DeviceLost) DeviceLost(link.ErrorText());
            }
            if (Clock().tickCount() - lastHandler >= kKeepAliveMs) {
                if (KeepAlive) KeepAlive();
                lastHandler = Clock().tickCount();
            }
            continue;
        }
        if (f[0] > '9') {
            lines << f;
            continue;
        }
        sampler.SetStopTick(uint32_t(Clock().tickCount()));
        orvan::DataFrameToVolts(f, sampler.ChannelCount, values);
        sampler.AddBlockTime(t);
        for (int i = 0; i < values.Count(); ++i) sampler.AddVolts(i, values.Get(i));
        if (++counter == 10) {
            if (pending >= 0) link.SelectChannel(pending + 1);
            else if (lines.size() > 3 && StatusChanged(lines))
                pending = Displayed ? Displayed() : 0;
            if (DataHandler) DataHandler(int(values.Count()) * 10);
            lastHandler = Clock().tickCount();
            sampler.ClearBlockTimes();
            sampler.ClearData();
            counter = 0;
        }
        t += 0.01;
    }
}
