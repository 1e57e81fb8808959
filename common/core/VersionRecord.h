// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version record a program file carries: four numbers (major, minor, release, build) in a
// marked string that ProgramBuild finds in the file. Put ZOR_VERSION_RECORD once in each program.
// Nothing reads the record in the program itself, so each compiler is told to keep it anyway.

#define ZOR_VERSION_MARKER "\x01ZORFILEVERSION:"
#define ZOR_VERSION_TEXT(a, b, c, d) ZOR_VERSION_MARKER #a "." #b "." #c "." #d "\x01"

#if defined(_MSC_VER)
// MSVC has no "used" attribute: the linker is asked to keep the symbol by its name, which on
// 32-bit x86 carries the C underscore.
#if defined(_M_IX86)
#define ZOR_VERSION_SYMBOL "_zor_version_record"
#else
#define ZOR_VERSION_SYMBOL "zor_version_record"
#endif
#define ZOR_VERSION_RECORD(a, b, c, d)                                                             \
    __pragma(comment(linker,                                                                       \
                     "/include:" ZOR_VERSION_SYMBOL)) extern "C" const char zor_version_record[] = \
        ZOR_VERSION_TEXT(a, b, c, d);
#else
#define ZOR_VERSION_RECORD(a, b, c, d)                                                             \
    extern "C" __attribute__((used)) const char zor_version_record[] = ZOR_VERSION_TEXT(a, b, c, d);
#endif
