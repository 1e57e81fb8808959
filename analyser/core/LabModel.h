// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's model for drafts, learned from its own marked recordings: every recording is first
// drafted by a model that never saw it (cross-validated by insect), so that the report says how
// far drafts of these insects can be trusted, and then the model is learned from all of them.

#include "EpgMarkData.h"
#include "EpgMarkModel.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace analyser {

struct TLabLearning {
    QString report;    // the cross-validated figures as epgmark cross-validate prints them
    QStringList notes; // recordings used and passed over, and why
    TEpgMarkModel model;
};

// What learning says while it works (a stage and how far it is), and whether it is to stop;
// both called on the learning thread.
struct TLabLearningHooks {
    std::function<void(const QString& what, int64_t done, int64_t total)> progress;
    std::function<bool()> cancelled;
};

// Learns from the marked recordings under folders (sets read beforehand on the window's thread).
// False with the reason, or with no reason when cancelled (within a round of learning).
bool LearnLabModel(const QStringList& folders, const TEpgMarkLabelSets& sets,
                   const TLabLearningHooks& hooks, TLabLearning& learned, QString& error);

} // namespace analyser
