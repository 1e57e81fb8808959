// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mark lists written the way an analyst reads them ("C 0, np 100, T 1000") and the variables of
// one insect by code.

#include "EpgVariables.h"
#include "HourFile.h"
#include "TestSupport.h"

#include <QFile>
#include <QMap>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

// An hour file as the recorder writes it: the header, then n samples of value(i).
inline void WriteEpgHourFile(const QString& path, int64_t n,
                             const std::function<float(int64_t)>& value) {
    WriteHourSamples(
        path, {"ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq= 100.000Hz", "aphid 3"}, n, value);
}

// The bytes of ASCII text as the analyser saves it: UTF-16 little-endian after FF FE.
inline QByteArray Utf16Le(const QByteArray& ascii) {
    QByteArray out("\xFF\xFE", 2);
    for (char c : ascii) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

inline TEpgMarks Marks(std::initializer_list<std::pair<const char*, double>> list) {
    TEpgMarks m;
    int row = 0;
    for (const auto& [label, t] : list)
        m.Add(QString::fromUtf8(label), t, ++row);
    return m;
}

struct TComputed {
    TEpgResult result;
    QMap<QString, double> values;
    double operator[](const char* code) const {
        EXPECT_TRUE(values.contains(code)) << code;
        return values.value(code, -12345);
    }
    bool HasNote(TEpgNoteKind kind, const QString& part = QString()) const {
        for (const TEpgNote& n : result.notes)
            if (n.kind == kind && n.text.contains(part)) return true;
        return false;
    }
};

inline TComputed Compute(const TEpgMarks& marks, const TEpgOptions& options = {},
                         const TEpgProfile& profile = BuiltInEpgProfile("aphid")) {
    const TEpgCalculator calc(profile, options);
    TComputed c;
    c.result = calc.Compute(marks);
    for (size_t i = 0; i < calc.Variables().size(); ++i)
        c.values[calc.Variables()[i].code] = c.result.values[i];
    return c;
}

// An expected value; NA is NaN.
constexpr double NA = kEpgNA;

// Compares one value, NA with NA, numbers to 1e-9.
inline ::testing::AssertionResult SameValue(double expected, double actual) {
    if (IsEpgNA(expected) && IsEpgNA(actual)) return ::testing::AssertionSuccess();
    if (!IsEpgNA(expected) && !IsEpgNA(actual) && std::abs(expected - actual) < 1e-9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

// Checks a list of code = value pairs of one insect.
inline void ExpectValues(const TComputed& c,
                         std::initializer_list<std::pair<const char*, double>> expected,
                         const std::string& where = {}) {
    for (const auto& [code, v] : expected)
        EXPECT_TRUE(SameValue(v, c[code])) << where << ' ' << code;
}
