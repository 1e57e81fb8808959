// SPDX-License-Identifier: GPL-3.0-or-later
// The number parsers. Properties: a text taken as a number has the form of one (one sign at
// most, digits, the user's separator, an exponent) and the value the standard library reads from
// it; the general format of a value reads back as the same value to 15 digits.

#include "FuzzSupport.h"
#include "Numbers.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromLatin1(FuzzBytes(data, size));
    const QString t = text.trimmed();

    int64_t i = 0;
    if (ParseInt(text, i)) {
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
        FUZZ_CHECK(integer.match(t).hasMatch());
        FUZZ_CHECK(i == std::strtoll(t.toLatin1().constData(), nullptr, 10));
        int64_t back = 0;
        FUZZ_CHECK(ParseInt(QString::number(i), back) && back == i);
    }

    double v = 0;
    if (ParseLocaleFloat(text, v)) {
        static const QRegularExpression number(
            QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
        FUZZ_CHECK(number.match(t).hasMatch());
        FUZZ_CHECK(std::isfinite(v));
        FUZZ_CHECK(v == std::strtod(t.toLatin1().constData(), nullptr));
        double back = 0;
        FUZZ_CHECK(ParseLocaleFloat(FormatGeneral(v), back));
        FUZZ_CHECK(back == v || std::fabs(back - v) <= 1e-14 * std::fabs(v));
    }
    return 0;
}
