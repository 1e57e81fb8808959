// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkClassifier.h"

#include <QThread>
#include <xgboost/c_api.h>

#include <mutex>
#include <utility>

namespace {

// The library keeps the text of its last failure; it comes back here as a QString for the messages
// that Check writes.
QString LastError() {
    return QString::fromUtf8(XGBGetLastError());
}

// The library writes its warnings to standard output unless told otherwise; a command whose
// output is a table must not get them there.
void QuietLibrary() {
    // The setting is global to the library. It is made once per process, even when several
    // classifiers train or load from different threads.
    static std::once_flag once;
    std::call_once(once, [] { XGBSetGlobalConfig("{\"verbosity\": 0}"); });
}

// Owns one data matrix handle and frees it when it goes out of scope, so each early return in
// Train and Predict lets the matrix go. A handle left null, because creation failed, is not freed.
class TMatrix {
public:
    ~TMatrix() {
        if (m_) XGDMatrixFree(m_);
    }
    DMatrixHandle m_ = nullptr;
};

// A zero return code gives true. Any other gives false, with the library's own reason in error.
// The calls below chain it with ||, so the first failure stops the rest and its message is kept.
bool Check(int rc, QString& error) {
    if (rc == 0) return true;
    error = QStringLiteral("the classifier library refused: ") + LastError();
    return false;
}

} // namespace

TEpgMarkClassifier::TEpgMarkClassifier() = default;

TEpgMarkClassifier::~TEpgMarkClassifier() {
    if (booster_) XGBoosterFree(booster_);
}

// The booster moves over and the source is left null, so only one object ever frees it.
TEpgMarkClassifier::TEpgMarkClassifier(TEpgMarkClassifier&& other) noexcept
    : booster_(std::exchange(other.booster_, nullptr)) {}

TEpgMarkClassifier& TEpgMarkClassifier::operator=(TEpgMarkClassifier&& other) noexcept {
    if (this != &other) {
        // Its own booster is freed before it takes the other's, so nothing is lost or freed twice.
        if (booster_) XGBoosterFree(booster_);
        booster_ = std::exchange(other.booster_, nullptr);
    }
    return *this;
}

bool TEpgMarkClassifier::Train(const std::vector<float>& features, int cols,
                               const std::vector<float>& labels, const std::vector<float>& weights,
                               int classes, const TEpgMarkTrainSettings& settings,
                               const std::function<bool(int, int)>& round, QString& error) {
    QuietLibrary();
    // A new training starts from nothing: any earlier booster is freed first, so a failure below
    // never leaves the old one in place.
    if (booster_) {
        XGBoosterFree(booster_);
        booster_ = nullptr;
    }
    // The row count is taken from labels. features must hold rows × cols values row by row, and
    // weights one per row: 1000 labels and 12 columns need 12000 features. NaN in features marks a
    // missing value.
    const bst_ulong rows = bst_ulong(labels.size());
    // A threads setting of zero or less means every core the system reports.
    const int threads = settings.threads > 0 ? settings.threads : QThread::idealThreadCount();
    TMatrix data;
    if (!Check(XGDMatrixCreateFromMat_omp(features.data(), rows, bst_ulong(cols),
                                          std::numeric_limits<float>::quiet_NaN(), &data.m_,
                                          threads),
               error) ||
        !Check(XGDMatrixSetFloatInfo(data.m_, "label", labels.data(), rows), error) ||
        !Check(XGDMatrixSetFloatInfo(data.m_, "weight", weights.data(), rows), error))
        return false;
    BoosterHandle b = nullptr;
    if (!Check(XGBoosterCreate(&data.m_, 1, &b), error)) return false;
    // The booster is kept at once, so the destructor frees it whatever fails below.
    booster_ = b;
    // With the softprob objective, each row gets one probability per class, which Predict hands
    // back.
    const std::pair<const char*, QByteArray> params[] = {
        {"objective", "multi:softprob"},
        {"num_class", QByteArray::number(classes)},
        {"tree_method", "hist"},
        {"max_depth", QByteArray::number(settings.depth)},
        {"eta", QByteArray::number(settings.eta)},
        {"subsample", QByteArray::number(settings.subsample)},
        {"colsample_bytree", QByteArray::number(settings.columns)},
        {"min_child_weight", "2"},
        {"max_bin", "128"},
        {"nthread", QByteArray::number(threads)},
        {"seed", QByteArray::number(qulonglong(settings.seed))},
        {"verbosity", "0"},
    };
    for (const auto& [name, value] : params)
        if (!Check(XGBoosterSetParam(booster_, name, value.constData()), error)) return false;
    // The library counts rounds from 0, while the callback gets 1 to rounds out of rounds. A
    // callback returning false ends training with the error "stopped".
    for (int i = 0; i < settings.rounds; ++i) {
        if (!Check(XGBoosterUpdateOneIter(booster_, i, data.m_), error)) return false;
        if (round && !round(i + 1, settings.rounds)) {
            error = QStringLiteral("stopped");
            return false;
        }
    }
    return true;
}

