#pragma once

#include <QString>

#include <exception>

// The game's run-time error. Anything that goes wrong in a handler (an overflow, a record file
// that cannot be opened) is raised as one of these; the window catches it at the handler's edge,
// shows the error box and ends the program without the record check.
class RuntimeError : public std::exception
{
public:
    enum Number {
        TypeMismatch = 13,
        Overflow = 6,
        FileNotFound = 53,
        DiskFull = 61,
        PermissionDenied = 70,
        PathFileAccess = 75,
        FileNotFoundLibrary = 48,
        Internal = 51, // anything outside the game's own checks, such as memory running out
    };

    explicit RuntimeError(int number, QString detail = QString());

    int number() const { return m_number; }
    // The standard Italian text of the error number.
    QString text() const;
    // What failed and why, e.g. the file's path and the system's reason; may be empty.
    QString detail() const { return m_detail; }
    // The whole message of the error box.
    QString message() const;

    const char *what() const noexcept override { return "contarella run-time error"; }

private:
    int m_number;
    QString m_detail;
};
