#pragma once

#include <QByteArrayView>

// What the program writes on stderr: its own lines and Qt's messages, never
// waiting for whoever reads them. A stderr that nobody reads (a full pipe, a
// stopped terminal) would otherwise freeze the program at its first line.
namespace vornal::platform::startup {

// Call right after reopenClosedStandardStreams(), before anything is
// written: finds how stderr can be written without waiting, and sends Qt's
// messages the same way (formatted as Qt formats them, QT_MESSAGE_PATTERN
// included).
void keepErrorOutputFromBlocking();

// Writes text and a newline on stderr in one write that never waits; what
// cannot be written at once is lost.
void writeErrorLine(QByteArrayView text);

} // namespace vornal::platform::startup