bool TEpgMarkClassifier::Predict(const float* features, int64_t rows, int cols,
                                 std::vector<float>& probabilities, QString& error) const {
    probabilities.clear();
    if (!booster_) {
        error = QStringLiteral("no classifier");
        return false;
    }
    // Zero rows give empty probabilities and success without asking the library.
    if (rows == 0) return true;
    TMatrix data;
    if (!Check(XGDMatrixCreateFromMat(features, bst_ulong(rows), bst_ulong(cols),
                                      std::numeric_limits<float>::quiet_NaN(), &data.m_),
               error))
        return false;
    // Type 0 is the plain prediction, and iteration_end 0 uses every round. strict_shape asks for
    // a rows × classes answer, which the check below relies on.
    const char* config = "{\"type\": 0, \"training\": false, \"iteration_begin\": 0, "
                         "\"iteration_end\": 0, \"strict_shape\": true}";
    const bst_ulong* shape = nullptr;
    bst_ulong dims = 0;
    const float* result = nullptr;
    if (!Check(XGBoosterPredictFromDMatrix(booster_, data.m_, config, &shape, &dims, &result),
               error))
        return false;
    if (dims != 2 || shape[0] != bst_ulong(rows)) {
        error = QStringLiteral("the classifier gave an answer of the wrong shape");
        return false;
    }
    // The probabilities are row-major: with 3 rows and 4 classes there are 12 floats, and row 2
    // starts at index 8.
    probabilities.assign(result, result + shape[0] * shape[1]);
    return true;
}

void TEpgMarkClassifier::SetThreads(int threads) {
    if (!booster_) return;
    // This uses the same rule as Train: zero or less means every core.
    const int n = threads > 0 ? threads : QThread::idealThreadCount();
    XGBoosterSetParam(booster_, "nthread", QByteArray::number(n).constData());
}

bool TEpgMarkClassifier::Save(QByteArray& bytes, QString& error) const {
    if (!booster_) {
        error = QStringLiteral("no classifier");
        return false;
    }
    bst_ulong len = 0;
    const char* data = nullptr;
    // The model is written as UBJSON into a buffer the library owns, and it is copied into bytes
    // here.
    if (!Check(XGBoosterSaveModelToBuffer(booster_, "{\"format\": \"ubj\"}", &len, &data), error))
        return false;
    bytes = QByteArray(data, qsizetype(len));
    return true;
}

bool TEpgMarkClassifier::Load(const QByteArray& bytes, QString& error) {
    QuietLibrary();
    BoosterHandle b = nullptr;
    // The model loads into a fresh booster, so a failed load leaves the current one untouched;
    // only on success is the old one freed and replaced.
    if (!Check(XGBoosterCreate(nullptr, 0, &b), error)) return false;
    if (!Check(XGBoosterLoadModelFromBuffer(b, bytes.constData(), bst_ulong(bytes.size())),
               error)) {
        XGBoosterFree(b);
        return false;
    }
    if (booster_) XGBoosterFree(booster_);
    booster_ = b;
    return true;
}

QString TEpgMarkClassifier::LibraryVersion() {
    // These are the numbers of the library actually linked, joined as major.minor.patch.
    int major = 0, minor = 0, patch = 0;
    XGBoostVersion(&major, &minor, &patch);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}
