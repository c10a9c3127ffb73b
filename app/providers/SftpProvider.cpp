/*
 * Hands the parent to QObject and sets up nothing else.
 */
#include "providers/SftpProvider.h"

SftpProvider::SftpProvider(QObject* parent) : QObject(parent) {}
