#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace runner {

// One command-line argument as text; an argument that is not valid text arrives as the empty text.
QString decodeArgument(QByteArrayView bytes);

// The process's arguments without the program, in order. On Windows they come from the wide command line.
QStringList commandLineArguments(int argc, char** argv);

} // namespace runner
