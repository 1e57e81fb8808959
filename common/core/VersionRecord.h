#pragma once
// The version record a program file carries: four numbers (major, minor, release, build) in a
// marked string that ProgramBuild finds in the file. Put ZOR_VERSION_RECORD once in each program.

#define ZOR_VERSION_MARKER "\x01ZORFILEVERSION:"
#define ZOR_VERSION_RECORD(a, b, c, d)                                                             \
    extern "C" __attribute__((used)) const char zor_version_record[] =                           \
        ZOR_VERSION_MARKER #a "." #b "." #c "." #d "\x01";
