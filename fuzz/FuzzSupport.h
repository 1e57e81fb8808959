// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every fuzz target shares: a property check that stops the run with the condition that
// failed, and files in a folder of this process's own for the readers that take a path.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) FuzzCheckFailed(#condition, __FILE__, __LINE__);                         \
    } while (false)

[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

// The folder, made on first use and emptied by the next call of ClearFuzzFolder.
QString FuzzFolder();
void ClearFuzzFolder();
// Writes the bytes to name in the folder; returns the path.
QString WriteFuzzFile(const QString& name, const QByteArray& bytes);

inline QByteArray FuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Two samples are the same when their bits are (NaN included).
bool SameFloat(double a, float b);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
