#pragma once

#include <QString>
#include <stdexcept>

// Base of every connection-layer failure; each carries a fixed English message.
class EIdException : public std::runtime_error {
public:
    explicit EIdException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
