#include "HourLoading.h"

#include "AsystFile.h"
#include "HourFile.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace {

QString UpperSuffix(const QString& name) { return QFileInfo(name).suffix().toUpper(); }

// The name without its last extension (only a dot in the file name part counts).
QString WithoutExtension(const QString& name) {
    const QFileInfo fi(name);
    const QString suffix = fi.suffix();
    if (suffix.isEmpty() && !fi.fileName().endsWith('.')) return name;
    return name.left(name.size() - suffix.size() - 1);
}

} // namespace

bool IsAsystFile(const QString& name) { return UpperSuffix(name).contains(QStringLiteral("DT")); }

int HourFromFileName(const QString& name) {
    const QString ext = UpperSuffix(name);
    if (IsAsystFile(name)) {
        const int at = ext.indexOf(QStringLiteral("DT")) + 2;
        if (at >= ext.size()) return 1;
        const int hour = ext.at(at).unicode() - 64;
        return hour > 0 ? hour : 1;
    }
    const int d = ext.indexOf('D');
    if (d < 0) return 0;
    int64_t hour = 0;
    if (!ParseInt(ext.mid(d + 1), hour) || hour < INT32_MIN || hour > INT32_MAX) return 0;
    return int(hour);
}

QString HourFileName(const QString& name, int hour) {
    const bool lower = QFileInfo(name).suffix().startsWith('d');
    QString ext;
    if (IsAsystFile(name))
        ext = QStringLiteral(".DT") + QChar(char16_t(hour + 64));
    else
        ext = Format(".D%.2d", hour);
    return WithoutExtension(name) + (lower ? ext.toLower() : ext);
}

int64_t HourSampleCount(const QString& name, int64_t* headerLength) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) throw EFileError(f.errorString());
    const int64_t header = ReadHeader(f);
    if (headerLength) *headerLength = header;
    return SampleCount(f.size(), header);
}

THourData ReadHourFile(const QString& name, int hour, double sampleRate, QStringList* comments,
                       const ReadProgress& progress) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) throw EFileError(f.errorString());
    const int64_t header = ReadHeader(f, comments);
    const int64_t n = SampleCount(f.size(), header);
    if (!f.seek(header)) throw EFileError(f.errorString());

    THourData d;
    d.times.resize(size_t(n));
    d.values.resize(size_t(n));
    const double step = 1.0 / sampleRate;
    double t = (hour - 1) * kSecondsPerHour;
    d.tFirst = t;
    d.tLast = t;

    std::vector<char> buf(kReadBlockBytes);
    int64_t i = 0;
    int carry = 0; // bytes of a sample split between two reads
    while (i < n) {
        const int64_t got = f.read(buf.data() + carry, kReadBlockBytes - carry);
        if (got < 0) throw EFileError(f.errorString());
        if (got == 0) break;
        const int64_t avail = carry + got;
        // The file may have grown since its size was taken: never store more than counted.
        const int64_t count = std::min(avail / 4, n - i);
        if (progress) progress(i + count, n);
        const char* p = buf.data();
        double* times = d.times.data() + i;
        double* values = d.values.data() + i;
        for (int64_t k = 0; k < count; ++k, p += 4) {
            times[k] = t;
            values[k] = qFromLittleEndian<float>(p);
            t += step;
        }
        i += count;
        carry = int(avail - count * 4);
        if (carry > 0 && carry < 4) std::copy(p, p + carry, buf.data());
        else carry = 0;
    }
    // A file that shrank while it was read keeps what was there.
    d.n = i;
    d.times.resize(size_t(i));
    d.values.resize(size_t(i));
    if (i > 0) d.tLast = d.times[size_t(i - 1)];
    return d;
}

TLengthCheck CheckHourLength(int64_t n, double sampleRate) {
    TLengthCheck r;
    r.keep = n;
    const double seconds = double(n) / sampleRate;
    const double excess = seconds - kSecondsPerHour;
    if (excess > 1.0) {
        r.message = Format("More than 1 hour of data found: %.1f sec", seconds) + '\r' +
                    Format("The additional data (%.1f sec) will be ignored.", excess);
        r.keep = std::min<int64_t>(n, Trunc(kSecondsPerHour * sampleRate));
    }
    return r;
}

void KeepSamples(THourData& d, int64_t n) {
    if (n < 0 || n >= d.n) return;
    d.n = n;
    d.times.resize(size_t(n));
    d.values.resize(size_t(n));
    d.tLast = n > 0 ? d.times[size_t(n - 1)] : d.tFirst;
}

QString ReplaceBadValues(THourData& d) {
    int64_t count = 0;
    QString list;
    for (int64_t i = 0; i < d.n; ++i) {
        const double v = d.values[size_t(i)];
        if (!(v > kBadValueLimit)) continue;
        ++count;
        if (count <= kListedBadValues)
            list += Format("At %d: t=%.2f sec, A=%.2g V", i, d.times[size_t(i)], v) + '\r';
        else if (count == kListedBadValues + 1)
            list += QStringLiteral("more ...");
        d.values[size_t(i)] = 0;
    }
    if (count == 0) return {};
    return Format("%d bad amplitude values found (replaced with 0):", count) +
           QStringLiteral("\r\r") + list;
}

bool DeriveSampleRate(const THourData& d, double& rate) {
    if (d.n < 2) return false;
    const double r = double(d.n - 1) / (d.tLast - d.tFirst);
    if (!std::isfinite(r) || r <= 0) return false;
    rate = r;
    return true;
}

double RecordingDuration(const QString& name, double sampleRate) {
    double total = 0;
    for (int h = 1;; ++h) {
        const QString f = HourFileName(name, h);
        if (!QFileInfo(f).isFile()) break;
        if (IsAsystFile(f))
            total += AsystDuration(f);
        else
            total += double(HourSampleCount(f)) / sampleRate;
    }
    return total;
}
