#include "AcquisitionSource.h"

#include "DataqSdk.h"
#include "Numbers.h"
#include "OrvanLoop.h"

bool IAcquisitionSource::Start(int32_t eventPoint, double rate) {
    sampler_->StartAcquisition(true, eventPoint, rate);
    return sampler_->Running;
}

void IAcquisitionSource::Stop() { sampler_->StopAcquisition(); }

int IAcquisitionSource::ReadBlock(int count, int) { return sampler_->ReadBlock(count); }

namespace {

// Sine and noise made up on the spot; the run's timer asks for a block every block period.
class TDemoSource : public IAcquisitionSource {
public:
    explicit TDemoSource(std::unique_ptr<TSampler> s) : IAcquisitionSource(std::move(s)) {}
    QStringList Describe() const override { return {"Demo device"}; }
    bool RaisesPriority() const override { return false; }
    bool PacedByTimer() const override { return true; }
    bool IgnoresControlErrors() const override { return true; }
    QString ReadyText() const override { return QStringLiteral("Ready to measure (demo)"); }
};

class TDataqSource : public IAcquisitionSource {
public:
    explicit TDataqSource(std::unique_ptr<TSampler> s) : IAcquisitionSource(std::move(s)) {}
    void DiscardBlock() override {
        TDataqSdk* c = sampler_->Control();
        if (!c) return;
        try {
            c->GetData();
        } catch (const std::exception&) {
            // The block is dropped either way.
        }
    }
    QStringList Describe() const override {
        const TDataqSdk* c = sampler_->Control();
        return {Format("ID: %d, serial: %s, rev : %d", int(c->InfoBoardID()), c->InfoSerial(),
                       int(c->InfoRev()))};
    }
    // Scans held over the run's length by the PC clock: a device that runs slow or fast shows.
    double MeasuredRate(double requested) const override {
        const double seconds = sampler_->RunMilliseconds() / 1000.0;
        return seconds > 0 ? double(sampler_->SampleCount()) / seconds : requested;
    }
    bool MeasuresRate() const override { return true; }
    bool StopsOnControlError() const override { return true; }
    bool UsesDriverProcess() const override { return true; }
    bool PortBeyondDriver(int port) const override { return port > 16; }
    QString VariantLine() const override {
        if (sampler_->Model() != DeviceModel::DI710) return {};
        return Format("DI-710 model            : %s", sampler_->PglModel ? "PGL" : "PGH");
    }
};

// The amplifier's acquisition loop hands the engine each block's volts and times before the run
// sees it, so a block is only counted here.
class TOrvanSource : public IAcquisitionSource {
public:
    explicit TOrvanSource(std::unique_ptr<TSampler> s) : IAcquisitionSource(std::move(s)) {}
    int ReadBlock(int count, int channels) override { return channels > 0 ? count / channels : 0; }
    double DetailRange() const override { return 6.144; }
    double FixedRate() const override { return 100; }
    bool HasAcquisitionLoop() const override { return true; }
    void Pump(const PumpHooks& h) override {
        TOrvanLoop loop;
        loop.Pending = h.pendingChannel;
        loop.Displayed = h.displayedChannel;
        loop.StatusLines = h.statusLines;
        loop.DataHandler = h.dataHandler;
        loop.KeepAlive = h.keepAlive;
        loop.DeviceLost = [this](const QString& error) {
            if (DeviceLost) DeviceLost(error);
        };
        loop.Run(*sampler_);
    }
};

} // namespace

std::unique_ptr<IAcquisitionSource> MakeAcquisitionSource(const QString& portName, int baudRate,
                                                          const QString& modelId,
                                                          TDataqSdk* control) {
    auto sampler = std::make_unique<TSampler>(portName, baudRate, modelId);
    sampler->AttachControl(control);
    switch (sampler->Model()) {
    case DeviceModel::Demo: return std::make_unique<TDemoSource>(std::move(sampler));
    case DeviceModel::Orvan8d: return std::make_unique<TOrvanSource>(std::move(sampler));
    default: return std::make_unique<TDataqSource>(std::move(sampler));
    }
}
