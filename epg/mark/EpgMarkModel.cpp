// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkModel.h"

#include "EpgMarkFeatures.h"
#include "EpgProfile.h"
#include "FileReplace.h"
#include "Platform.h"
#include "ZorErrors.h"

#include <QCryptographicHash>
#include <QUrl>

#include <map>

namespace {

const QByteArray kMagic = "ZOR EPG mark model";

QByteArray Numbers(const std::vector<double>& values) {
    QByteArray out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? " " : "") + QByteArray::number(values[i], 'g', 17);
    return out;
}

// Empty parts, such as those from doubled spaces, are skipped. Any part that is not a number, or
// is infinite or NaN, fails the parse. The count must match exactly: with 3 waves the transitions
// need 9 numbers.
bool ParseNumbers(const QByteArray& text, size_t count, std::vector<double>& values) {
    values.clear();
    for (const QByteArray& part : text.split(' ')) {
        if (part.isEmpty()) continue;
        bool ok = false;
        const double v = part.toDouble(&ok);
        if (!ok || !std::isfinite(v)) return false;
        values.push_back(v);
    }
    return values.size() == count;
}

// This is the lowercase hex digest, compared as text with the hex written in the classifier-sha256
// line.
QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// The layout is the magic line, then key=value lines, then one blank line, then the first
// classifier's bytes followed directly by the second's. Both classifiers are saved before anything
// is written, so if either Save fails the bytes are left untouched.
bool EpgMarkModelBytes(const TEpgMarkModel& model, QByteArray& bytes, QString& error) {
    QByteArray first, second;
    if (!model.first.Save(first, error) || !model.second.Save(second, error)) return false;
    QByteArray waves;
    for (const TEpgMarkWave& w : model.waves)
        waves += (waves.isEmpty() ? "" : " ") + QUrl::toPercentEncoding(w.label) + ':' +
                 QByteArray::number(w.code) + ':' + EpgRoleName(w.role).toLatin1();
    bytes = kMagic + '\n';
    bytes += "version=" + QByteArray::number(kEpgMarkModelVersion) + '\n';
    bytes += "feature-version=" + QByteArray::number(model.featureVersion) + '\n';
    bytes += "sample-rate=" + QByteArray::number(model.rate, 'f', 3) + '\n';
    bytes += "waves=" + waves + '\n';
    bytes += "prior=" + Numbers(model.prior) + '\n';
    bytes += "transitions=" + Numbers(model.transitions) + '\n';
    bytes += "shortest=" + Numbers(model.shortest) + '\n';
    // Spaces, commas and dots are left readable; newlines and '=' are encoded, so the value stays
    // on its one line.
    bytes += "trained-on=" + QUrl::toPercentEncoding(model.trainedOn, " ,.") + '\n';
    // This line is only for people, because EpgMarkModelFromBytes never reads a classifier field.
    bytes += "classifier=xgboost " + TEpgMarkClassifier::LibraryVersion().toLatin1() + '\n';
    bytes += "classifier-bytes=" + QByteArray::number(first.size()) + ' ' +
             QByteArray::number(second.size()) + '\n';
    bytes += "classifier-sha256=" + Sha256(first) + ' ' + Sha256(second) + '\n';
    // The reader finds the end of the text at the first "\n\n". No header value can be empty or
    // contain a newline, so that is always this line.
    bytes += '\n';
    bytes += first + second;
    return true;
}

