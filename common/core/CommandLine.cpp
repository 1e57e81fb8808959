#include "CommandLine.h"

#include "Paths.h"

#include <cstdio>

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

QString InfoOptionText(const QStringList& args, const QString& usage) {
    const QString version = ProgramShortForm() + QLatin1Char('\n');
    for (const QString& a : args) {
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) return usage + version;
        if (a == QLatin1String("-v") || a == QLatin1String("--version")) return version;
    }
    return {};
}

int PrintInfo(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return 0;
}
