// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classifier of frames: gradient-boosted trees of the XGBoost library (its C API), which
// learns the probability of each waveform from a frame's features. Only this unit speaks to the
// library; the rest of the program sees rows of features in and probabilities out, and the
// trained trees as the library's own bytes.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct TEpgMarkTrainSettings {
    int rounds = 80;   // boosting rounds (each adds one tree per waveform)
    int depth = 6;     // of every tree
    double eta = 0.25; // learning rate
    double subsample = 0.8;
    double columns = 0.8; // share of the features each tree may use
    int threads = 0;      // 0: every core
    uint64_t seed = 1;
    // A waveform with more frames is learned from this many of them, spread evenly, each
    // standing for the ones left out: hours of E2 teach no more than a few thousand frames of
    // it do, and learning takes time in proportion to the frames.
    int64_t framesPerWave = 10000;
};

class TEpgMarkClassifier {
public:
    TEpgMarkClassifier();
    ~TEpgMarkClassifier();
    TEpgMarkClassifier(TEpgMarkClassifier&& other) noexcept;
    TEpgMarkClassifier& operator=(TEpgMarkClassifier&& other) noexcept;
    TEpgMarkClassifier(const TEpgMarkClassifier&) = delete;
    TEpgMarkClassifier& operator=(const TEpgMarkClassifier&) = delete;

    // Learns classes 0 .. classes - 1 from rows of cols features (NaN is missing), each with its
    // class and weight. round(done, rounds) is called after every round; it returns false to
    // stop. False with the library's message when it refuses.
    bool Train(const std::vector<float>& features, int cols, const std::vector<float>& labels,
               const std::vector<float>& weights, int classes,
               const TEpgMarkTrainSettings& settings,
               const std::function<bool(int done, int rounds)>& round, QString& error);

    // The probability of every class for every row: rows x classes values, row after row.
    bool Predict(const float* features, int64_t rows, int cols, std::vector<float>& probabilities,
                 QString& error) const;
    // Threads one prediction may use (0: every core); a batch of recordings gives each worker
    // a classifier of its own with one thread.
    void SetThreads(int threads);

    // The trained trees in the library's own format, and back.
    bool Save(QByteArray& bytes, QString& error) const;
    bool Load(const QByteArray& bytes, QString& error);

    bool Empty() const { return booster_ == nullptr; }
    // The library's version, for the model file ("1.7.4").
    static QString LibraryVersion();

private:
    void* booster_ = nullptr;
};
