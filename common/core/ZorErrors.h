// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exceptions that carry a user-facing text. Actions catch them and show the text; anything that
// escapes reaches the application's general error handler.

#include <QString>
#include <stdexcept>

class EZorError : public std::runtime_error {
public:
    explicit EZorError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Raised by the settings store when a write does not reach the disk.
class EStoreWriteError : public EZorError {
public:
    using EZorError::EZorError;
};

// Raised by file readers and writers; the text is the system's error text.
class EFileError : public EZorError {
public:
    using EZorError::EZorError;
};

// The text of any exception, for message boxes.
QString ExceptionText(const std::exception& e);
