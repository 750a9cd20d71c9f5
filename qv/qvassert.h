// Precondition and postcondition checks. A failed check is a program error:
// it is reported and the program stops, unless a handler is installed (tests
// install one that throws).
#pragma once

enum QVAssertKind { QVAssertPre, QVAssertPost };

// Called with the full report text; may throw. The default shows the text in a
// message box and ends the process.
using QVAssertHandler = void (*)(const char* report);
void SetAssertHandler(QVAssertHandler handler);

// "PreCondition failed: %s, file %s, line %d" with the file's name without folder
// or extension.
void QVAssertFailed(QVAssertKind kind, const char* expr, const char* file, int line);

#define PRECONDITION(expr) \
    ((expr) ? (void)0 : QVAssertFailed(QVAssertPre, #expr, __FILE__, __LINE__))
#define POSTCONDITION(expr) \
    ((expr) ? (void)0 : QVAssertFailed(QVAssertPost, #expr, __FILE__, __LINE__))
#define UNCONDITIONAL_ASSERTION() \
    QVAssertFailed(QVAssertPre, "UnconditionalAssertion", __FILE__, __LINE__)