bool EpgMarkModelFromBytes(const QByteArray& bytes, TEpgMarkModel& model, QString& error) {
    // The output is emptied first and the result is built in m, then moved in only at the end.
    // Every failure therefore leaves the model empty.
    model = TEpgMarkModel();
    if (!bytes.startsWith(kMagic + '\n')) {
        error = QStringLiteral("not a model made by epgmark train");
        return false;
    }
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0) {
        error = QStringLiteral("the model is cut short");
        return false;
    }
    std::map<QByteArray, QByteArray> fields;
    for (const QByteArray& line : bytes.left(end).split('\n').mid(1)) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) fields[line.left(eq)] = line.mid(eq + 1);
    }
    bool ok = false;
    const int version = fields["version"].toInt(&ok);
    if (!ok) {
        error = QStringLiteral("the model names no format version");
        return false;
    }
    if (version != kEpgMarkModelVersion) {
        error = QStringLiteral("a model of format version %1; this epgmark reads version %2: train "
                               "it again with this epgmark")
                    .arg(version)
                    .arg(kEpgMarkModelVersion);
        return false;
    }
    const int featureVersion = fields["feature-version"].toInt(&ok);
    if (!ok || featureVersion != kEpgMarkFeatureVersion) {
        error = QStringLiteral("a model trained on features of version %1; this epgmark computes "
                               "version %2: train it again with this epgmark")
                    .arg(QString::fromLatin1(fields["feature-version"]))
                    .arg(kEpgMarkFeatureVersion);
        return false;
    }
    TEpgMarkModel m;
    m.featureVersion = featureVersion;
    m.rate = fields["sample-rate"].toDouble(&ok);
    // The negated comparison also rejects a NaN rate.
    if (!ok || !(m.rate > 0)) {
        error = QStringLiteral("the model names no sample rate");
        return false;
    }
    // An empty waves field splits into one empty part, which fails the three-part check. ok is
    // only set by toInt when there are three parts, so the size is tested first.
    for (const QByteArray& w : fields["waves"].split(' ')) {
        const QList<QByteArray> parts = w.split(':');
        TEpgMarkWave wave;
        if (parts.size() == 3) {
            wave.label = QUrl::fromPercentEncoding(parts[0]);
            wave.code = parts[1].toInt(&ok);
            wave.role = EpgFixedRole(QString::fromLatin1(parts[2]));
        }
        if (parts.size() != 3 || !ok || wave.label.isEmpty() || wave.role < 0) {
            error = QStringLiteral("the model's list of waveforms is damaged");
            return false;
        }
        m.waves.push_back(wave);
    }
    const size_t n = m.waves.size();
    // With n waves the file must hold n priors, n*n transitions (row after row) and n shortest
    // lengths, for example 3, 9 and 3 numbers.
    if (n < 2 || !ParseNumbers(fields["prior"], n, m.prior) ||
        !ParseNumbers(fields["transitions"], n * n, m.transitions) ||
        !ParseNumbers(fields["shortest"], n, m.shortest)) {
        error = QStringLiteral("the model's waveform figures are damaged");
        return false;
    }
    m.trainedOn = QUrl::fromPercentEncoding(fields["trained-on"]);
    const QList<QByteArray> lengths = fields["classifier-bytes"].split(' ');
    const QList<QByteArray> sums = fields["classifier-sha256"].split(' ');
    // The classifier bytes start just after the blank line.
    const QByteArray trees = bytes.mid(end + 2);
    bool okSecond = false;
    const qsizetype firstLength = lengths.value(0).toLongLong(&ok);
    const qsizetype secondLength = lengths.value(1).toLongLong(&okSecond);
    // The two lengths must add up to exactly the bytes that are left. For example, 1000 and 800
    // need 1800 bytes. Each part's hash must match before the library is asked to load it.
    if (lengths.size() != 2 || sums.size() != 2 || !ok || !okSecond || firstLength < 0 ||
        secondLength < 0 || firstLength + secondLength != trees.size() ||
        Sha256(trees.left(firstLength)) != sums[0] || Sha256(trees.mid(firstLength)) != sums[1]) {
        error = QStringLiteral("the model's classifier is damaged or cut short");
        return false;
    }
    // A Load failure leaves its own reason in error.
    if (!m.first.Load(trees.left(firstLength), error) ||
        !m.second.Load(trees.mid(firstLength), error))
        return false;
    model = std::move(m);
    return true;
}

bool SaveEpgMarkModel(const QString& path, const TEpgMarkModel& model, QString& error) {
    QByteArray bytes;
    if (!EpgMarkModelBytes(model, bytes, error)) return false;
    try {
        // A failure to write arrives as an EFileError and is turned into a false return, with the
        // path given in the reason.
        ReplaceFile(path, bytes);
    } catch (const EFileError& e) {
        error = QStringLiteral("cannot write %1: %2").arg(path, e.text());
        return false;
    }
    return true;
}

bool LoadEpgMarkModel(const QString& path, TEpgMarkModel& model, QString& error) {
    QByteArray bytes;
    QString why;
    // Both a read failure and a parse failure report the reason with the file's path in front of
    // it.
    if (!ReadWholeFile(path, bytes, why)) {
        error = QStringLiteral("cannot read the model %1: %2").arg(path, why);
        return false;
    }
    if (!EpgMarkModelFromBytes(bytes, model, why)) {
        error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}
