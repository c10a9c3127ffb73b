/*
 * Keeps a UTF-8 copy of the text, so what() can return a pointer that lasts as long as the error.
 */
#include "models/AppError.h"

#include <utility>

AppError::AppError(QString text) : m_text(std::move(text)), m_what(m_text.toUtf8()) {}
